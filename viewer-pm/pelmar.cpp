// pelmar's binding to the PM-style window system: start-up, the client window
// procedure, painting and teardown. Everything a frame shows and every command lives
// in the viewer library.
#include "pelmar.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "frame.h"
#include "load_options.h"
#include "start_up.h"
#include "texture.h"

Pelmar pelmar;

namespace {

// RGBA with 8 bits a channel, double-buffered, and a depth buffer for the depth test;
// where the display has no such visual (a 16-bit display), the nearest it offers:
// RGB of any depth, double-buffered, with a depth buffer.
constexpr std::int32_t visualAttributes[] = {
    PGL_RGBA,       PGL_RED_SIZE,     8, PGL_GREEN_SIZE, 8, PGL_BLUE_SIZE, 8, PGL_ALPHA_SIZE, 8,
    PGL_DOUBLEBUFFER, PGL_DEPTH_SIZE, 16, PGL_None,
};
constexpr std::int32_t nearestVisualAttributes[] = {
    PGL_RGBA,         PGL_RED_SIZE,   1, PGL_GREEN_SIZE, 1, PGL_BLUE_SIZE, 1,
    PGL_DOUBLEBUFFER, PGL_DEPTH_SIZE, 1, PGL_None,
};

constexpr std::uint32_t frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                                     FCF_SHELLPOSITION | FCF_TASKLIST;
constexpr std::uint32_t resourceId = 4096;

// The overlay lines at x 12, 24 units apart but 12 between position and rotation, and
// no hour line.
constexpr OverlayLayout overlayLayout{12, {24, 48, 72, 84, 96}, false};
constexpr std::array<std::uint8_t, 3> cyan{0, 255, 255};

struct Freer {
    void operator()(void* p) const { std::free(p); }
};

// Input that changes the picture: a frame is due, at the next WM_PAINT.
void requestRedraw(HWND window) {
    pelmar.redrawPending = true;
    WinInvalidateRect(window, nullptr, false);
}

// A new client size. Before the context exists only the size is kept; GL comes in
// with the size change that start-up asks for once the context is current.
void onSize(int width, int height) {
    ViewerState& s = pelmar.viewer.state;
    if (!pelmar.glReady) {
        s.windowWidth = width;
        s.windowHeight = height;
        return;
    }
    reshape(s, width, height);
    if (width != 0 && height != 0) pelmar.redrawPending = true;
}

// Every paint draws the frame: the window has an update region because input asked
// for a frame, or because it was uncovered, restored or had a box over it, and the GL
// back buffer is undefined after a swap, so the picture is drawn again, not only
// swapped. PM sends WM_PAINT only when the queue is empty, so the input queued is
// applied first and an idle window draws nothing.
void onPaint(HWND window) {
    const HPS ps = WinBeginPaint(window, 0, nullptr);
    pelmar.redrawPending = false;
    drawFrameAndSwap(window);
    ViewerState& s = pelmar.viewer.state;
    s.frameEnd = wallClock();  // the frame time includes the swap
    s.fps = framesPerSecond(s.frameStart, s.frameEnd);
    paintOverlays(ps);
    WinEndPaint(ps);
}

void run(HWND window, Command command) {
    if (command == Command::none) return;
    if (runCommand(pelmar.viewer, command) == After::redraw) requestRedraw(window);
}

void onChar(HWND window, MPARAM mp1, MPARAM mp2) {
    const std::uint32_t flags = mpLow(mp1);
    if (flags & KC_KEYUP) return;
    if (flags & KC_CHAR)
        run(window, lookUpKey(pelmarCharacterKeys, mpLow(mp2)));
    else if (flags & KC_VIRTUALKEY)
        run(window, lookUpKey(pelmarVirtualKeys, mpHigh(mp2)));
    else
        requestRedraw(window);
}

void teardown() {
    // The model's textures go while their context is still current.
    if (pelmar.viewer.model) {
        pelmar.viewer.model.reset();
        shutDownImageLibrary();
    }
    releaseGlContext();
    if (pelmar.frame) WinDestroyWindow(pelmar.frame);
    if (pelmar.queue) WinDestroyMsgQueue(pelmar.queue);
    if (pelmar.hab) WinTerminate(pelmar.hab);
    pelmar.frame = pelmar.client = 0;
    pelmar.queue = 0;
    pelmar.hab = 0;
}

// Presentation Manager, the window class and the standard window, then the context.
bool openWindow(const std::string& title) {
    pelmar.hab = WinInitialize(0);
    if (pelmar.hab) pelmar.queue = WinCreateMsgQueue(pelmar.hab, 0);
    if (pelmar.queue && WinRegisterClass(pelmar.hab, pelmarClass, pmWindowProc, CS_SIZEREDRAW, 0)) {
        std::uint32_t flags = frameFlags;
        pelmar.frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, pelmarClass, title.c_str(),
                                          CS_SIZEREDRAW, 0, resourceId, &pelmar.client);
    }
    if (!pelmar.frame) {
        std::fputs("pelmar: cannot open the window\n", stderr);
        return false;
    }
    if (!createGlContext(pelmar.client)) {
        std::fputs("pelmar: the display offers no double-buffered RGB visual with a depth buffer for OpenGL\n",
                   stderr);
        return false;
    }
    return true;
}

