// The one default texture on an OSMesa context: texture identities at load, images
// put into the texture as meshes need them, and the images kept in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "draw_immediate.h"
#include "osmesa_context.h"
#include "temp_dir.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// An uncompressed 32-bit TGA of 4 x 4 texels, top row first: `colour` with a darker
// texel in the top-left corner, so that a picture shows the texture coordinates.
void writeTga(const std::string& path, Rgba colour) {
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
    for (int texel = 0; texel < 16; ++texel) {
        const int shade = texel == 0 ? 2 : 1;
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(colour[2] / shade), static_cast<std::uint8_t>(colour[1] / shade),
                                   static_cast<std::uint8_t>(colour[0] / shade), colour[3]});
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A textured rectangle in normalised device coordinates, wound clockwise (front-facing).
Mesh rectangle(float x0, float x1, std::uint32_t material) {
    Mesh mesh;
    mesh.vertices = {{x0, -0.5f, 0, 0, 0}, {x0, 0.5f, 0, 0, 1}, {x1, 0.5f, 0, 1, 1}, {x1, -0.5f, 0, 1, 0}};
    mesh.normals.assign(4, Vec3{0, 0, 1});
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.materialIndex = material;
    mesh.visibility = 1;
    return mesh;
}

constexpr Rgba red = {220, 30, 30, 255}, green = {30, 200, 60, 255};

class DefaultTextureTest : public testing::Test {
protected:
    static constexpr int size = 48;

    static void SetUpTestSuite() { initImageLibrary(); }

    void SetUp() override {
        writeTga(dir_ / "red.tga", red);
        writeTga(dir_ / "green.tga", green);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        texture_.basePaths = {dir_.path().string() + "/"};
        // Materials red, green and a missing image; meshes green, red, green from left
        // to right, so that the first mesh needs the image that was not put in at load.
        for (const char* name : {"red", "green", "missing"}) {
            Material material;
            material.textureName = name;
            model_.materials.push_back(material);
        }
        model_.meshes = {rectangle(-0.9f, -0.4f, 1), rectangle(-0.25f, 0.25f, 0), rectangle(0.4f, 0.9f, 1),
                         rectangle(-0.9f, 0.9f, 2)};
    }

    // The identities the load driver gives the materials.
    void loadIdentities() {
        for (std::uint32_t m = 0; m < model_.materials.size(); ++m)
            model_.materials[m].texture = loadTextureIdentity(texture_, model_.materials[m], m);
    }

    std::vector<std::uint8_t> frame() {
        glClear(GL_COLOR_BUFFER_BIT);
        drawModelImmediate(model_, 2, 0, texture_);
        return context_.pixels();
    }

    // The colour of the lower right texel area of mesh `m` (left, middle, right).
    Rgba meshColour(int m) const {
        const int x = size / 2 + (m - 1) * size * 13 / 40 + size / 16;
        return context_.pixel(x, size / 2 - size / 8);
    }

    OsMesaContext context_{size, size};
    TempDir dir_;
    DefaultTexture texture_;
    Model model_;
};

TEST_F(DefaultTextureTest, IdentitiesAtLoadAndEachMeshWithItsOwnImageFromTheFirstFrame) {
    loadIdentities();
    EXPECT_EQ(model_.materials[0].texture, 1u);  // first to load: put into the texture
    EXPECT_EQ(model_.materials[1].texture, 2u);  // material 1: 1 + 1
    EXPECT_EQ(model_.materials[2].texture, 0u);  // not found
    EXPECT_EQ(texture_.heldIdentity, 1u);

    frame();
    EXPECT_EQ(meshColour(0), green);
    EXPECT_EQ(meshColour(1), red);
    EXPECT_EQ(meshColour(2), green);
    EXPECT_EQ(texture_.heldIdentity, 2u);
    EXPECT_EQ(texture_.fileReads, 0u);
}

// However many images are kept, the picture is that of reading every image from its
// file; only the number of file reads changes.
TEST_F(DefaultTextureTest, KeptImagesGiveThePictureOfReloadsFromFiles) {
    constexpr std::size_t oneImage = 4 * 4 * 4;
    struct Case {
        std::size_t limit;
        std::uint32_t reads;  // in two frames: green, red, green, then red, green
    };
    std::vector<std::uint8_t> reference;
    for (const Case c : {Case{0, 5}, Case{oneImage, 3}, Case{defaultImageCacheBytes, 0}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        texture_ = {};
        texture_.basePaths = {dir_.path().string() + "/"};
        texture_.cache.limitBytes = c.limit;
        loadIdentities();
        EXPECT_LE(texture_.cache.usedBytes, c.limit);
        const std::vector<std::uint8_t> first = frame(), second = frame();
        EXPECT_EQ(texture_.fileReads, c.reads);
        EXPECT_EQ(first, second);
        if (reference.empty()) reference = first;
        EXPECT_EQ(first, reference);
    }
}

TEST_F(DefaultTextureTest, FailedReloadKeepsTheImageTheTextureHolds) {
    texture_.cache.limitBytes = 0;
    loadIdentities();
    std::filesystem::remove(dir_ / "green.tga");
    frame();
    // Every green mesh tries again and is drawn with the red image held since the load.
    EXPECT_EQ(texture_.fileReads, 2u);
    EXPECT_EQ(texture_.heldIdentity, 1u);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(meshColour(m), red) << "mesh " << m;
}

}  // namespace
