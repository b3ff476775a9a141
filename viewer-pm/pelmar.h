// pelmar: the model viewer on the PM-style window system. A standard window whose
// client procedure takes the input, a GL context bound to the client through the
// pgl* calls, frames drawn only while painting (every paint draws one), and the
// overlay text painted with GPI over the finished GL image.
#pragma once

#include <cstdint>
#include <string>

#include "key_map.h"
#include "pm_window.h"
#include "viewer_run.h"

// The front-end's run, one per process: the shared run record and the PM handles.
struct Pelmar : ViewerRun {
    HAB hab = 0;
    HMQ queue = 0;
    HWND frame = 0;
    HWND client = 0;
    HGC context = 0;
    bool glReady = false;  // the context is current: sizes reach GL
};
extern Pelmar pelmar;

inline constexpr const char* pelmarClass = "PGL_Demo";

int pelmarMain(int argc, char** argv);

// The visual configuration and the context, made current on the client window for
// the whole run: 8 bits a channel where the display has them, else the nearest RGB
// visual. False when the display has none or the context cannot be made current.
// The initial GL state and the image library follow as start-up steps.
bool createGlContext(HWND client);
// Makes no context current and destroys the context.
void releaseGlContext();

MRESULT pmWindowProc(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2);

// The frame without its overlay text, then the buffer swap.
void drawFrameAndSwap(HWND client);
// The frame-rate and statistics lines, painted over the shown frame.
void paintOverlays(HPS ps);
void gpiText(HPS ps, const std::string& text, int x, int y);

// The key tables: character codes (lower-case letters only) and PM virtual-key codes.
extern const KeyMap pelmarCharacterKeys;
extern const KeyMap pelmarVirtualKeys;
