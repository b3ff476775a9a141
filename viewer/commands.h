// The commands that every viewer offers, once, on the shared Viewer record. The
// front-ends map their keys and buttons onto them and redraw as `runCommand` says.
#pragma once

#include <cstdint>

#include "viewer_state.h"

enum class Command : std::uint8_t {
    none,
    cycleRenderMode,
    cycleLightMode,
    toggleSky,
    toggleShowAll,
    toggleTextureFilter,
    cycleBackground,
    applyFastQuality,
    applySmoothQuality,
    showInfoPanel,
    writeLoadReport,
    resetView,
    hourUp,
    hourDown,
    hourNoon,
    hourMorningEvening,
    widenView,
    widenViewWrapTo45,  // as widenView, but 100 degrees or more become 45
    aspectDown,
    aspectUp,
    stepTimesTen,
    stepDivideByTen,
    stepTimesFour,
    stepTimesQuarter,
    moveForward,
    moveBack,
    strafeLeft,
    strafeRight,
    moveUp,
    moveDown,
    turnLeft,
    turnRight,
    lookUp,
    lookDown,
    goToCentre,
    quit,
};

// What the front-end does after a command.
enum class After : std::uint8_t { nothing, redraw, quit };

// Runs one command. For `quit` the model and the image library are released and the
// front-end then ends the program with status 0.
After runCommand(Viewer& viewer, Command command);

// The commands that touch GL state or more than a field or two; the rest are small
// enough to live in runCommand only.
void cycleRenderMode(ViewerState& state);
void cycleLightMode(ViewerState& state);
void toggleTextureFilter(Viewer& viewer);
void cycleBackground(ViewerState& state);
void applyFastQuality(Viewer& viewer);
void applySmoothQuality(Viewer& viewer);
void resetView(ViewerState& state);
void goToCentre(Viewer& viewer);
void quit(Viewer& viewer);

// The text of the GL information panel (needs a current context).
std::string infoPanelText();
void showInfoPanel();

// Mouse drags. Pressing the right or middle button asks for a redraw; pressing the
// left one and releasing any do not. A motion moves the view by the first held
// button in the order left, right, middle and asks for a redraw when one acted.
bool pressButton(ViewerState& state, MouseButton button, int x, int y);
void releaseButton(ViewerState& state, MouseButton button);
bool dragTo(ViewerState& state, int x, int y);
