/*
 * Sends each whole-triangle index of a mesh through glArrayElement inside one glBegin/glEnd pair,
 * and runs drawModel's passes with that sender.
 */
#include <GL/gl.h>

#include "draw_model_reference.h"

void submitPerIndex(const Mesh& mesh) {
    const std::size_t count = mesh.indices.size() / 3 * 3;
    glBegin(GL_TRIANGLES);
    for (std::size_t i = 0; i < count; ++i) glArrayElement(mesh.indices[i]);
    glEnd();
}

void drawModelPerIndex(const Model& model, int renderMode, int lightMode) {
    drawModelWith(model, renderMode, lightMode, submitPerIndex);
}