const StartUp& pelmarStartUp() {
    static const StartUp startUp = [] {
        StartUp s;
        s.programName = "pelmar";
        s.description = viewerDescription("PM-style windows", true);
        s.steps = {StartStep::seedRandom, StartStep::readConfig,        StartStep::setStartValues,
                   StartStep::openWindow, StartStep::setUpGl,           StartStep::startImageLibrary,
                   StartStep::loadModel};
        s.warnMissingConfig = false;  // the default base path, silently
        s.openWindow = openWindow;
        s.loadOptions = textureObjectLoadOptions;
        s.loadFailed = [](const std::string& modelPath, const std::string&) {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "PELMAR: model is bad", modelPath.c_str(), 0,
                          MB_OK | MB_WARNING | MB_MOVEABLE);
        };
        return s;
    }();
    return startUp;
}

}  // namespace

bool createGlContext(HWND client) {
    pelmar.hab = WinQueryAnchorBlock(client);
    std::unique_ptr<VisualConfig, Freer> config(pglChooseConfig(pelmar.hab, visualAttributes));
    if (!config) config.reset(pglChooseConfig(pelmar.hab, nearestVisualAttributes));
    if (!config) return false;
    pelmar.context = pglCreateContext(pelmar.hab, config.get(), 0, true);
    pelmar.glReady = pelmar.context && pglMakeCurrent(pelmar.hab, pelmar.context, client);
    return pelmar.glReady;
}

void releaseGlContext() {
    if (!pelmar.context) return;
    pglMakeCurrent(pelmar.hab, 0, 0);
    pglDestroyContext(pelmar.hab, pelmar.context);
    pelmar.context = 0;
    pelmar.glReady = false;
}

MRESULT pmWindowProc(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2) {
    switch (message) {
    case WM_SIZE:
        onSize(mpLow(mp2), mpHigh(mp2));
        return 0;
    case WM_PAINT:
        onPaint(window);
        return 0;
    case WM_BUTTON1DOWN:
        run(window, Command::moveForward);
        return 0;
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
        run(window, Command::moveBack);
        return 0;
    case WM_CHAR:
        onChar(window, mp1, mp2);
        return 0;
    default:
        return WinDefWindowProc(window, message, mp1, mp2);
    }
}

void drawFrameAndSwap(HWND client) {
    drawFrame(pelmar.viewer, FrameStyle{});  // no overlay stage, no swap of its own
    pglSwapBuffers(pelmar.hab, client);
}

void paintOverlays(HPS ps) {
    for (const OverlayLine& line : overlayLines(pelmar.viewer, overlayLayout)) {
        GpiSetColor(ps, line.colour == cyan ? CLR_CYAN : CLR_WHITE);
        gpiText(ps, line.text, line.x, line.y);
    }
}

void gpiText(HPS ps, const std::string& text, int x, int y) {
    const POINTL point{x, y};
    GpiCharStringAt(ps, &point, static_cast<std::int32_t>(text.size()), text.c_str());
}

int pelmarMain(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("pelmar: usage: pelmar meshfile.ext | --help | --version\n", stderr);
        return 1;
    }
    Viewer& viewer = pelmar.viewer;
    viewer.state.windowWidth = viewer.state.windowHeight = 100;  // until the first WM_SIZE
    int status = startViewer(viewer, pelmarStartUp(), argc, argv).value_or(0);
    if (status == 0) {
        // As large as the client was: with frame and client one window, the client
        // keeps its size and gets a WM_SIZE that sets the projection with the context
        // current.
        WinSetWindowPos(pelmar.frame, HWND_TOP, 0, 0, viewer.state.windowWidth, viewer.state.windowHeight,
                        SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        QMSG message;
        while (WinGetMsg(pelmar.hab, &message, 0, 0, 0)) WinDispatchMsg(pelmar.hab, &message);
    }
    teardown();
    return status;
}
