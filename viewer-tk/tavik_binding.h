// tavik's binding to the tk toolkit: its key table, its input handlers and the form
// of its frame. A handler whose input changes the picture answers true, and the
// toolkit calls the display function once it has handled the input queued.
#pragma once

#include <GL/gl.h>

#include "frame.h"
#include "key_map.h"
#include "viewer_run.h"

// tk key codes to commands.
extern const KeyMap tavikKeys;

// The run of the program.
ViewerRun& tavikRun();

// First list of the 256 font display lists; 0 until the font exists.
extern GLuint tavikFontBase;

// Submission timing, text at x = 12 from the font lists, tkSwapBuffers.
const FrameStyle& tavikFrameStyle();

GLenum tavikKeyDown(int key, GLenum modifiers);
GLenum tavikMouseDown(int x, int y, GLenum button);
GLenum tavikMouseUp(int x, int y, GLenum button);
GLenum tavikMouseMove(int x, int y, GLenum buttons);
// Draws the frame (with a model loaded); the toolkit calls it after input that asked
// for one, and for every expose and size change.
void tavikDisplay();
void tavikReshape(int width, int height);

// Installs the handlers above with the toolkit (the expose handler is tavikReshape).
void installTavikHandlers();
