// ostrel's key table and mouse drags on the aux-style toolkit.
#pragma once

#include "aux_frame.h"
#include "commands.h"
#include "key_map.h"

// The 28 keys, in the toolkit's key codes. The right arrow is listed with no command:
// it turns by one degree, which no shared command does.
extern const KeyMap ostrelKeys;

// Left drag turns one degree per pixel, right drag moves forward and back, middle drag
// moves and strafes.
inline constexpr DragMap ostrelDragMap{DragAction::turn, DragAction::moveForward, DragAction::moveAndStrafe, 1};

// What the toolkit's functions act on.
struct OstrelRun {
    Viewer viewer;
    DefaultTexture texture;
};

// The key's command with this viewer's differences (Return also puts the camera back,
// 'b' also sets the fog colour, the right arrow turns one degree), then a frame;
// after the info panel no frame is drawn.
void pressOstrelKey(OstrelRun& run, int key);

// Installs the reshape function, one function per key of the table and the press,
// release and position functions of the three buttons.
void installOstrelFunctions(OstrelRun& run);
