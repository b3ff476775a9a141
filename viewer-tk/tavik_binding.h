// tavik's binding to the tk toolkit: its key table, its input handlers and the form
// of its frame. The handlers draw at once and tell the toolkit that no redraw is
// needed.
#pragma once

#include <GL/gl.h>

#include "frame.h"
#include "key_map.h"

// tk key codes to commands.
extern const KeyMap tavikKeys;

// The viewer of the program.
Viewer& tavikViewer();

// First list of the 256 font display lists; 0 until the font exists.
extern GLuint tavikFontBase;

// Submission timing, text at x = 12 from the font lists, tkSwapBuffers.
const FrameStyle& tavikFrameStyle();

GLenum tavikKeyDown(int key, GLenum modifiers);
GLenum tavikMouseDown(int x, int y, GLenum button);
GLenum tavikMouseUp(int x, int y, GLenum button);
GLenum tavikMouseMove(int x, int y, GLenum buttons);
void tavikDisplay();
void tavikReshape(int width, int height);

// Installs the handlers above with the toolkit (the expose handler is tavikReshape).
void installTavikHandlers();
