/*
 * Runs one command and sets the run's redraw or quit flag from runCommand's answer.
 */
#include "viewer_run.h"

After applyCommand(ViewerRun& run, Command command, const TextureCommands& textures) {
    const After after = runCommand(run.viewer, command, textures);
    // Flags are only set here; drawPendingFrame clears redrawPending.
    if (after == After::redraw) run.redrawPending = true;
    if (after == After::quit) run.quitRequested = true;
    return after;
}
