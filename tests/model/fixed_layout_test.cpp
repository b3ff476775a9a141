// Orion meshes, ds2md mesh lists and DDS images on a quad.
#include <gtest/gtest.h>

#include <filesystem>

#include "chunk_writer.h"
#include "model.h"
#include "reader_fixtures.h"
#include "readers.h"

namespace {

// Records the error on failure but returns an empty Model, so the test's later size ASSERTs end
// it.
Model load(const std::vector<std::uint8_t>& bytes) {
    LoadResult r = loadModelFromMemory(bytes);
    EXPECT_TRUE(r.model) << r.error;
    return r.model ? std::move(*r.model) : Model{};
}

// The reason only has to contain the given text; the full reason is printed when it does not.
void expectFailure(const std::vector<std::uint8_t>& bytes, const char* reason) {
    const LoadResult r = loadModelFromMemory(bytes);
    EXPECT_FALSE(r.model);
    EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
}

TEST(Orion, ScalesNegatesReversesAndNamesTheTexture) {
    // Both type values must load alike, and the model keeps whichever type the file has.
    for (std::uint32_t type : {0x101u, 0x102u}) {
        fixtures::OrionContent content;
        content.type = type;
        const Model m = load(fixtures::orion(content).bytes);
        EXPECT_EQ(m.type, type);
        ASSERT_EQ(m.meshes.size(), 1u);
        const Mesh& mesh = m.meshes[0];
        ASSERT_EQ(mesh.vertices.size(), 3u);
        EXPECT_EQ(mesh.vertices[1].x, 1.0f);
        EXPECT_EQ(mesh.vertices[2].y, -2.0f);
        EXPECT_EQ(mesh.vertices[2].v, 1.0f);
        EXPECT_EQ(mesh.normals[0].y, -1.0f);
        // The one triangle's corners come back in the order 2, 1, 0.
        EXPECT_EQ(mesh.indices, (std::vector<Index>{2, 1, 0}));
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_EQ(m.materials[0].textureName, "a\\b");  // only the first ".dds" counts
        EXPECT_EQ(m.materials[0].shaderName, "default");
    }
}

TEST(Orion, TextureNameFromTheTail) {
    const struct {
        std::string tail, name;
    } cases[] = {
        {"a\\b.dds", "a\\b"},                                 // no zero byte before it in the tail
        {std::string("x\0p.ddsq\0", 9), "p."},                 // the whole string around ".dds", less four
        {std::string("\0\0.dds\0", 7), ""},                    // nothing before the extension
        {std::string("no texture\0here.tga", 19), ""},        // no ".dds" at all
        {"", ""},
    };
    // Only the tail changes between cases, and the single material's texture name is checked.
    // PrintToString shows embedded zero bytes in the failure message. For "x\0p.ddsq\0", the
    // string between the zeros is "p.ddsq", and dropping four characters leaves "p.".
    for (const auto& c : cases) {
        fixtures::OrionContent content;
        content.tail = c.tail;
        const Model m = load(fixtures::orion(content).bytes);
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_EQ(m.materials[0].textureName, c.name) << testing::PrintToString(c.tail);
    }
}

TEST(Orion, OversizedCountsFail) {
    // A vertex count of 1 << 28 and a face count of 0xFFFFFFFF must both be refused before any
    // allocation. A triangle naming vertex 3 when there are three vertices must also fail.
    expectFailure(fixtures::orion().patchU32("vertices", 1u << 28).bytes, "vertex count");
    expectFailure(fixtures::orion().patchU32("faces", 0xFFFFFFFF).bytes, "vertex and face byte count");
    fixtures::OrionContent content;
    content.triangles = {{0, 1, 3}};
    expectFailure(fixtures::orion(content).bytes, "not below the vertex count");
}

// The fixture has two records, each with its own shader and texture, so there are two meshes and
// two materials, and mesh 1 uses material 1.
TEST(Ds2md, RecordsFoundByTheMarker) {
    const Model m = load(fixtures::ds2mdFixture());
    EXPECT_EQ(m.type, modeltype::ds2md);
    ASSERT_EQ(m.meshes.size(), 2u);
    const Mesh& mesh = m.meshes[0];
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
    EXPECT_EQ(mesh.vertices[2].y, -2.0f);
    EXPECT_EQ(mesh.vertices[2].v, 1.0f);
    EXPECT_EQ(mesh.normals[0].y, -1.0f);
    EXPECT_EQ(mesh.indices, (std::vector<Index>{0, 1, 2}));
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].shaderName, "def");
    EXPECT_EQ(m.materials[0].textureName, "wall");
    EXPECT_EQ(m.meshes[1].materialIndex, 1u);
    EXPECT_EQ(m.materials[1].shaderName, "glass");
    EXPECT_EQ(m.materials[1].textureName, "pane");
}

