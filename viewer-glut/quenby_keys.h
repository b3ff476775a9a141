// The key maps of the GLUT viewer: character keys and special keys to commands.
#pragma once

#include "key_map.h"

// Characters as GLUT delivers them (lower-case letters only).
extern const KeyMap glutKeys;

// GLUT special keys (function, arrow and paging keys); modifier keys, which freeglut
// also delivers as special keys, are not listed.
extern const KeyMap glutSpecialKeys;
