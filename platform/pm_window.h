// A PM-style window system on the window core: anchor blocks, a message
// queue, window classes with window procedures, standard windows, painting on demand,
// presentation-space text and a GL context binding.
//
// Handles are small integers that name records kept by the layer; a handle of a
// record that no longer exists is simply not found, so a stale handle makes a call
// fail instead of touching freed memory. Everything runs on one thread.
//
// A standard window is one X window: the window manager draws the frame (title bar,
// system menu, sizing border), so the frame handle and the client handle name the
// same X window and the client's size is the window's size. Messages go to the
// client's window procedure; the frame has only the default processing.
#pragma once

#include <cstdint>
#include <string>

#include "window_input.h"

using HAB = std::uint32_t;   // anchor block
using HMQ = std::uint32_t;   // message queue
using HWND = std::uint32_t;  // window
using HPS = std::uint32_t;   // presentation space
using HGC = std::uint32_t;   // GL context
using MPARAM = std::uint32_t;
using MRESULT = std::uint32_t;

using WindowProc = MRESULT (*)(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2);

// Pseudo windows.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;  // parent of windows that only take messages
inline constexpr HWND HWND_TOP = 3;     // z-order: in front of the siblings

// Messages.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_SIZE = 0x0001;   // mp2: new width (low 16 bits), height (high)
inline constexpr std::uint32_t WM_PAINT = 0x0002;  // the window has an update region
inline constexpr std::uint32_t WM_CHAR = 0x0003;   // mp1: KC_ flags (low 16 bits);
                                                   // mp2: character (low), virtual key (high)
inline constexpr std::uint32_t WM_CLOSE = 0x0004;  // the user asked to close the window
inline constexpr std::uint32_t WM_QUIT = 0x0005;   // WinGetMsg returns false for it
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0010;  // mp1: pointer x (low), y (high), y upwards
inline constexpr std::uint32_t WM_BUTTON1DOWN = 0x0011;  // left button; mp1 as WM_MOUSEMOVE
inline constexpr std::uint32_t WM_BUTTON1UP = 0x0012;
inline constexpr std::uint32_t WM_BUTTON2DOWN = 0x0013;  // right button
inline constexpr std::uint32_t WM_BUTTON2UP = 0x0014;
inline constexpr std::uint32_t WM_BUTTON3DOWN = 0x0015;  // middle button
inline constexpr std::uint32_t WM_BUTTON3UP = 0x0016;

// WM_CHAR flags.
inline constexpr std::uint32_t KC_CHAR = 0x0001;        // the character code is valid
inline constexpr std::uint32_t KC_VIRTUALKEY = 0x0002;  // the virtual-key code is valid
inline constexpr std::uint32_t KC_KEYUP = 0x0004;       // a release
inline constexpr std::uint32_t KC_PREVDOWN = 0x0008;    // an automatic repeat
inline constexpr std::uint32_t KC_SHIFT = 0x0010;
inline constexpr std::uint32_t KC_CTRL = 0x0020;
inline constexpr std::uint32_t KC_ALT = 0x0040;

// Virtual-key codes.
inline constexpr std::uint32_t VK_BACKSPACE = 0x05;
inline constexpr std::uint32_t VK_TAB = 0x06;
inline constexpr std::uint32_t VK_NEWLINE = 0x08;
inline constexpr std::uint32_t VK_SHIFT = 0x09;
inline constexpr std::uint32_t VK_CTRL = 0x0A;
inline constexpr std::uint32_t VK_ALT = 0x0B;
inline constexpr std::uint32_t VK_ESC = 0x0F;
inline constexpr std::uint32_t VK_SPACE = 0x10;
inline constexpr std::uint32_t VK_PAGEUP = 0x11;
inline constexpr std::uint32_t VK_PAGEDOWN = 0x12;
inline constexpr std::uint32_t VK_END = 0x13;
inline constexpr std::uint32_t VK_HOME = 0x14;
inline constexpr std::uint32_t VK_LEFT = 0x15;
inline constexpr std::uint32_t VK_UP = 0x16;
inline constexpr std::uint32_t VK_RIGHT = 0x17;
inline constexpr std::uint32_t VK_DOWN = 0x18;
inline constexpr std::uint32_t VK_INSERT = 0x1A;
inline constexpr std::uint32_t VK_DELETE = 0x1B;
inline constexpr std::uint32_t VK_F1 = 0x20;  // VK_F1 + n - 1 is Fn, up to F12
inline constexpr std::uint32_t VK_F2 = VK_F1 + 1;
inline constexpr std::uint32_t VK_F3 = VK_F1 + 2;
inline constexpr std::uint32_t VK_F4 = VK_F1 + 3;
inline constexpr std::uint32_t VK_F5 = VK_F1 + 4;
inline constexpr std::uint32_t VK_F6 = VK_F1 + 5;
inline constexpr std::uint32_t VK_F7 = VK_F1 + 6;
inline constexpr std::uint32_t VK_F8 = VK_F1 + 7;
inline constexpr std::uint32_t VK_F9 = VK_F1 + 8;
inline constexpr std::uint32_t VK_F10 = VK_F1 + 9;
inline constexpr std::uint32_t VK_F11 = VK_F1 + 10;
inline constexpr std::uint32_t VK_F12 = VK_F1 + 11;

