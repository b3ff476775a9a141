// What the user has chosen and where the camera is: the one state record of a viewer,
// shared by every front-end. The frame reads it (and moves the camera); the commands
// change it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model.h"
#include "texture.h"

// A wall-clock time in whole seconds and microseconds.
struct TimeStamp {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
};
TimeStamp wallClock();

// Pitch, yaw and roll in degrees; the roll is shown but never changed.
struct CameraAngles {
    float pitch = 0, yaw = 0, roll = 0;
};

enum class MouseButton : std::uint8_t { left, right, middle };

// A button held down: where the pointer was when the drag last acted.
struct Drag {
    bool active = false;
    int anchorX = 0, anchorY = 0;
};

struct ViewerState {
    std::uint8_t renderMode = 0;  // 0 wireframe, 1 solid colour, 2 textured
    std::uint8_t lightMode = 0;   // 0 off, 1 headlight, 2 sun
    bool skyMode = false;         // sky box (textured mode) instead of grid, axes and statistics
    bool showAll = false;         // distance culling off
    std::uint8_t filterMode = 0;  // 0 nearest, 1 linear texture filtering
    std::uint8_t backgroundIndex = 2;
    std::uint8_t aspectIndex = 1;
    float fieldOfView = 67.5f;  // vertical, degrees
    float envHour = 0;          // environment hour, 0 to 24
    float moveStep = 0.1f;
    Vec3 cameraPos{0, -3, -10};
    CameraAngles cameraRot;
    Vec3 moveDelta;  // strafe (x), vertical (y) and forward (z) since the last frame
    bool fastApplied = false;
    bool smoothApplied = false;
    std::uint32_t savedMinFilter = 0;  // GL filters saved by the fast preset; 0 while none
    std::uint32_t savedMagFilter = 0;
    int windowWidth = 320, windowHeight = 240;
    TimeStamp frameStart, frameEnd;
    float fps = 0;
    std::array<Drag, 3> drags;  // by MouseButton
};

// The values a viewer sets once its model has loaded. The camera position, the
// display ratio and the window size keep their initial values.
void setStartValues(ViewerState& state);

// Everything one viewer run holds: its state, its one model and where textures are.
struct Viewer {
    ViewerState state;
    std::optional<Model> model;
    BasePaths basePaths;
    std::uint32_t skyMaterials = 0;  // appended by the load at the end of the materials
};
