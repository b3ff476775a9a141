// Drawing a model with OpenGL 1.0 calls only: immediate mode, one call per vertex
// attribute, and the one default texture (default_texture.h) for every material.
#pragma once

#include "default_texture.h"
#include "draw_passes.h"

// The passes of drawPasses: wireframe as one line loop per triangle, solid colour as
// one GL_TRIANGLES begin/end pair around all meshes, and per textured mesh its image
// put into the default texture when needed, then normal, texture coordinate and
// position for every index. Relies on GL_COLOR_MATERIAL, back faces culled and the
// depth test, as drawModel does, but on no client array.
void drawModelImmediate(const Model& model, int renderMode, int lightMode, DefaultTexture& texture);
