// pelmar's binding to the PM-style window system: start-up, the client window
// procedure, painting and teardown. Everything a frame shows and every command lives
// in the viewer library.
#include "pelmar.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "frame.h"
#include "start_up.h"
#include "text_format.h"
#include "texture.h"

Pelmar pelmar;

namespace {

// RGBA with 8 bits a channel, double-buffered, and a depth buffer for the depth test.
constexpr std::int32_t visualAttributes[] = {
    PGL_RGBA,       PGL_RED_SIZE,     8, PGL_GREEN_SIZE, 8, PGL_BLUE_SIZE, 8, PGL_ALPHA_SIZE, 8,
    PGL_DOUBLEBUFFER, PGL_DEPTH_SIZE, 16, PGL_None,
};

constexpr std::uint32_t frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                                     FCF_SHELLPOSITION | FCF_TASKLIST;
constexpr std::uint32_t resourceId = 4096;

struct Freer {
    void operator()(void* p) const { std::free(p); }
};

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

void onPaint(HWND window) {
    const HPS ps = WinBeginPaint(window, 0, nullptr);
    if (pelmar.redrawPending) {
        pelmar.redrawPending = false;
        drawFrameAndSwap(window);
        ViewerState& s = pelmar.viewer.state;
        s.frameEnd = wallClock();  // the frame time includes the swap
        s.fps = framesPerSecond(s.frameStart, s.frameEnd);
        paintOverlays(ps);
    }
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
        run(window, pelmarCharCommand(mpLow(mp2)));
    else if (flags & KC_VIRTUALKEY)
        run(window, pelmarVirtualKeyCommand(mpHigh(mp2)));
    else
        requestRedraw(window);
}

void teardown() {
    // The model's textures go while their context is still current.
    pelmar.viewer.model.reset();
    releaseGlContext();
    if (pelmar.frame) WinDestroyWindow(pelmar.frame);
    if (pelmar.queue) WinDestroyMsgQueue(pelmar.queue);
    if (pelmar.hab) WinTerminate(pelmar.hab);
    pelmar.frame = pelmar.client = 0;
    pelmar.queue = 0;
    pelmar.hab = 0;
}

// From the window's creation to the end of the message loop; the exit status.
int runWindow() {
    createGlContext(pelmar.client);
    Viewer& viewer = pelmar.viewer;
    LoadResult loaded = loadModel(pelmar.modelPath, viewerLoadOptions(viewer.basePaths));
    if (!loaded.model) {
        std::fprintf(stderr, "pelmar: %s\n", loaded.error.c_str());
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "PELMAR: model is bad", pelmar.modelPath.c_str(), 0,
                      MB_OK | MB_WARNING | MB_MOVEABLE);
        return 1;
    }
    viewer.model = std::move(loaded.model);
    viewer.model->name = pelmar.modelPath;

    // As large as the client was: with frame and client one window, the client keeps
    // its size and gets a WM_SIZE that sets the projection with the context current.
    WinSetWindowPos(pelmar.frame, HWND_TOP, 0, 0, viewer.state.windowWidth, viewer.state.windowHeight,
                    SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    QMSG message;
    while (WinGetMsg(pelmar.hab, &message, 0, 0, 0)) WinDispatchMsg(pelmar.hab, &message);
    return 0;
}

}  // namespace

void createGlContext(HWND client) {
    pelmar.hab = WinQueryAnchorBlock(client);
    const std::unique_ptr<VisualConfig, Freer> config(pglChooseConfig(pelmar.hab, visualAttributes));
    pelmar.context = pglCreateContext(pelmar.hab, config.get(), 0, true);
    pelmar.glReady = pglMakeCurrent(pelmar.hab, pelmar.context, client);
    initGlState();
    initImageLibrary();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    pelmar.viewer.state.frameStart = pelmar.viewer.state.frameEnd = {};
}

void releaseGlContext() {
    if (!pelmar.context) return;
    pglMakeCurrent(pelmar.hab, 0, 0);
    pglDestroyContext(pelmar.hab, pelmar.context);
    pelmar.context = 0;
    pelmar.glReady = false;
    shutDownImageLibrary();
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
    const Viewer& viewer = pelmar.viewer;
    const ViewerState& s = viewer.state;
    const int top = s.windowHeight;
    GpiSetColor(ps, CLR_CYAN);
    gpiText(ps, formatText("%09.2f FPS, %09.2f ms", static_cast<double>(s.fps), 1000.0 / static_cast<double>(s.fps)),
            12, top - 24);
    GpiSetColor(ps, CLR_WHITE);
    if (s.skyMode || !viewer.model) return;
    const Model& m = *viewer.model;
    gpiText(ps,
            formatText("materials %u, meshes %u ( vertexes %u, indexes %u, polys %u )", materialCount(m),
                       meshCount(m), m.vertexTotal, m.indexTotal, m.indexTotal / 3),
            12, top - 48);
    gpiText(ps,
            formatText("POS: %09.2f %09.2f %09.2f", static_cast<double>(s.cameraPos.x),
                       static_cast<double>(s.cameraPos.y), static_cast<double>(s.cameraPos.z)),
            12, top - 72);
    gpiText(ps,
            formatText("ROT: %09.2f %09.2f %09.2f", static_cast<double>(s.cameraRot.pitch),
                       static_cast<double>(s.cameraRot.yaw), static_cast<double>(s.cameraRot.third)),
            12, top - 84);
}

void gpiText(HPS ps, const std::string& text, int x, int y) {
    const POINTL point{x, y};
    GpiCharStringAt(ps, &point, static_cast<std::int32_t>(text.size()), text.c_str());
}

int pelmarMain(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: pelmar meshfile.ext\n", stderr);
        return 1;
    }
    pelmar.modelPath = argv[1];
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Viewer& viewer = pelmar.viewer;
    viewer.basePaths = loadConfig(false);
    const std::string title = windowTitle(pelmar.modelPath);
    setStartValues(viewer.state);
    viewer.state.windowWidth = viewer.state.windowHeight = 100;

    int status = 1;
    pelmar.hab = WinInitialize(0);
    if (pelmar.hab) pelmar.queue = WinCreateMsgQueue(pelmar.hab, 0);
    if (pelmar.queue && WinRegisterClass(pelmar.hab, pelmarClass, pmWindowProc, CS_SIZEREDRAW, 0)) {
        std::uint32_t flags = frameFlags;
        pelmar.frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, pelmarClass, title.c_str(),
                                          CS_SIZEREDRAW, 0, resourceId, &pelmar.client);
    }
    if (pelmar.frame) status = runWindow();
    teardown();
    return status;
}
