// An aux-style toolkit on the window core: one window with a GL context, one function
// per key code, one per mouse button and event kind, a reshape function and an event
// loop. Everything is global, as the program has exactly one window.
//
// Key codes: lower- and upper-case ASCII letters and the digits as themselves, 13
// Return, 32 space, 37 left, 38 up, 39 right and 40 down arrow; other keys are not
// reported. Mouse functions get a record whose first two data words are the pointer
// x and y (window coordinates, y growing downwards).
#pragma once

#include <functional>
#include <string>

#include "gl_window.h"

// Display mode bits.
namespace auxmode {
inline constexpr unsigned rgb = 0;
inline constexpr unsigned doubleBuffer = 2;
inline constexpr unsigned depth = 32;
}  // namespace auxmode

namespace auxkey {
inline constexpr int enter = 13;
inline constexpr int space = 32;
inline constexpr int left = 37;
inline constexpr int up = 38;
inline constexpr int right = 39;
inline constexpr int down = 40;
}  // namespace auxkey

namespace auxmouse {
inline constexpr int leftButton = 1;
inline constexpr int rightButton = 2;
inline constexpr int middleButton = 4;
inline constexpr int press = 16;
inline constexpr int release = 32;
inline constexpr int position = 64;  // the pointer moved while the button is held
}  // namespace auxmouse

struct AuxMouseRecord {
    int event = 0;            // auxmouse::press, release or position
    int data[4] = {0, 0, 0, 0};  // x, y, the button, unused
};

using AuxKeyFunction = std::function<void()>;
using AuxMouseFunction = std::function<void(const AuxMouseRecord&)>;
using AuxReshapeFunction = std::function<void(int width, int height)>;

// Window position and size for auxInitWindow (default (0, 0), 300 x 300).
void auxInitPosition(int x, int y, int width, int height);
// auxmode bits: a double buffer and a depth buffer on request; colour is always RGB.
void auxInitDisplayMode(unsigned mode);
// Opens the window and makes its context current. False, with the reason on standard
// error, when no window can be opened.
bool auxInitWindow(const std::string& title);

void auxReshapeFunc(AuxReshapeFunction function);
void auxKeyFunc(int key, AuxKeyFunction function);
void auxMouseFunc(int button, int event, AuxMouseFunction function);
// Runs each time the loop has handled every event queued, before it waits for more:
// where a program draws what its functions asked for, once for all the input of a
// batch (a held key's repeats among it).
void auxIdleFunc(std::function<void()> function);

// Dispatches events until the window is closed, which ends the program with status 0:
// every queued event, then the idle function, then it waits. A close request ends
// the loop at once, before the events queued behind it. `display` runs whenever the
// window system asks for the window to be redrawn.
void auxMainLoop(std::function<void()> display);
void auxSwapBuffers();

// The key code of a key press, or 0 for a key that is not reported.
int auxKeyCode(const WindowEvent& event);
// What auxMainLoop does with one event, apart so that tests can drive the functions
// without a display. Returns false for a close request.
bool auxDispatch(const WindowEvent& event, const std::function<void()>& display);
// Forgets every installed function and held button.
void auxResetFunctions();
