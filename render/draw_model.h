// Drawing a model's meshes from client arrays, with texture objects.
#pragma once

#include "draw_passes.h"

// renderMode: 0 wireframe, 1 solid colour, 2 textured (other values draw nothing);
// lightMode: 0 off, otherwise lit. Relies on the state that the viewer sets up: the
// vertex array enabled, the texture-coordinate array enabled in textured mode only,
// GL_COLOR_MATERIAL, back faces (counter-clockwise) culled, depth test. Leaves every
// state it switches on switched off again. Meshes with visibility 0 are skipped.
void drawModel(const Model& model, int renderMode, int lightMode);

// Sends the triangles of one mesh whose client arrays are set.
using SubmitTriangles = void (*)(const Mesh& mesh);

// The drawing steps of drawModel with a chosen way of sending triangles in the solid
// and textured modes (drawModel sends each mesh with one indexed draw call).
void drawModelWith(const Model& model, int renderMode, int lightMode, SubmitTriangles submit);
