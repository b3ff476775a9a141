// ostrel's key table and mouse drags on the aux-style toolkit.
#pragma once

#include "aux_frame.h"
#include "commands.h"
#include "key_map.h"
#include "viewer_run.h"

// The 28 keys, in the toolkit's key codes. The right arrow is listed with no command:
// it turns by one degree, which no shared command does.
extern const KeyMap ostrelKeys;

// Left drag turns one degree per pixel, right drag moves forward and back, middle drag
// moves and strafes.
inline constexpr DragMap ostrelDragMap{DragAction::turn, DragAction::moveForward, DragAction::moveAndStrafe, 1};

// What the toolkit's functions act on: the run and the one default texture.
struct OstrelRun : ViewerRun {
    DefaultTexture texture;
};

// The key's command with this viewer's differences (Return also puts the camera back,
// 'b' also sets the fog colour, the right arrow turns one degree); then a frame is
// due, after every key of the table.
void pressOstrelKey(OstrelRun& run, int key);

// Draws the frame that is due, if any; true when it drew.
bool drawOstrelFrame(OstrelRun& run);

// Installs the reshape function, one function per key of the table, the press,
// release and position functions of the three buttons, and the idle function that
// draws the frame due once the queued input is handled. Returns the display function
// for the toolkit's loop: an expose makes a frame due.
std::function<void()> installOstrelFunctions(OstrelRun& run);
