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

// What the commands do to textures and client arrays, which differs between the
// viewers with texture objects and client arrays and the OpenGL 1.0 viewer with its
// one default texture and immediate mode.
struct TextureCommands {
    // After the render mode changed: the client arrays that drawing relies on; none
    // where drawing uses no client arrays.
    void (*enterRenderMode)(std::uint8_t renderMode) = nullptr;
    // Sets both filters of the textures that the materials use, leaving out materials
    // without a texture when `skipNone` is set.
    void (*setFilters)(const Model& model, int minFilter, int magFilter, bool skipNone) = nullptr;
    // Releases the model's textures when the viewer quits; none: nothing to release.
    void (*releaseTextures)(Model& model) = nullptr;
    int unlitEnvironment = 0;  // the texture environment while no light is on
    // The field of view and display ratio commands re-run the projection at once;
    // otherwise they take effect at the next size change.
    bool reshapeOnProjectionChange = true;
};

// Texture objects and client arrays (commands_texture_objects.cpp): GL_REPLACE
// without light, every material's texture object filtered in turn.
extern const TextureCommands textureObjectCommands;

// Runs one command. For `quit` the model and the image library are released and the
// front-end then ends the program with status 0.
After runCommand(Viewer& viewer, Command command, const TextureCommands& textures);
// The same with texture objects.
After runCommand(Viewer& viewer, Command command);

// The commands that touch GL state or more than a field or two; the rest are small
// enough to live in runCommand only.
void cycleRenderMode(ViewerState& state, const TextureCommands& textures);
void cycleLightMode(ViewerState& state, const TextureCommands& textures);
void toggleTextureFilter(Viewer& viewer, const TextureCommands& textures);
void cycleBackground(ViewerState& state);
void applyFastQuality(Viewer& viewer, const TextureCommands& textures);
void applySmoothQuality(Viewer& viewer, const TextureCommands& textures);
void resetView(ViewerState& state);
// The step scalings keep moveStep within [minMoveStep, maxMoveStep], so that no number
// of presses makes it 0 or infinite.
inline constexpr float minMoveStep = 1e-4f, maxMoveStep = 1e4f;
void setMoveStep(ViewerState& state, float step);
void goToCentre(Viewer& viewer);
void quit(Viewer& viewer, const TextureCommands& textures);
// quit with texture objects.
void quit(Viewer& viewer);

// The text of the GL information panel (needs a current context).
std::string infoPanelText();
void showInfoPanel();

// Mouse drags. Each button held down drags by its action; dx and dy are the anchor
// minus the pointer position (window coordinates, y growing downwards), divided in
// floating point.
enum class DragAction : std::uint8_t {
    turn,           // yaw += dx / turnDivisor, pitch -= dy / turnDivisor
    moveAndStrafe,  // moveDelta.z += dy / 50, moveDelta.x -= dx / 50: dragging up moves back
    moveForward,    // moveDelta.z -= dy / 50: dragging up moves forward
    nothing,        // the drag acts and asks for a redraw but changes no view value
};
struct DragMap {
    DragAction left, right, middle;
    float turnDivisor;
};
inline constexpr DragMap glutDragMap{DragAction::turn, DragAction::moveAndStrafe, DragAction::moveForward, 10};

// Pressing a button stores the pointer position as its anchor and starts its drag;
// the result asks for a redraw (the GLUT viewer's rule: right and middle yes, left
// no; front-ends with other rules ignore it). Releasing ends the drag. A motion acts
// with the first held button in the order left, right, middle, moves that button's
// anchor to the pointer, and returns true; with no button held it returns false.
bool pressButton(ViewerState& state, MouseButton button, int x, int y);
void releaseButton(ViewerState& state, MouseButton button);
bool dragTo(ViewerState& state, int x, int y, const DragMap& map = glutDragMap);
