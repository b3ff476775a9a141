#include <gtest/gtest.h>

#include <filesystem>

#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

std::vector<std::uint8_t> written(const Model& model) {
    const std::string path = scratchDir() + "/out.ms3d";
    std::string error;
    EXPECT_TRUE(callWriter(writeMs3d, path, model, error)) << error;
    return readBytes(path);
}

TEST(Ms3dWriter, OneTriangleGivesTheFiveHundredFiftyByteFile) {
    const Mesh mesh = makeMesh({{1, 2, 3, 0.25f, 0.75f}, {4, 5, 6, 0.5f, 0}, {7, 8, 9, 1, 1}}, {0, 1, 2}, 0,
                               {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const auto b = written(makeModel({mesh}, {makeMaterial("tex\\wood")}));
    ASSERT_EQ(b.size(), 550u);
    EXPECT_EQ(textAt(b, 0, 10), "MS3D000000");
    EXPECT_EQ(le32(b, 10), 4u);
    EXPECT_EQ(le16(b, 14), 3u);
    // Vertex 0: flags, x, -y, -z, no bone, no references.
    EXPECT_EQ(b[16], 0);
    EXPECT_EQ(leF32(b, 17), 1.0f);
    EXPECT_EQ(leF32(b, 21), -2.0f);
    EXPECT_EQ(leF32(b, 25), -3.0f);
    EXPECT_EQ(b[29], 0xFF);
    EXPECT_EQ(b[30], 0);
    // The triangle, corners in the order 0, 2, 1.
    EXPECT_EQ(le16(b, 61), 1u);
    EXPECT_EQ(le16(b, 63), 0u);
    EXPECT_EQ(le16(b, 65), 0u);
    EXPECT_EQ(le16(b, 67), 2u);
    EXPECT_EQ(le16(b, 69), 1u);
    const float normals[9] = {1, -2, -3, 7, -8, -9, 4, -5, -6};
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(leF32(b, 71 + 4 * k), normals[k]) << k;
    const float s[3] = {0.25f, 1, 0.5f}, t[3] = {0.75f, 1, 0};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(leF32(b, 107 + 4 * k), s[k]);
        EXPECT_EQ(leF32(b, 119 + 4 * k), t[k]);
    }
    EXPECT_EQ(b[131], 0);  // smoothing group
    EXPECT_EQ(b[132], 0);  // group
    // The group lists triangle 0 and material 0.
    EXPECT_EQ(le16(b, 133), 1u);
    EXPECT_EQ(b[135], 0);
    EXPECT_EQ(textAt(b, 136, 32), std::string("Mesh00000") + std::string(23, '\0'));
    EXPECT_EQ(le16(b, 168), 1u);
    EXPECT_EQ(le16(b, 170), 0u);
    EXPECT_EQ(b[172], 0);
    // The material: fixed colours, the texture name as stored, an empty alpha map.
    EXPECT_EQ(le16(b, 173), 1u);
    EXPECT_EQ(textAt(b, 175, 32), std::string("Material000") + std::string(21, '\0'));
    const float colours[18] = {0.3f, 0.3f, 0.3f, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (std::size_t k = 0; k < 18; ++k) EXPECT_EQ(leF32(b, 207 + 4 * k), colours[k]) << k;
    EXPECT_EQ(b[279], 0);
    EXPECT_EQ(textAt(b, 280, 128), std::string("tex\\wood") + std::string(120, '\0'));
    EXPECT_EQ(textAt(b, 408, 128), std::string(128, '\0'));
    EXPECT_EQ(le32(b, 544), 30u);
    EXPECT_EQ(le16(b, 548), 0u);
}

// Meshes of 4, 5 and 2 vertices, the last without triangles, and no materials: the
// material numbers (0 and 200) name none and go out as -1.
TEST(Ms3dWriter, NumbersVerticesAndTrianglesAcrossMeshes) {
    const Model model = makeModel({makeMesh(rampVertices(4), {0, 1, 2, 1, 2, 3}),
                                   makeMesh(rampVertices(5), {0, 3, 4}, 200), makeMesh(rampVertices(2), {}, 0)},
                                  {});
    const auto b = written(model);
    const std::size_t triangles = 16 + 11 * 15;
    EXPECT_EQ(le16(b, 14), 11u);
    EXPECT_EQ(le16(b, triangles), 3u);
    const std::size_t third = triangles + 2 + 2 * 70;
    EXPECT_EQ(le16(b, third + 2), 4u);  // local 0, 4, 3 after the first mesh's 4 vertices
    EXPECT_EQ(le16(b, third + 4), 8u);
    EXPECT_EQ(le16(b, third + 6), 7u);
    EXPECT_EQ(b[third + 69], 1);  // group of the second mesh

    std::size_t at = triangles + 2 + 3 * 70;
    EXPECT_EQ(le16(b, at), 3u);
    at += 2;
    const struct {
        std::vector<std::uint16_t> triangles;
        std::uint8_t material;
    } groups[] = {{{0, 1}, 0xFF}, {{2}, 0xFF}, {{}, 0xFF}};
    for (const auto& g : groups) {
        at += 33;
        ASSERT_EQ(le16(b, at), g.triangles.size());
        at += 2;
        for (std::uint16_t n : g.triangles) {
            EXPECT_EQ(le16(b, at), n);
            at += 2;
        }
        EXPECT_EQ(b[at], g.material);
        ++at;
    }
    EXPECT_EQ(le16(b, at), 0u);  // no materials: the trailer follows
    EXPECT_EQ(b.size(), at + 2 + 14);
}

// A model over the limits of the fields is refused with a message, and no file is made:
// 16-bit vertex and triangle counts, a one-byte group number per triangle and a signed
// one-byte material number per group.
TEST(Ms3dWriter, RefusesCountsBeyondItsFields) {
    const auto vertices = [](std::size_t n) { return makeModel({makeMesh(std::vector<Vertex>(n), {})}, {}); };
    const auto triangles = [](std::size_t n) {
        return makeModel({makeMesh(rampVertices(3), std::vector<Index>(3 * n, 0))}, {});
    };
    const struct {
        Model model;
        bool written;
        const char* message;
    } cases[] = {
        {vertices(65534), true, ""},
        {vertices(65535), false, "65535 vertices, MS3D holds at most 65534"},
        {triangles(65534), true, ""},
        {triangles(65535), false, "65535 triangles, MS3D holds at most 65534"},
        {makeModel(std::vector<Mesh>(256), {}), true, ""},
        {makeModel(std::vector<Mesh>(257), {}), false, "257 meshes, MS3D holds at most 256"},
        {makeModel({}, std::vector<Material>(128)), true, ""},
        {makeModel({}, std::vector<Material>(129)), false, "129 materials, MS3D holds at most 128"},
    };
    const std::string dir = scratchDir();
    for (const auto& c : cases) {
        const std::string path = dir + "/out.ms3d";
        std::filesystem::remove(path);
        std::string error;
        EXPECT_EQ(callWriter(writeMs3d, path, c.model, error), c.written) << c.message;
        EXPECT_EQ(std::filesystem::exists(path), c.written) << c.message;
        if (!c.written) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_NE(error.find(path), std::string::npos) << error;
        }
    }
}

// Texture names keep their terminator in the 128-byte field; a cut never splits a
// UTF-8 character.
TEST(Ms3dWriter, CutsLongTextureNames) {
    const std::string a126(126, 'a');
    const struct {
        std::string name, stored;
    } cases[] = {
        {std::string(127, 'a'), std::string(127, 'a')},
        {std::string(128, 'a'), std::string(127, 'a')},
        {std::string(300, 'a'), std::string(127, 'a')},
        {a126 + "\xD0\xB4", a126},
        {a126.substr(1) + "\xE2\x82\xAC", a126.substr(1)},
        {std::string(127, 'a') + "\xE4", std::string(127, 'a')},
        {std::string(120, 'a') + std::string(8, '\xB4'), std::string(120, 'a') + std::string(7, '\xB4')},
    };
    for (const auto& c : cases) {
        const auto b = written(makeModel({}, {makeMaterial(c.name)}));
        ASSERT_EQ(b.size(), 397u);
        EXPECT_EQ(textAt(b, 127, 128), c.stored + std::string(128 - c.stored.size(), '\0')) << c.name.size();
    }
}

}  // namespace
