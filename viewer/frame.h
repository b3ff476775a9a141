// One frame of a viewer: camera, distance culling, light 0, grid and axes or the sky
// box, the model, and the text overlay; and the projection for a window size.
// Toolkit-free: each front-end supplies its text primitive, its buffer swap and the
// positions of the overlay lines, which are formatted apart from their drawing.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "viewer_state.h"

// Where the overlay lines stand and which of them a front-end shows.
struct OverlayLayout {
    int lineX = 10;
    // Baselines of the five lines (frame rate, statistics, position, rotation,
    // environment hour), counted down from the window's top edge.
    std::array<int, 5> lineDrops = {20, 40, 60, 70, 80};
    bool envTimeLine = true;  // line 5 in textured mode
};

// One overlay line: its text, its baseline origin (y counted from the bottom edge)
// and its colour.
struct OverlayLine {
    std::string text;
    int x = 0, y = 0;
    std::array<std::uint8_t, 3> colour{};
};

// The overlay of the current state: the frame-rate line in cyan, then, when the sky
// is off and a model is loaded, the statistics, position and rotation lines and (in
// textured mode, if the layout has it) the hour line, in white.
std::vector<OverlayLine> overlayLines(const Viewer& viewer, const OverlayLayout& layout);

// Draws a string of a bitmap font's glyphs from the current raster position; each
// glyph advances the raster position.
using GlyphDrawer = void (*)(const std::string& text);

// The raster text of the overlays: `text` with its baseline origin at window position
// (x, y), y counted from the bottom edge, in the current GL colour with lighting off,
// through `drawGlyphs`. Needs a projection of window coordinates; the current colour
// and the lighting are as before afterwards.
void drawRasterText(const std::string& text, int x, int y, GlyphDrawer drawGlyphs);

// What a front-end's frame differs in.
struct FrameStyle {
    // The glyphs of the overlay lines; none: drawFrame neither takes the end time nor
    // draws any overlay (the front-end does both itself).
    GlyphDrawer drawGlyphs = nullptr;
    OverlayLayout overlay;
    bool finishBeforeTiming = true;  // wait for the GL before the end time is taken
    std::function<void()> swapBuffers;
};

// The background colour table that ViewerState::backgroundIndex selects.
inline constexpr int backgroundCount = 22;
extern const float backgroundColours[backgroundCount][3];

// The display-ratio factors that ViewerState::aspectIndex selects.
inline constexpr int aspectCount = 6;
extern const float aspectFactors[aspectCount];

inline constexpr float cullLookAhead = 69.3f;

// Unit view direction for the camera angles (degrees); up on screen is -y.
Vec3 viewDirection(const CameraAngles& angles);

// The camera position after the movement accumulated in `delta` (strafe, vertical,
// forward), relative to the view.
Vec3 movedPosition(Vec3 position, const CameraAngles& angles, Vec3 delta);

// Sets each mesh's visibility to 1 or 0 from its horizontal distance to the point
// `cullLookAhead` ahead of the camera; meshes marked 2 are left alone.
void markVisibleMeshes(Model& model, Vec3 position, Vec3 direction, bool showAll);

// Light 0's colours in textured mode for the environment hour.
struct EnvironmentLight {
    std::array<float, 4> ambient;
    std::array<float, 4> diffuse;
};
EnvironmentLight environmentLight(float envHour, bool skyMode, std::uint8_t backgroundIndex);

// Direction towards the sun (w = 0) at the environment hour.
std::array<float, 4> sunPosition(float envHour);

// Steps 2 to 5 of every frame: the camera moved by the pending movement (which is
// consumed), the meshes near enough to draw marked, light 0 set for the light mode,
// and the grid and axes drawn when the sky is off. Needs the model loaded.
void prepareFrame(Viewer& viewer);

// The perspective projection for a window of width x height pixels (neither 0), from
// the near plane 1 out to `farPlane`; the modelview matrix is current afterwards.
void setProjection(const ViewerState& state, int width, int height, double farPlane);

// The whole frame; needs the GL context current and the model loaded.
void drawFrame(Viewer& viewer, const FrameStyle& style);

// Viewport and perspective projection for a window of width x height pixels.
void reshape(ViewerState& state, int width, int height);

// The ten quads of the sky box around `centre`, textured with the last six materials.
void drawSky(Vec3 centre, float sizeX, float sizeY, float sizeZ, const Model& model);

// The frame's wall-clock rate from its start and end times.
float framesPerSecond(TimeStamp start, TimeStamp end);
