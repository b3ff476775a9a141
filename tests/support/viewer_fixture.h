// Shared by the viewer tests: a GL context set up the way a viewer starts, small
// models built in code, and pixel reads.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "commands.h"
#include "frame.h"
#include "osmesa_context.h"
#include "start_up.h"

using Rgb = std::array<int, 3>;

inline Rgb pixelAt(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// A 1 x 1 texture of one colour; nearest filtering like every uploaded texture.
inline GLuint solidTexture(Rgb colour) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const unsigned char texel[3] = {static_cast<unsigned char>(colour[0]), static_cast<unsigned char>(colour[1]),
                                    static_cast<unsigned char>(colour[2])};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    return name;
}

// A square facing a camera that looks along +z (up on screen is -y), wound clockwise
// as seen from there. Its bounding sphere is given separately so that culling can be
// tested apart from where the geometry is.
inline Mesh squareMesh(Vec3 centre, float half, std::uint32_t material) {
    Mesh mesh;
    const float x = centre.x, y = centre.y, z = centre.z;
    mesh.vertices = {{x - half, y - half, z, 0, 0},
                     {x + half, y - half, z, 1, 0},
                     {x + half, y + half, z, 1, 1},
                     {x - half, y + half, z, 0, 1}};
    mesh.normals.assign(4, Vec3{0, 0, -1});
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.materialIndex = material;
    mesh.sphereCenter = centre;
    mesh.sphereRadius = half * 1.5f;
    return mesh;
}

// The six sky materials that a viewer load appends, with the given textures.
inline void appendSkyMaterials(Model& model, const std::array<GLuint, 6>& textures) {
    for (unsigned n = 0; n < 6; ++n) {
        Material sky;
        sky.textureName = "sky\\sky" + std::to_string(n);
        sky.shaderName = "default";
        sky.texture = textures[n];
        model.materials.push_back(sky);
    }
}

inline void setTotals(Model& model) {
    model.vertexTotal = model.indexTotal = 0;
    for (const Mesh& mesh : model.meshes) {
        model.vertexTotal += vertexCount(mesh);
        model.indexTotal += indexCount(mesh);
    }
}

// A viewer as quenby has it right after start-up, on an off-screen context.
class ViewerGl : public testing::Test {
public:
    static constexpr int width = 320, height = 240;

protected:
    void SetUp() override {
        context_ = std::make_unique<OsMesaContext>(width, height);
        initGlState();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_VERTEX_ARRAY);
        viewer.model.emplace();
        setStartValues(viewer.state);
        reshape(viewer.state, width, height);
    }

    // Mesa crashes when a context is destroyed with drawing still queued.
    void TearDown() override { glFinish(); }

    // One frame without overlay text.
    void frame() { drawFrame(viewer, FrameStyle{}); }

    void enterRenderMode(std::uint8_t mode) {
        while (viewer.state.renderMode != mode) cycleRenderMode(viewer.state, textureObjectCommands);
    }

    Viewer viewer;

private:
    std::unique_ptr<OsMesaContext> context_;
};