// Class style: the whole window is invalidated on every size change.
inline constexpr std::uint32_t CS_SIZEREDRAW = 0x0004;
// Window style.
inline constexpr std::uint32_t WS_VISIBLE = 0x8000'0000;
// Frame creation flags. The window manager provides title bar, menu and buttons;
// the layer keeps the flags for the caller and needs only FCF_SHELLPOSITION.
inline constexpr std::uint32_t FCF_TITLEBAR = 0x0001;
inline constexpr std::uint32_t FCF_SYSMENU = 0x0002;
inline constexpr std::uint32_t FCF_SIZEBORDER = 0x0008;
inline constexpr std::uint32_t FCF_MINBUTTON = 0x0010;
inline constexpr std::uint32_t FCF_MAXBUTTON = 0x0020;
inline constexpr std::uint32_t FCF_SHELLPOSITION = 0x0400;
inline constexpr std::uint32_t FCF_TASKLIST = 0x0800;

// WinSetWindowPos flags.
inline constexpr std::uint32_t SWP_SIZE = 0x0001;
inline constexpr std::uint32_t SWP_MOVE = 0x0002;
inline constexpr std::uint32_t SWP_SHOW = 0x0008;
inline constexpr std::uint32_t SWP_ACTIVATE = 0x0080;

// Message box styles and result.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_WARNING = 0x0020;
inline constexpr std::uint32_t MB_INFORMATION = 0x0030;
inline constexpr std::uint32_t MB_ICONMASK = 0x00F0;
inline constexpr std::uint32_t MB_MOVEABLE = 0x4000;
inline constexpr std::uint32_t MBID_OK = 1;

// Colour indices for GpiSetColor.
inline constexpr std::int32_t CLR_WHITE = -2;
inline constexpr std::int32_t CLR_BLACK = -1;
inline constexpr std::int32_t CLR_CYAN = 5;

// Message parameters from and to two 16-bit halves.
constexpr MPARAM mpFromShorts(std::uint32_t low, std::uint32_t high) {
    return (low & 0xFFFFu) | ((high & 0xFFFFu) << 16);
}
constexpr std::uint16_t mpLow(MPARAM mp) { return static_cast<std::uint16_t>(mp & 0xFFFFu); }
constexpr std::uint16_t mpHigh(MPARAM mp) { return static_cast<std::uint16_t>(mp >> 16); }

struct POINTL {
    std::int32_t x = 0, y = 0;
};

// One message as WinGetMsg hands it out.
struct QMSG {
    HWND hwnd = 0;
    std::uint32_t msg = WM_NULL;
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
    std::uint32_t time = 0;
    POINTL ptl;
};

// ---- Anchor block, queue and classes ----

HAB WinInitialize(std::uint32_t options);
// Destroys whatever the anchor block still holds (contexts, windows, the queue).
bool WinTerminate(HAB hab);
// One queue per anchor block; `size` 0 gives the default.
HMQ WinCreateMsgQueue(HAB hab, std::int32_t size);
bool WinDestroyMsgQueue(HMQ queue);
bool WinRegisterClass(HAB hab, const char* className, WindowProc proc, std::uint32_t classStyle,
                      std::uint32_t windowWords);

// ---- Windows ----

// Frame and client of a standard window of the registered class `clientClass` on the
// queue created last. The window opens where and as large as the window manager
// chooses. The client receives WM_SIZE with its size before the call returns. Returns
// the frame, 0 on failure (no queue, unknown class, no display or no GL visual).
HWND WinCreateStdWindow(HWND parent, std::uint32_t frameStyle, std::uint32_t* createFlags,
                        const char* clientClass, const char* title, std::uint32_t clientStyle,
                        std::uint32_t resourceModule, std::uint32_t resourceId, HWND* client);
