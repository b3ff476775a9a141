// One run of a viewer front-end: the viewer and what the front-end's event loop
// needs besides its toolkit. Every front-end keeps one; the loops differ only in how
// they learn that input is queued.
//
// The loop's rule, the same in every front-end: apply all the input that is queued,
// then draw at most one frame. A frame is due after a command that changes the
// picture, after an expose or a map of the window and after a box over the window
// closed; a quit request ends the loop before anything else is drawn.
#pragma once

#include "commands.h"
#include "viewer_state.h"

struct ViewerRun {
    Viewer viewer;
    bool redrawPending = true;   // a frame is due once the queued input is applied
    bool quitRequested = false;  // the loop ends; the model has been released
};

// Runs one command and records what the loop must do after it: a frame is due when
// runCommand asks for a redraw (the info panel among those: its box covered the
// window), a quit request after `quit`. Returns what runCommand said.
After applyCommand(ViewerRun& run, Command command, const TextureCommands& textures = textureObjectCommands);

// Calls `draw` and clears the request when a frame is due and no quit was asked for;
// true when it drew.
template <typename Draw>
bool drawPendingFrame(ViewerRun& run, Draw&& draw) {
    if (!run.redrawPending || run.quitRequested) return false;
    run.redrawPending = false;
    draw();
    return true;
}
