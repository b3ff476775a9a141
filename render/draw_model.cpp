// drawModel: the render passes over client arrays and texture objects.
#include "draw_model.h"

namespace {

// With a stride of sizeof(Vertex), each position is read out of interleaved Vertex records.
// Normals come from their own array, packed at sizeof(Normal).
void setVertexPointer(const Mesh& mesh) { glVertexPointer(3, GL_FLOAT, sizeof(Vertex), mesh.vertices.data()); }

void setNormalPointer(const Mesh& mesh) { glNormalPointer(GL_FLOAT, sizeof(Normal), mesh.normals.data()); }

void submitIndexed(const Mesh& mesh) {
    const auto count = static_cast<GLsizei>(wholeTriangleIndices(mesh));
    // An empty mesh makes no draw call. The indices are read as GL_UNSIGNED_SHORT, 16 bits each.
    if (count > 0) glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, mesh.indices.data());
}

// Geometry from the client arrays, textures as texture objects.
struct ArraySender {
    // drawModel passes submitIndexed here; the reference drawing passes submitPerIndex.
    SubmitTriangles submit;

    // Wireframe uses only the vertex array, which the viewer keeps enabled, and takes one
    // glArrayElement for each corner of a triangle.
    void outline(const Mesh& mesh) const {
        setVertexPointer(mesh);
        for (std::size_t k = 0; k < wholeTriangleIndices(mesh); k += 3) {
            glBegin(GL_LINE_LOOP);
            glArrayElement(mesh.indices[k]);
            glArrayElement(mesh.indices[k + 1]);
            glArrayElement(mesh.indices[k + 2]);
            glEnd();
        }
    }
    // The normal array is enabled only when lit. The texture-coordinate array is left as the
    // viewer set it up.
    void beginSolid(bool lit) const {
        if (lit) glEnableClientState(GL_NORMAL_ARRAY);
    }
    void endSolid(bool lit) const {
        if (lit) glDisableClientState(GL_NORMAL_ARRAY);
    }
    void solid(const Mesh& mesh, bool lit) const {
        if (lit) setNormalPointer(mesh);
        setVertexPointer(mesh);
        submit(mesh);
    }
    // The textured passes reuse the solid mode's normal-array switching, around both passes.
    void beginTextured(bool lit) const { beginSolid(lit); }
    void endTextured(bool lit) const { endSolid(lit); }
    void textured(const Model& model, std::size_t meshIndex, bool) const {
        const Mesh& mesh = model.meshes[meshIndex];
        // Here `texture` is a texture object name, as returned by loadTexture.
        glBindTexture(GL_TEXTURE_2D, model.materials[mesh.materialIndex].texture);
        setNormalPointer(mesh);
        setVertexPointer(mesh);
        // Taking the address of vertices[0] on an empty vector would be out of range, so a null
        // pointer is passed instead.
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), mesh.vertices.empty() ? nullptr : &mesh.vertices[0].u);
        submit(mesh);
    }
};

}  // namespace

void drawModelWith(const Model& model, int renderMode, int lightMode, SubmitTriangles submit) {
    ArraySender send{submit};
    drawPasses(model, renderMode, lightMode, send);
}

void drawModel(const Model& model, int renderMode, int lightMode) {
    drawModelWith(model, renderMode, lightMode, submitIndexed);
}
