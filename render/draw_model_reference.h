// Per-index submission of a mesh's triangles (glArrayElement for every index inside
// one glBegin/glEnd pair), kept for tests and benchmarks as the reference picture
// and timing that the indexed draw call of drawModel is compared against.
#pragma once

#include "draw_model.h"

void submitPerIndex(const Mesh& mesh);

// drawModel with every mesh sent index by index.
void drawModelPerIndex(const Model& model, int renderMode, int lightMode);
