// The records behind the PM-style layer's handles, shared by its window, text and GL
// parts. Not for the layer's users.
#pragma once

#include <GL/glx.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "gl_window.h"
#include "pm_window.h"

namespace pm {

struct WindowClass {
    WindowProc proc = nullptr;
    std::uint32_t style = 0;
};

struct Anchor {
    HMQ queue = 0;
    std::map<std::string, WindowClass> classes;
};

struct Queue {
    HAB hab = 0;
    std::deque<QMSG> posted;
};

// A frame, a client or an object window. A frame owns the X window; its client
// draws into it.
struct WindowRecord {
    HAB hab = 0;
    HMQ queue = 0;
    WindowProc proc = nullptr;  // none: default processing only (the frame)
    std::uint32_t classStyle = 0;
    HWND frame = 0;   // a client's frame
    HWND client = 0;  // a frame's client
    std::unique_ptr<GlWindow> gl;  // frames only
    int width = 0, height = 0;     // client size as last reported by WM_SIZE
    bool invalid = false;
};

// A presentation space for one paint; its X resources go with it.
struct PresentationSpace {
    PresentationSpace() = default;
    PresentationSpace(const PresentationSpace&) = delete;
    PresentationSpace& operator=(const PresentationSpace&) = delete;
    ~PresentationSpace();

    HWND window = 0;
    ::Display* display = nullptr;  // none for an object window: nothing is drawn
    ::Window drawable = 0;
    int height = 0;
    std::int32_t colour = CLR_WHITE;
    ::GC gc = nullptr;
    XFontStruct* font = nullptr;
};

struct Context {
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    HAB hab = 0;
    ::Display* display = nullptr;
    unsigned long visualId = 0;
    GLXContext context = nullptr;
};

// Everything the layer holds. Members are destroyed in reverse order: contexts and
// presentation spaces go while the windows' display connections still exist.
struct System {
    std::uint32_t nextHandle = 0x100;
    HMQ currentQueue = 0;
    std::map<HAB, Anchor> anchors;
    std::map<HMQ, Queue> queues;
    std::map<HWND, WindowRecord> windows;
    std::map<HPS, std::unique_ptr<PresentationSpace>> spaces;
    std::map<HGC, std::unique_ptr<Context>> contexts;

    std::uint32_t newHandle() { return nextHandle++; }
};

System& system();

template <typename Map>
auto* find(Map& map, std::uint32_t handle) {
    const auto it = map.find(handle);
    return it == map.end() ? nullptr : &it->second;
}

// The X window a window draws into: its own for a frame, its frame's for a client;
// none for an object window.
GlWindow* glWindowOf(HWND window);

}  // namespace pm
