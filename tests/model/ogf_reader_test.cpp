/*
 * Tests the OGF reader and format detection by building files in memory with ChunkWriter, either
 * by hand or through the ogf fixture helpers, and loading them with loadModelFromMemory. Most
 * tests write a top-level header chunk first, then texture, vertex and index chunks, sometimes
 * nested in a children chunk, and check the resulting Model: type, meshes, materials, bounds,
 * centre and totals. Y is expected negated throughout, for positions, normals and bounds alike.
 * Tests that loop over variants or codes use SCOPED_TRACE so that a failure names its case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chunk_writer.h"
#include "model.h"
#include "ogf_fixtures.h"

namespace {

using ogf::FixtureVertex;
using ogf::RecordLayout;

// Loads a built file. On failure the error goes out through a non-fatal EXPECT and an empty Model
// comes back, so the caller's size checks fail instead of dereferencing an empty optional.
Model load(const ChunkWriter& w) {
    LoadResult r = loadModelFromMemory(w.bytes());
    EXPECT_TRUE(r.model) << r.error;
    return r.model ? std::move(*r.model) : Model{};
}

// Uses exact equality because every expected value in these tests is a small integer, half,
// quarter or eighth, all exactly representable as floats.
void expectVec(Vec3 v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// A one-mesh OGF: header, texture, vertices (format 0x112), indices.
ChunkWriter oneMeshOgf() {
    ChunkWriter w;
    // Header chunk 1 holds a byte 4, a zero byte, a zero u16 and ten floats: 1 + 1 + 2 + 40 = 44
    // bytes, the header size that detection maps to ogf4. The box runs from (-1,-1,-1) to (1,2,1),
    // so with y negated the test expects boxMin.y = 1 and boxMax.y = -2.
    w.begin(1).u8(4).u8(0).u16(0).floats({-1, -1, -1, 1, 2, 1, 0, 0, 0, 3}).end();
    w.begin(2).cstr("tex\\a").cstr("models\\model").end();
    // Vertex chunk 3 holds format code 0x112 and a count of 3, followed by one 32-byte record of
    // eight floats per vertex.
    w.begin(3).u32(0x112).u32(3);
    // Each record holds position (i,1,2), normal (0,1,0) and texture coordinates (0.5,0.25), at
    // the 0/12/24 offsets this format uses elsewhere. Vertex 2 therefore reads back as x = 2, y =
    // -1.
    for (int i = 0; i < 3; ++i) w.floats({float(i), 1, 2, 0, 1, 0, 0.5f, 0.25f});
    w.end();
    // Index chunk 4 holds a u32 count of 3, then three u16 indices forming one triangle.
    w.begin(4).u32(3).u16(0).u16(1).u16(2).end();
    return w;
}

// Calls loadModelFromMemory directly so that the fatal ASSERT stops the test if loading fails. The
// expected centre y of -0.5 is the midpoint of the negated box, (1 + -2) / 2.
TEST(OgfReader, OneMeshTakesBoundsAndNegatesY) {
    const LoadResult r = loadModelFromMemory(oneMeshOgf().bytes());
    ASSERT_TRUE(r.model) << r.error;
    const Model& m = *r.model;
    EXPECT_EQ(m.type, modeltype::ogf4);
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].vertices[2].x, 2.0f);
    EXPECT_EQ(m.meshes[0].vertices[2].y, -1.0f);
    EXPECT_EQ(m.meshes[0].normals[0].y, -1.0f);
    EXPECT_EQ(m.meshes[0].boxMin.y, 1.0f);
    EXPECT_EQ(m.meshes[0].boxMax.y, -2.0f);
    EXPECT_EQ(m.center.y, -0.5f);
    EXPECT_EQ(m.vertexTotal, 3u);
    EXPECT_EQ(m.indexTotal, 3u);
}

// The texture chunk's two strings become the material's texture name and shader name, in that
// order.
TEST(OgfReader, HeaderGivesBoundsAndModelCentre) {
    const Model m = load(ogf::oneMeshV4());
    ASSERT_EQ(m.meshes.size(), 1u);
    const Mesh& mesh = m.meshes[0];
    expectVec(mesh.boxMin, -1, 1, -1);
    expectVec(mesh.boxMax, 1, -2, 1);
    expectVec(mesh.sphereCenter, 0, -0.5f, 0);
    EXPECT_EQ(mesh.sphereRadius, 3.0f);
    expectVec(m.center, 0, -0.5f, 0);
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].textureName, "tex\\a");
    EXPECT_EQ(m.materials[0].shaderName, "models\\model");
    EXPECT_EQ(m.materials[0].texture, 0u);
    EXPECT_EQ(mesh.indices, (std::vector<Index>{0, 1, 2, 0, 2, 3}));
}

// Every vertex format of both variants: the reader must take each field from its own
// offset in the record (the fixture fills everything else with garbage).
TEST(OgfReader, VertexFormatsTakeFieldsFromTheirOffsets) {
    // Each layout gives a format code, the record size in bytes and three field offsets. One code
    // can mean different records in each variant: code 1 is 60 bytes under ogf4 but 36 under ogf3,
    // and codes 3 and 4 appear only under ogf4.
    struct Case {
        ModelType type;
        RecordLayout layout;
    };
    const Case cases[] = {
        {modeltype::ogf4, {0x112, 32, 0, 12, 24}},      {modeltype::ogf3, {0x112, 32, 0, 12, 24}},
        {modeltype::ogf4, {1, 60, 0, 12, 48}},          {modeltype::ogf4, {0x12071980, 60, 0, 12, 48}},
        {modeltype::ogf3, {1, 36, 0, 12, 24}},          {modeltype::ogf3, {0x12071980, 36, 0, 12, 24}},
        {modeltype::ogf4, {2, 64, 4, 16, 56}},          {modeltype::ogf3, {2, 64, 4, 16, 56}},
        {modeltype::ogf4, {0x240E3300, 64, 4, 16, 56}}, {modeltype::ogf3, {0x240E3300, 64, 4, 16, 56}},
        {modeltype::ogf4, {3, 70, 6, 18, 62}},          {modeltype::ogf4, {4, 76, 8, 20, 68}},
    };
    // The nonzero py and ny of the first vertex show whether y is negated. The second vertex is
    // read only if the record size is honoured.
    const FixtureVertex vertices[2] = {{1.5f, 2.5f, -3.5f, 0.25f, -0.5f, 0.75f, 0.125f, 0.875f},
                                       {-4, 0, 6, 0, 0, -1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type << " format 0x" << c.layout.code);
        const bool v4 = c.type == modeltype::ogf4;
        // Chunk ids differ between variants, so the vertex and index chunks go under the id table
        // of the case's own variant.
        const ogf::Ids ids = v4 ? ogf::v4Ids : ogf::v3Ids;
        ChunkWriter w;
        // ogf4 files get the 44-byte header and ogf3 files the 4-byte one, the two header sizes
        // the detection table accepts.
        if (v4)
            ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
        else
            ogf::header4(w);
        ogf::texture(w, "t", "s");
        ogf::vertices(w, ids.vertices, c.layout, vertices);
        // Indices {0,1,1} point only at the two vertices written.
        ogf::indices(w, ids.indices, {0, 1, 1});
        const Model m = load(w);
        EXPECT_EQ(m.type, c.type);
        ASSERT_EQ(m.meshes.size(), 1u);
        const Mesh& mesh = m.meshes[0];
        ASSERT_EQ(mesh.vertices.size(), 2u);
        ASSERT_EQ(mesh.normals.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const FixtureVertex& f = vertices[i];
            const Vertex& v = mesh.vertices[i];
            EXPECT_EQ(v.x, f.px);
            EXPECT_EQ(v.y, -f.py);
            EXPECT_EQ(v.z, f.pz);
            EXPECT_EQ(v.u, f.u);
            EXPECT_EQ(v.v, f.v);
            expectVec(mesh.normals[i], f.nx, -f.ny, f.nz);
        }
    }
}

// A format the variant does not know keeps the count but leaves the vertices zeroed.
TEST(OgfReader, UnknownVertexFormatLeavesZeroedVertices) {
    struct Case {
        ModelType type;
        std::uint32_t code;
    };
    // ogf3 does not know codes 3 and 4, which ogf4 reads in the previous test. ogf4 does not know
    // 0x999 or 0.
    const Case cases[] = {{modeltype::ogf3, 3}, {modeltype::ogf3, 4}, {modeltype::ogf4, 0x999}, {modeltype::ogf4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type << " format 0x" << c.code);
        const bool v4 = c.type == modeltype::ogf4;
        ChunkWriter w;
        if (v4)
            ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
        else
            ogf::header4(w);
        ogf::texture(w, "t", "s");
        // 3 and 7 are the vertex chunk ids of ogf4 and ogf3. No index chunk is written, yet the
        // file still loads with the quad's four vertex slots.
        ogf::vertices(w, v4 ? 3 : 7, {c.code, 32, 0, 12, 24}, ogf::quad);
        const Model m = load(w);
        ASSERT_EQ(m.meshes.size(), 1u);
        ASSERT_EQ(m.meshes[0].vertices.size(), 4u);
        ASSERT_EQ(m.meshes[0].normals.size(), 4u);
        // Every vertex must equal a default-constructed Vertex, so nothing may be taken from the
        // records.
        for (const Vertex& v : m.meshes[0].vertices) EXPECT_TRUE(sameVertex(v, Vertex{}));
        for (const Normal& n : m.meshes[0].normals) expectVec(n, 0, 0, 0);
    }
}

// Chunks that belong to the other variant (or to nobody) are passed over by their
// size; a reader that took them would choke on the bogus vertex chunk inside.
TEST(OgfReader, ChunksOutsideTheVariantTableAreSkipped) {
    struct Case {
        ModelType type;
        std::uint32_t id;
    };
    // 3, 4 and 9 are ogf4's vertex, index and children ids, and 7 is ogf3's vertex id. These cases
    // check that one variant's chunk ids mean nothing to the other; 99 belongs to neither.
    const Case cases[] = {{modeltype::ogf4, 5},  {modeltype::ogf4, 7},  {modeltype::ogf4, 8}, {modeltype::ogf4, 17},
                          {modeltype::ogf4, 99}, {modeltype::ogf3, 3},  {modeltype::ogf3, 4}, {modeltype::ogf3, 5},
                          {modeltype::ogf3, 9},  {modeltype::ogf3, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type << " chunk " << std::dec << c.id);
        const bool v4 = c.type == modeltype::ogf4;
        const ogf::Ids ids = v4 ? ogf::v4Ids : ogf::v3Ids;
        ChunkWriter w;
        if (v4)
            ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
        else
            ogf::header4(w);
        ogf::texture(w, "t", "s");
        ogf::vertices(w, ids.vertices, ogf::plainLayout, ogf::quad);
        ogf::indices(w, ids.indices, {0, 1, 2});
        // The stray chunk claims format 0x112 and 1000 vertices but holds only four more bytes,
        // far short of 1000 records. The unchanged counts of four vertices and three indices show
        // it was skipped.
        w.begin(c.id).u32(0x112).u32(1000).u32(0).end();
        const Model m = load(w);
        ASSERT_EQ(m.meshes.size(), 1u);
        EXPECT_EQ(m.meshes[0].vertices.size(), 4u);
        EXPECT_EQ(m.meshes[0].indices.size(), 3u);
    }
}

// Two materials serve three meshes, with the third reusing material 0. Totals add up over the
// children: 3 + 4 + 3 = 10 vertices.
TEST(OgfReader, ChildrenBecomeMeshesInOrderAndShareMaterials) {
    const Model m = load(ogf::childrenV4());
    EXPECT_EQ(m.type, modeltype::ogf4);
    // The top-level header sets the centre but opens no mesh.
    expectVec(m.center, 0, -2, 1);
    ASSERT_EQ(m.meshes.size(), 3u);
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].textureName, "tex\\a");
    EXPECT_EQ(m.materials[1].textureName, "tex\\b");
    const std::uint32_t materials[3] = {0, 1, 0};
    const std::size_t vertexCounts[3] = {3, 4, 3};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m.meshes[k].materialIndex, materials[k]) << k;
        EXPECT_EQ(m.meshes[k].vertices.size(), vertexCounts[k]) << k;
        expectVec(m.meshes[k].boxMax, 1, -1, 1);
    }
    EXPECT_EQ(m.vertexTotal, 10u);
    EXPECT_EQ(m.indexTotal, 9u);
}

// The child counter runs on across children chunks: a second chunk continues at 1,
// and a head that does not carry the next number is an ordinary top-level chunk.
TEST(OgfReader, ChildCounterIsNeverReset) {
    // Each pair is the child id inside the second children chunk and the expected mesh count. Id 1
    // continues the count and adds a mesh. Id 0 misses the expected next number 1, so it is no
    // child and only the first mesh remains.
    const std::pair<std::uint32_t, std::size_t> cases[] = {{1, 2}, {0, 1}};
    for (const auto& [secondId, meshes] : cases) {
        ChunkWriter w;
        ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
        for (const std::uint32_t id : {0u, secondId}) {
            // Opens children chunk 9 with one child chunk inside; the two end() calls close them
            // innermost first.
            w.begin(9).begin(id);
            ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
            ogf::texture(w, "t", "s");
            w.end().end();
        }
        EXPECT_EQ(load(w).meshes.size(), meshes) << "second child id " << secondId;
    }
}

// Children are read only inside their children chunk: a top-level chunk after it whose id
// happens to be the next child number (bone names after 13 children, a box chunk after
// 6 children of a 4-byte-header file) is still a top-level chunk.
TEST(OgfReader, ChunkAfterTheChildrenIsNoChildWhateverItsId) {
    struct Case {
        const char* name;
        bool v4;
        std::uint32_t children;
    };
    // Child ids run from 0 to n - 1, so the next number is n. For ogf4, 13 matches the bone-names
    // chunk written below; for ogf3, 6 matches the chunk that ogf::box writes.
    for (const Case& c : {Case{"bone names after 13 children", true, 13}, Case{"box after 6 children", false, 6}}) {
        SCOPED_TRACE(c.name);
        const ogf::Ids ids = c.v4 ? ogf::v4Ids : ogf::v3Ids;
        ChunkWriter w;
        c.v4 ? ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1) : ogf::header4(w);
        w.begin(ids.children);
        for (std::uint32_t child = 0; child < c.children; ++child) {
            w.begin(child);
            c.v4 ? ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1) : ogf::header4(w);
            ogf::texture(w, "t", "s");
            ogf::vertices(w, ids.vertices, ogf::plainLayout, ogf::quad);
            ogf::indices(w, ids.indices, {0, 1, 2});
            w.end();
        }
        w.end();
        if (c.v4)
            w.begin(13).u32(1).cstr("root").cstr("").zeros(60).end();
        else
            ogf::box(w, {2, 0, 0}, {4, 2, 0});
        // Box corners (2,0,0) and (4,2,0) have the midpoint (3,1,0), which becomes (3,-1,0) with y
        // negated.
        const Model m = load(w);
        ASSERT_EQ(m.meshes.size(), c.children);
        if (!c.v4) expectVec(m.meshes.back().sphereCenter, 3, -1, 0);  // the box of the current mesh
    }
}

TEST(OgfReader, BoxChunksOfFourByteHeaderFiles) {
    const Model m = load(ogf::childrenV3());
    EXPECT_EQ(m.type, modeltype::ogf3);
    ASSERT_EQ(m.meshes.size(), 3u);
    // Same texture with another shader is another material; the third child shares
    // the first child's.
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.meshes[1].materialIndex, 1u);
    EXPECT_EQ(m.meshes[2].materialIndex, 0u);
    const Mesh& first = m.meshes[0];
    expectVec(first.boxMin, -1, 1, 0);
    expectVec(first.boxMax, 1, -2, 0);
    expectVec(first.sphereCenter, 0, -0.5f, 0);
    // The radius is half the box diagonal: extents of 2 in x and 3 in y give 0.5 * sqrt(4 + 9).
    EXPECT_FLOAT_EQ(first.sphereRadius, 0.5f * std::sqrt(4.0f + 9.0f));
    EXPECT_EQ(first.indices, (std::vector<Index>{0, 1, 2, 2, 3, 0}));
    // The first box centre has x = 0, so the second box sets the model centre; the
    // third no longer does.
    expectVec(m.center, 2, -0.5f, 0.5f);
}

// The index list is cut to the first sliding window's triangles, and indexTotal counts the list
// after the cut, 6.
TEST(OgfReader, FirstSlidingWindowKeepsItsTriangles) {
    Model m = load(ogf::slidingWindowV4());
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].indices, (std::vector<Index>{0, 2, 3, 1, 2, 3}));
    EXPECT_EQ(m.indexTotal, 6u);

    // No windows at all leaves the index list as it was.
    ChunkWriter w;
    ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
    ogf::texture(w, "t", "s");
    ogf::vertices(w, 3, ogf::plainLayout, ogf::quad);
    // Index chunk id 4 with two triangles, then an empty windows chunk.
    ogf::indices(w, 4, {0, 1, 2, 0, 2, 3});
    ogf::windows(w, {});
    // Reassigns m so that the second file is checked against the same variable.
    m = load(w);
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].indices.size(), 6u);
}

// Empty vertex and index chunks give an empty mesh, not an error.
TEST(OgfReader, EmptyGeometryChunks) {
    ChunkWriter w;
    ogf::header44(w, {0, 0, 0}, {1, 1, 1}, 1);
    ogf::texture(w, "t", "s");
    ogf::vertices(w, 3, ogf::plainLayout, {});
    ogf::indices(w, 4, {});
    const Model m = load(w);
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_TRUE(m.meshes[0].vertices.empty());
    EXPECT_TRUE(m.meshes[0].indices.empty());
}

// The first eight bytes choose the reader.
TEST(LoadModel, DetectionTable) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool loads;
        ModelType type;
        const char* errorPart;
    };
    // Builds an 8-byte input from two u32 words: the first chunk id and its declared size.
    const auto words = [](std::uint32_t w0, std::uint32_t w1) { return ChunkWriter().u32(w0).u32(w1).bytes(); };
    ChunkWriter v3;
    ogf::header4(v3);
    // A first word of 1 followed by a size of 44 or 4 picks ogf4 or ogf3, and any other size loads
    // as modeltype::none, even with data after it. Other first words and inputs under eight bytes
    // fail, with errors naming the word or the byte count.
    const Case cases[] = {
        {"44-byte header", ogf::oneMeshV4().bytes(), true, modeltype::ogf4, ""},
        {"4-byte header", v3.bytes(), true, modeltype::ogf3, ""},
        {"header of another size", words(1, 7), true, modeltype::none, ""},
        {"header of another size with data", ChunkWriter().u32(1).u32(2).u16(0).zeros(100).bytes(), true,
         modeltype::none, ""},
        {"unknown first word", words(0x12345678, 44), false, 0, "first word 0x12345678"},
        {"3DS without a 3DS reader", words(0x00124D4D, 0), false, 0, "first word"},
        {"empty", {}, false, 0, "only 0 bytes"},
        {"seven bytes", {1, 0, 0, 0, 44, 0, 0}, false, 0, "only 7 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadModelFromMemory(c.bytes);
        ASSERT_EQ(r.model.has_value(), c.loads) << r.error;
        if (c.loads) {
            EXPECT_EQ(r.model->type, c.type);
            EXPECT_TRUE(r.error.empty());
        } else {
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        }
    }
    // A modeltype::none load carries no meshes and no materials.
    const LoadResult empty = loadModelFromMemory(words(1, 7));
    ASSERT_TRUE(empty.model);
    EXPECT_TRUE(empty.model->meshes.empty());
    EXPECT_TRUE(empty.model->materials.empty());
}

}  // namespace
