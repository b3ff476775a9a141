// The key maps of the GLUT viewer: character keys and special keys to commands.
#pragma once

#include "commands.h"

// A character as GLUT delivers it; every code not in the map gives Command::none.
Command glutKeyCommand(unsigned char key);

// A GLUT special key (function, arrow and paging keys); modifier keys, which freeglut
// also delivers as special keys, and every other code give Command::none.
Command glutSpecialKeyCommand(int key);
