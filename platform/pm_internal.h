// The records behind the PM-style layer's handles, shared by its window, text and GL
// parts. Not for the layer's users.
#pragma once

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

// A presentation space for one paint; its window-system resources go with it.
struct PresentationSpace {
    HWND window = 0;
    std::unique_ptr<WindowText> text;  // none for an object window: nothing is drawn
    int height = 0;
    std::int32_t colour = CLR_WHITE;
};

struct Context {
    HAB hab = 0;
    HWND frame = 0;  // the standard window it was made for; destroying that releases it
    std::unique_ptr<GlContext> gl;
};

// Everything the layer holds. Members are destroyed in reverse order: contexts and
// presentation spaces go before the windows they draw into.
struct System {
    std::uint32_t nextHandle = 0x100;
    HMQ currentQueue = 0;
    std::map<HAB, Anchor> anchors;
    std::map<HMQ, Queue> queues;
    std::map<HWND, WindowRecord> windows;
    std::map<HPS, PresentationSpace> spaces;
    std::map<HGC, Context> contexts;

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
