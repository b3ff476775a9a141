// drawModelImmediate: the render passes in immediate mode on the default texture.
#include "draw_immediate.h"

namespace {

// The sender for drawPasses that uses glBegin/glEnd and one call per vertex attribute; only
// `textured` needs the default texture.
struct ImmediateSender {
    DefaultTexture& texture;

    static void outline(const Mesh& mesh) {
        for (std::size_t k = 0; k < wholeTriangleIndices(mesh); k += 3) {
            glBegin(GL_LINE_LOOP);
            // glVertex3fv reads three floats starting at the vertex's x member.
            for (std::size_t c = k; c < k + 3; ++c) glVertex3fv(&mesh.vertices[mesh.indices[c]].x);
            glEnd();
        }
    }
    // Solid mode opens a single GL_TRIANGLES pair around all meshes. `solid` only emits vertices,
    // so the glColor3ubv that drawPasses calls between meshes falls inside glBegin/glEnd, where it
    // is allowed.
    static void beginSolid(bool) { glBegin(GL_TRIANGLES); }
    static void endSolid(bool) { glEnd(); }
    static void solid(const Mesh& mesh, bool lit) {
        for (std::size_t i = 0; i < wholeTriangleIndices(mesh); ++i) {
            const Index index = mesh.indices[i];
            if (lit) glNormal3fv(&mesh.normals[index].x);
            glVertex3fv(&mesh.vertices[index].x);
        }
    }
    // Empty because `textured` opens its own glBegin/glEnd for each mesh. useTexture may call
    // glTexImage2D, which must not be called between glBegin and glEnd.
    static void beginTextured(bool) {}
    static void endTextured(bool) {}
    void textured(const Model& model, std::size_t meshIndex, bool) const {
        const Mesh& mesh = model.meshes[meshIndex];
        useTexture(texture, model.materials[mesh.materialIndex]);
        glBegin(GL_TRIANGLES);
        for (std::size_t i = 0; i < wholeTriangleIndices(mesh); ++i) {
            const Index index = mesh.indices[i];
            glNormal3fv(&mesh.normals[index].x);
            // glTexCoord2fv reads two floats starting at the vertex's u member.
            glTexCoord2fv(&mesh.vertices[index].u);
            glVertex3fv(&mesh.vertices[index].x);
        }
        glEnd();
    }
};

}  // namespace

void drawModelImmediate(const Model& model, int renderMode, int lightMode, DefaultTexture& texture) {
    ImmediateSender send{texture};
    drawPasses(model, renderMode, lightMode, send);
}