TEST(Ds2md, MeshCountEndsTheListOrTheMarkerRunsOut) {
    const struct {
        std::uint8_t count;
        std::size_t meshes;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}};
    for (const auto& c : cases) {
        fixtures::Ds2mdContent content;
        content.meshCount = c.count;
        EXPECT_EQ(load(fixtures::ds2md(content).bytes).meshes.size(), c.meshes) << int{c.count};
    }
    // With a count of one the second record is never looked for, even when it is broken.
    fixtures::Ds2mdContent content;
    content.meshCount = 1;
    // Record 1's index count is made absurd. With a count of one it must never be read, and the
    // load still succeeds.
    EXPECT_EQ(load(fixtures::ds2md(content).patchU32("record1.indices", 0xFFFFFFF0).bytes).meshes.size(), 1u);
}

TEST(Ds2md, TextureNameFromThePath) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"c:\\x\\wall.dds", "wall"}, {"wall.dds", "wall"}, {"dir\\wall", "wall"},
        {"a.b\\wall", "wall"},       {"x.y.dds", "x.y"},   {"dir\\", ""},
    };
    for (const auto& c : cases) {
        fixtures::Ds2mdContent content;
        content.records[0].texturePath = c.path;
        const Model m = load(fixtures::ds2md(content).bytes);
        ASSERT_FALSE(m.materials.empty());
        EXPECT_EQ(m.materials[0].textureName, c.name) << c.path;
    }
}

TEST(Ds2md, MarkerWithoutThreeZeroBytesAfterTheRecordEndsTheList) {
    // "note" straight after the first record: the search may not step back into it.
    fixtures::Ds2mdContent content;
    // The count asks for two meshes but only one record exists. The appended bytes hold the marker
    // without what must follow it, so the list must end at one mesh.
    content.records.resize(1);
    content.meshCount = 2;
    std::vector<std::uint8_t> bytes = fixtures::ds2md(content).bytes;
    for (char c : std::string("\x01note")) bytes.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(load(bytes).meshes.size(), 1u);
}

TEST(Ds2md, OversizedCountsFail) {
    // Record 0's index count of 0x40000000 and record 1's 16-bit vertex count of 0xFFFF must each
    // fail, with a reason naming that count.
    expectFailure(fixtures::ds2md().patchU32("record0.indices", 0x40000000).bytes, "index count");
    expectFailure(fixtures::ds2md().patchU16("record1.vertices", 0xFFFF).bytes, "vertex count");
}

TEST(DdsQuad, AspectRatioDecidesTheShorterSide) {
    const struct {
        std::uint32_t width, height;
        float x, y;  // of vertex 0, after the y negation
    } cases[] = {{256, 128, -1.0f, 0.5f}, {128, 256, -0.5f, 1.0f}, {64, 64, -1.0f, 1.0f}, {0, 0, -1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Model m = load(fixtures::ddsHeader(c.width, c.height));
        EXPECT_EQ(m.type, modeltype::dds);
        ASSERT_EQ(m.meshes.size(), 1u);
        const Mesh& mesh = m.meshes[0];
        ASSERT_EQ(mesh.vertices.size(), 4u);
        EXPECT_EQ(mesh.vertices[0].x, c.x);
        EXPECT_EQ(mesh.vertices[0].y, c.y);
        EXPECT_EQ(mesh.vertices[2].x, -c.x);
        EXPECT_EQ(mesh.vertices[2].y, -c.y);
        EXPECT_EQ(mesh.vertices[0].v, 1.0f);
        EXPECT_EQ(mesh.vertices[2].u, 1.0f);
        EXPECT_EQ(mesh.indices, (std::vector<Index>{0, 3, 1, 1, 3, 2}));
        for (const Normal& n : mesh.normals) EXPECT_EQ(n.z, -1.0f);
        EXPECT_EQ(m.materials.at(0).shaderName, "default");
    }
}

TEST(DdsQuad, TextureNamedAfterTheModelFile) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"foo\\img.dds", "foo\\img"}, {"c:\\a.dds", "c:\\a"}, {"abcd", ""}, {"ab", "ab"}, {"", ""}};
    for (const auto& c : cases) {
        Model m;
        readDdsQuad(fixtures::ddsFixture(), c.file, m);
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_EQ(m.materials[0].textureName, c.name) << c.file;
    }
    // loadModel hands the reader the name it was given.
    const std::string path = (std::filesystem::path(testing::TempDir()) / "quad.dds").string();
    ChunkWriter w;
    w.append(fixtures::ddsFixture()).save(path);
    const LoadResult r = loadModel(path);
    ASSERT_TRUE(r.model) << r.error;
    EXPECT_EQ(r.model->materials.at(0).textureName, path.substr(0, path.size() - 4));
    std::filesystem::remove(path);
}

TEST(DdsQuad, HeaderWithoutTheSizesFails) {
    const std::vector<std::uint8_t> header = fixtures::ddsFixture();
    // Only the first 16 bytes of the header are kept, which must fail with a reason that mentions
    // the width.
    expectFailure({header.begin(), header.begin() + 16}, "width");
}

}  // namespace
