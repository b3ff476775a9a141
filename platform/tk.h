// A tk-style toolkit on the window core: one window with its GL context,
// input handlers installed one per event kind, an event loop, a bitmap font in
// display lists and the buffer swap.
//
// Key codes handed to the key handler: Return 0x0D, Escape 0x1B, the arrows Left,
// Up, Right, Down 0x25 to 0x28, and every key that types a Latin-1 character that
// character (space 0x20, letters as typed, so Shift gives upper case). Other keys
// (function, modifier, paging keys) reach no handler. Mouse buttons are 1 left,
// 2 right and 4 middle; the move handler gets the buttons held, or-ed together.
//
// An input handler returns true when the window must be redrawn: the loop then calls
// the display function. A resize calls the reshape function, an expose the expose
// function, each with the window size, and then the display function.
#pragma once

#include <GL/gl.h>

#include <string>

#include "gl_window.h"

// Display mode bits for tkInitDisplayMode (RGB and single buffering are 0).
inline constexpr GLenum tkRgb = 0;
inline constexpr GLenum tkIndex = 1;
inline constexpr GLenum tkDouble = 2;
inline constexpr GLenum tkAlpha = 16;
inline constexpr GLenum tkDepth = 32;

// Key codes that are not characters, and the modifier mask bits.
inline constexpr int tkReturn = 0x0D;
inline constexpr int tkEscape = 0x1B;
inline constexpr int tkLeft = 0x25;
inline constexpr int tkUp = 0x26;
inline constexpr int tkRight = 0x27;
inline constexpr int tkDown = 0x28;
inline constexpr GLenum tkShift = 1;
inline constexpr GLenum tkControl = 2;

// Mouse buttons.
inline constexpr GLenum tkLeftButton = 1;
inline constexpr GLenum tkRightButton = 2;
inline constexpr GLenum tkMiddleButton = 4;

using TkKeyHandler = GLenum (*)(int key, GLenum modifiers);
using TkMouseHandler = GLenum (*)(int x, int y, GLenum buttons);
using TkSizeHandler = void (*)(int width, int height);
using TkDisplayHandler = void (*)();

// Window requests, in force for the next tkInitWindow. Position (0, 0) is the screen's
// top-left corner.
void tkInitDisplayMode(GLenum mode);
void tkInitPosition(int x, int y, int width, int height);
// Opens the window with its GL context current; GL_FALSE when it cannot be opened
// (tkErrorText says why).
GLenum tkInitWindow(const char* title);
const std::string& tkErrorText();

void tkKeyDownFunc(TkKeyHandler handler);
void tkMouseDownFunc(TkMouseHandler handler);
void tkMouseUpFunc(TkMouseHandler handler);
void tkMouseMoveFunc(TkMouseHandler handler);
void tkDisplayFunc(TkDisplayHandler handler);
void tkReshapeFunc(TkSizeHandler handler);
void tkExposeFunc(TkSizeHandler handler);

// Runs the event loop; returns when the window is closed. The loop hands every event
// already queued to the handlers before it redraws, and then redraws once.
void tkExec();

// Hands one window event to the installed handlers as the loop does (no window
// needed): the translation from window events to tk calls.
void tkDispatch(const WindowEvent& event);

// Builds the 256-glyph bitmap font into the display lists from `listBase` on (from
// glGenLists(256)); 0 when the font cannot be made.
GLenum tkCreateBitmapFont(GLuint listBase);
// Draws `text` at the current raster position with the font at `listBase`.
void tkDrawStr(GLuint listBase, const char* text);

void tkSwapBuffers();

// Closes the window and releases its GL context; the handlers stay installed.
void tkCloseWindow();
// Closes the window and ends the program with status 0.
[[noreturn]] void tkQuit();
