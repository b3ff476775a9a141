// The passes of the three render modes over a model's meshes, and the alpha test and
// blend state that each material's flags ask for. How geometry and textures reach
// the GL is left to a sender: client arrays and texture objects (drawModel), or one
// call per vertex attribute and the one default texture (drawModelImmediate).
#pragma once

#include <GL/gl.h>

#include <cstddef>

#include "model.h"

// True when a material with these flags is drawn in the second textured pass: not
// opaque, and either lit or not marked as drawn only under light.
bool isBlendedPass(MaterialFlags flags, bool lit);

// Alpha test and blending for one mesh of the second pass.
void applyMaterialState(MaterialFlags flags);

// Undoes applyMaterialState after the mesh.
void restoreMaterialState(bool lit);

// The indices of a mesh that form whole triangles.
inline std::size_t wholeTriangleIndices(const Mesh& mesh) { return mesh.indices.size() / 3 * 3; }

// renderMode: 0 wireframe, 1 solid colour, 2 textured (other values draw nothing);
// lightMode: 0 off, otherwise lit. Meshes with visibility 0 are skipped. Every state
// switched on here is switched off again; back-face culling is on afterwards.
//
// The sender supplies:
//   outline(mesh)                          wireframe: one line loop per whole triangle
//   beginSolid(lit), endSolid(lit)         around all meshes of the solid colour mode
//   solid(mesh, lit)                       the mesh's triangles, its colour already current
//   beginTextured(lit), endTextured(lit)   around both textured passes
//   textured(model, meshIndex, lit)        the material's image made current, then the triangles
template <typename Sender>
void drawPasses(const Model& model, int renderMode, int lightMode, Sender& send) {
    const bool lit = lightMode != 0;
    if (renderMode == 0) {
        glColor3ub(0, 0, 0);
        for (const Mesh& mesh : model.meshes)
            if (mesh.visibility != 0) send.outline(mesh);
    } else if (renderMode == 1) {
        if (lit) glEnable(GL_LIGHTING);
        send.beginSolid(lit);
        for (const Mesh& mesh : model.meshes) {
            if (mesh.visibility == 0) continue;
            const Material& material = model.materials[mesh.materialIndex];
            glColor3ubv(lit ? material.litColor : material.unlitColor);
            send.solid(mesh, lit);
        }
        send.endSolid(lit);
        if (lit) glDisable(GL_LIGHTING);
    } else if (renderMode == 2) {
        glColor3ub(255, 255, 255);
        if (lit) glEnable(GL_LIGHTING);
        send.beginTextured(lit);
        glEnable(GL_TEXTURE_2D);
        for (std::size_t i = 0; i < model.meshes.size(); ++i) {
            const Mesh& mesh = model.meshes[i];
            const Material& material = model.materials[mesh.materialIndex];
            if (mesh.visibility == 0 || (material.flags & 7) != 0 || material.texture == 0) continue;
            send.textured(model, i, lit);
        }
        glDisable(GL_CULL_FACE);
        for (std::size_t i = 0; i < model.meshes.size(); ++i) {
            const Mesh& mesh = model.meshes[i];
            const Material& material = model.materials[mesh.materialIndex];
            if (mesh.visibility == 0 || !isBlendedPass(material.flags, lit) || material.texture == 0) continue;
            applyMaterialState(material.flags);
            send.textured(model, i, lit);
            restoreMaterialState(lit);
        }
        glEnable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
        send.endTextured(lit);
        if (lit) glDisable(GL_LIGHTING);
    }
}
