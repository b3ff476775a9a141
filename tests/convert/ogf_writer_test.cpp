/*
 * Checks the OGF writer byte by byte: the chunk layout of a single visual and of a hierarchy, and
 * the refusal of a model with no meshes. It then writes models built in code, and real sample
 * files, and reads them back with loadModel. Positions, normals and bounds come out with y
 * negated, while texture coordinates and index order stay as given.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "samples_dir.h"
#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

// Every call writes to the same scratch path, so each overwrites the last. The bytes are read back
// even when the write fails, so the size assertions that follow report it.
std::vector<std::uint8_t> written(const Model& model) {
    const std::string path = scratchDir() + "/out.ogf";
    std::string error;
    EXPECT_TRUE(callWriter(writeOgf, path, model, error)) << error;
    return readBytes(path);
}

// The size excludes these 8 head bytes, so the next chunk starts at at + 8 + size.
void expectHead(const std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t id, std::uint32_t size) {
    EXPECT_EQ(le32(b, at), id) << "chunk at " << at;
    EXPECT_EQ(le32(b, at + 4), size) << "chunk at " << at;
}

void expectFloats(const std::vector<std::uint8_t>& b, std::size_t at, std::initializer_list<float> values) {
    for (float v : values) {
        EXPECT_EQ(leF32(b, at), v) << "at " << at;
        at += 4;
    }
}

TEST(OgfWriter, OneMeshGivesASingleVisualOf194Bytes) {
    Mesh mesh = makeMesh({{1, 2, 3, 0.25f, 0.75f}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {0, 2, 1}, 0,
                         {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}});
    mesh.boxMin = {-1, 2, -3};
    mesh.boxMax = {4, 5, 6};
    mesh.sphereCenter = {1.5f, 3.5f, 1.5f};
    mesh.sphereRadius = 7;
    const auto b = written(makeModel({mesh}, {makeMaterial("t", "s")}));
    // 194 = 52 (header chunk) + 12 (names) + 112 (format word, count and 3 vertices of 32 bytes) +
    // 18 (count and three 16-bit indices).
    ASSERT_EQ(b.size(), 194u);
    expectHead(b, 0, 1, 44);
    EXPECT_EQ(b[8], 4);  // format version
    EXPECT_EQ(b[9], 0);  // one visual
    EXPECT_EQ(le16(b, 10), 0u);
    // Box minimum, box maximum, sphere centre and radius, each y negated: boxMin.y 2 becomes -2
    // and boxMax.y 5 becomes -5, with no swap.
    expectFloats(b, 12, {-1, -2, -3, 4, -5, 6, 1.5f, -3.5f, 1.5f, 7});
    expectHead(b, 52, 2, 4);
    EXPECT_EQ(textAt(b, 60, 4), std::string("t\0s\0", 4));
    expectHead(b, 64, 3, 104);
    EXPECT_EQ(le32(b, 72), 0x112u);
    EXPECT_EQ(le32(b, 76), 3u);
    // The first vertex: position (1, 2, 3) and normal (0, 1, 0) come out with y negated, and the
    // uv is unchanged.
    expectFloats(b, 80, {1, -2, 3, 0, -1, 0, 0.25f, 0.75f});
    expectHead(b, 176, 4, 10);
    // Index count, then the indices 0, 2, 1 in the order given, 16 bits each.
    EXPECT_EQ(le32(b, 184), 3u);
    EXPECT_EQ(le16(b, 188), 0u);
    EXPECT_EQ(le16(b, 190), 2u);
    EXPECT_EQ(le16(b, 192), 1u);
}

TEST(OgfWriter, EmptyNamesAndAnEmptyMeshKeepTheirChunks) {
    const auto b = written(makeModel({makeMesh({}, {})}, {makeMaterial("", "")}));
    // 90 = 52 + 10 (two terminators) + 16 (format word and a zero count) + 12 (a zero index
    // count), so an empty mesh still writes all four chunks.
    ASSERT_EQ(b.size(), 90u);
    expectHead(b, 52, 2, 2);
    EXPECT_EQ(le16(b, 60), 0u);
    expectHead(b, 62, 3, 8);
    EXPECT_EQ(le32(b, 70), 0x112u);
    EXPECT_EQ(le32(b, 74), 0u);
    expectHead(b, 78, 4, 4);
    EXPECT_EQ(le32(b, 86), 0u);
}

TEST(OgfWriter, SeveralMeshesGiveAHierarchy) {
    Model model = makeModel({makeMesh(rampVertices(3), {0, 1, 2}, 1), makeMesh(rampVertices(4), {0, 1, 2, 2, 3, 0})},
                            {makeMaterial("ab", "c"), makeMaterial("d", "efg")});
    model.center = {1, 2, 3};
    const auto b = written(model);
    expectHead(b, 0, 1, 44);
    EXPECT_EQ(b[9], 1);  // hierarchy
    // With several meshes, the root's box is all zero and its sphere centre is model.center with y
    // negated; its radius is 0.
    expectFloats(b, 12, {0, 0, 0, 0, 0, 0, 1, -2, 3, 0});
    for (std::size_t k = 12; k < 36; ++k) EXPECT_EQ(b[k], 0) << k;  // no negative zeros in the empty box

    // Chunk 18 holds 110 bytes: a 29-byte zero-terminated name, then three 27-byte records, each a
    // 23-byte creator string with its terminator followed by a zero 32-bit value.
    expectHead(b, 52, 18, 110);
    EXPECT_EQ(textAt(b, 60, 29), std::string("test_level\\test_level.object\0", 29));
    const std::string creator = textAt(b, 89, 22);
    EXPECT_EQ(creator.substr(0, 2), "\\\\");
    EXPECT_EQ(creator.find('\0'), std::string::npos);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(textAt(b, 89 + 27 * k, 23), creator + '\0');
        EXPECT_EQ(le32(b, 89 + 27 * k + 23), 0u);
    }

    expectHead(b, 170, 9, std::uint32_t(b.size() - 178));
    // A child is an empty single visual (90 bytes) plus 32 bytes per vertex, 2 per index and the
    // length of its own material's two names. Mesh 0 uses material 1, "d" and "efg", so 90 + 96 +
    // 6 + 4 = 196.
    const std::uint32_t childSizes[2] = {90 + 32 * 3 + 2 * 3 + 4, 90 + 32 * 4 + 2 * 6 + 3};
    std::size_t at = 178;
    for (std::uint32_t j = 0; j < 2; ++j) {
        expectHead(b, at, j, childSizes[j]);
        expectHead(b, at + 8, 1, 44);
        // at + 17 is the visual-type byte of the child's header chunk, 8 + 9 bytes past the
        // child's head.
        EXPECT_EQ(b[at + 17], 0) << j;  // each child is one visual
        at += 8 + childSizes[j];
    }
    EXPECT_EQ(at, b.size());
}

TEST(OgfWriter, RefusesAModelWithoutMeshes) {
    const std::string path = scratchDir() + "/out.ogf";
    std::string error;
    EXPECT_FALSE(callWriter(writeOgf, path, makeModel({}, {makeMaterial("t")}), error));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(error.find("no meshes"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

// What we write, the OGF reader reads back as it was: meshes, materials (a single
// visual keeps only its own), vertices, normals, indices and bounds, bit for bit.
void expectRoundTrip(const Model& model) {
    const std::string path = scratchDir() + "/round.ogf";
    std::string error;
    ASSERT_TRUE(callWriter(writeOgf, path, model, error)) << error;
    const LoadResult read = loadModel(path);
    ASSERT_TRUE(read.model) << read.error;
    const Model& back = *read.model;
    // A single visual writes only the material its mesh uses, so the reader sees one material and
    // renumbers the mesh to material 0.
    const bool single = model.meshes.size() == 1;
    ASSERT_EQ(back.meshes.size(), model.meshes.size());
    ASSERT_EQ(back.materials.size(), single ? 1u : model.materials.size());
    for (std::size_t i = 0; i < back.materials.size(); ++i) {
        const Material& expected = model.materials[single ? model.meshes[0].materialIndex : i];
        EXPECT_EQ(back.materials[i].textureName, expected.textureName);
        EXPECT_EQ(back.materials[i].shaderName, expected.shaderName);
    }
    for (std::size_t j = 0; j < model.meshes.size(); ++j) {
        const Mesh& a = model.meshes[j];
        const Mesh& r = back.meshes[j];
        EXPECT_EQ(r.materialIndex, single ? 0 : a.materialIndex);
        ASSERT_EQ(r.vertices.size(), a.vertices.size());
        for (std::size_t k = 0; k < a.vertices.size(); ++k) {
            EXPECT_TRUE(sameVertex(r.vertices[k], a.vertices[k])) << j << "/" << k;
            // memcmp compares bits, so a -0.0 that comes back as 0.0 fails.
            EXPECT_EQ(std::memcmp(&r.normals[k], &a.normals[k], sizeof(Normal)), 0) << j << "/" << k;
        }
        EXPECT_EQ(r.indices, a.indices);
        EXPECT_EQ(std::memcmp(&r.boxMin, &a.boxMin, sizeof(Vec3)), 0);
        EXPECT_EQ(std::memcmp(&r.boxMax, &a.boxMax, sizeof(Vec3)), 0);
        EXPECT_EQ(r.sphereRadius, a.sphereRadius);
    }
}

// Materials used in table order, so that the reader numbers them the same way.
TEST(OgfWriter, RoundTripsModelsBuiltInCode) {
    const auto boxed = [](Mesh mesh, Vec3 lo, Vec3 hi, float radius) {
        mesh.boxMin = lo;
        mesh.boxMax = hi;
        mesh.sphereCenter = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        mesh.sphereRadius = radius;
        return mesh;
    };
    // Negative zeros, a tiny and a huge coordinate, reversed and repeated indices and non-round
    // normal components, all of which must survive bit for bit.
    Mesh odd = makeMesh({{-0.0f, 1e-7f, -3.5f, 2.5f, -1}, {1e30f, -2, 0, 0.125f, 0.5f}, {5, 6, 7, 1, 1}},
                        {2, 1, 0, 0, 1, 2}, 1, {{0.6f, -0.8f, 0}, {-0.0f, 0, -1}, {1, 0, 0}});
    // A single mesh using material 1 of two: only the "x"/"y" material comes back.
    expectRoundTrip(
        makeModel({boxed(odd, {-1, 1, -1}, {1, -2, 1}, 3)}, {makeMaterial("solo"), makeMaterial("x", "y")}));
    // The third mesh has an all-zero box and radius.
    expectRoundTrip(
        makeModel({boxed(makeMesh(rampVertices(5), {0, 1, 2, 3, 4, 0}, 0), {0, 0, 0}, {4, 8, 12}, 9),
                   boxed(odd, {-1, 1, -1}, {1, -2, 1}, 3), boxed(makeMesh(rampVertices(3), {2, 1, 0}, 0), {}, {}, 0)},
                  {makeMaterial("wood\\a", "models\\model"), makeMaterial("wood\\a", "models\\model_aref")}));
}

// Real files, skinned ones among them: their static geometry survives the round trip.
TEST(OgfWriter, RoundTripsRealFiles) {
    for (const char* file :
         {LUMENO_SOURCE_DIR "/samples/crate.ogf", LUMENO_SAMPLES_DIR "/xray/test_fmt_ogf_gl.ogf",
          LUMENO_SAMPLES_DIR "/xray/test_fmt_ogf_pm_act.ogf", LUMENO_SAMPLES_DIR "/xray/test_fmt_ogf_v3.ogf"}) {
        SCOPED_TRACE(file);
        // Each missing sample is skipped on its own instead of failing the test.
        if (!std::filesystem::exists(file)) continue;
        const LoadResult loaded = loadModel(file);
        ASSERT_TRUE(loaded.model) << loaded.error;
        expectRoundTrip(*loaded.model);
    }
    SKIP_WITHOUT_SAMPLES();  // only the bundled crate was there
}

}  // namespace