// A window that only takes messages (parent HWND_OBJECT): no X window, no painting,
// but invalidation is recorded. Used to drive a window procedure without a display.
HWND WinCreateObjectWindow(const char* className);
// Destroying a frame destroys its client too, and releases the GL contexts made for
// it: later pgl* calls on them fail.
bool WinDestroyWindow(HWND window);
HAB WinQueryAnchorBlock(HWND window);
// Size only (SWP_SIZE; SWP_MOVE is ignored); SWP_SHOW maps, SWP_ACTIVATE raises. As
// frame and client are one window the size is the client's, and the client receives
// WM_SIZE with it even when it is unchanged.
bool WinSetWindowPos(HWND window, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                     std::int32_t cy, std::uint32_t flags);

// ---- Messages ----

// Waits for the next message of the calling queue: posted messages first, then
// input and size changes from the display, then WM_PAINT for a window with an update
// region. Returns false for WM_QUIT (and when no window is left to wait on). The
// filter arguments must be 0 (no window filter, no range).
bool WinGetMsg(HAB hab, QMSG* message, HWND filter, std::uint32_t first, std::uint32_t last);
MRESULT WinDispatchMsg(HAB hab, const QMSG* message);
MRESULT WinSendMsg(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2);
bool WinPostMsg(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2);
// WM_CLOSE posts WM_QUIT; WM_PAINT validates; everything else gives 0.
MRESULT WinDefWindowProc(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2);

// ---- Painting ----

// The rectangle arguments must be null (the whole window).
bool WinInvalidateRect(HWND window, const void* rect, bool includeChildren);
bool WinValidateRect(HWND window, const void* rect, bool includeChildren);
// Whether the window has an update region.
bool WinQueryUpdateRect(HWND window, void* rect);
// A presentation space for painting (`ps` must be 0, `rect` null); the update region
// is validated here, so an invalidation while painting gives a later WM_PAINT.
HPS WinBeginPaint(HWND window, HPS ps, void* rect);
// Sends what was drawn to the display.
bool WinEndPaint(HPS ps);

// Foreground colour of the following text: CLR_CYAN, CLR_WHITE or CLR_BLACK.
bool GpiSetColor(HPS ps, std::int32_t colour);
// `length` bytes of `text` with the presentation space's default font (a core X
// font), the baseline starting at `point`, whose y grows upwards from the window's
// lower edge. Drawn straight onto the window, over whatever GL has shown.
bool GpiCharStringAt(HPS ps, const POINTL* point, std::int32_t length, const char* text);

// A modal box; `style` MB_WARNING or MB_INFORMATION selects the kind. Returns MBID_OK
// when it is closed.
std::uint32_t WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption, std::uint32_t id,
                            std::uint32_t style);

// ---- GL binding ----

// Attributes of the list given to pglChooseConfig: each size attribute is followed by
// its minimum; PGL_RGBA and PGL_DOUBLEBUFFER stand alone; PGL_None ends the list.
inline constexpr std::int32_t PGL_None = 0;
inline constexpr std::int32_t PGL_RGBA = 4;
inline constexpr std::int32_t PGL_DOUBLEBUFFER = 5;
inline constexpr std::int32_t PGL_RED_SIZE = 8;
inline constexpr std::int32_t PGL_GREEN_SIZE = 9;
inline constexpr std::int32_t PGL_BLUE_SIZE = 10;
inline constexpr std::int32_t PGL_ALPHA_SIZE = 11;
inline constexpr std::int32_t PGL_DEPTH_SIZE = 12;
inline constexpr std::int32_t PGL_STENCIL_SIZE = 13;

// A visual configuration, allocated with malloc for the caller, who frees it.
struct VisualConfig {
    unsigned long visualId;
    std::int32_t redSize, greenSize, blueSize, alphaSize, depthSize, stencilSize;
    std::int32_t doubleBuffer;
};

// The visual of the anchor block's window when it offers every attribute of the list
// (so that a context made from it draws into that window), else the display's best
// match. Null when nothing matches, the list is malformed or no window exists yet.
VisualConfig* pglChooseConfig(HAB hab, const std::int32_t* attributes);
HGC pglCreateContext(HAB hab, const VisualConfig* config, HGC share, bool direct);
// A context of 0 and a window of 0 make no context current.
bool pglMakeCurrent(HAB hab, HGC context, HWND window);
bool pglSwapBuffers(HAB hab, HWND window);
bool pglDestroyContext(HAB hab, HGC context);

// ---- Event translation, apart from any display ----

// The WM_CHAR parameters for a key, the characters it produced and the modifier::
// bits held.
struct KeyMessage {
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
};
KeyMessage keyMessage(Key key, const std::string& text, bool release, bool repeat, unsigned modifiers);
