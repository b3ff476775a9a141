// The frame of the OpenGL 1.0 viewer: no timing, no overlay and no sky box; the model
// in immediate mode on the one default texture; linear fog that fades far geometry
// into the background colour up to the far plane.
#pragma once

#include <functional>

#include "commands.h"
#include "default_texture.h"
#include "viewer_state.h"

// The commands' texture handling on the one default texture (commands_default_texture.cpp):
// GL_DECAL without light, the filters set on the default texture itself, no client
// arrays, no reshape.
extern const TextureCommands defaultTextureCommands;

inline constexpr double auxFarPlane = 200.0;
inline constexpr float auxFogStart = 100.0f;
inline constexpr int auxWindowWidth = 640;
inline constexpr int auxWindowHeight = 480;

// GL set-up after initGlState: nearest filters on the default texture (it has no
// mipmaps, so it is complete with them), texture environment GL_DECAL, and linear
// fog from auxFogStart to auxFarPlane in the start background colour.
void setUpAuxGl(Viewer& viewer);

// The fog colour becomes the background colour of the state.
void setFogToBackground(const ViewerState& state);

// Clears the window; with a model loaded, moves the camera, marks the meshes near
// enough, sets light 0, draws the grid and axes when the sky is off and then the model
// with drawModelImmediate; waits for the GL and calls `swapBuffers`.
void drawAuxFrame(Viewer& viewer, DefaultTexture& texture, const std::function<void()>& swapBuffers);

// Viewport, and for a size other than 0 the projection out to auxFarPlane and a frame.
// The size is not stored.
void auxReshape(Viewer& viewer, DefaultTexture& texture, int width, int height,
                const std::function<void()>& swapBuffers);

// Load options: texture identities on `texture` under the base paths, classified
// materials, no sky and no 3DS input.
LoadOptions defaultTextureLoadOptions(DefaultTexture& texture, const BasePaths& basePaths);
