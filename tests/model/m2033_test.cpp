/*
 * Checks the m2033 reader on files built with fixtures::m2033 or written chunk by chunk with
 * ChunkWriter, whose begin(id) and end() calls nest. The files are loaded with
 * loadModelFromMemory. The tests cover how the two forms (mesh list first, or a header chunk)
 * agree, how children share materials, how the chunk walk passes over a 64-byte head and over
 * geometry that comes before any texture, and the reasons broken files give.
 */
#include <gtest/gtest.h>

#include "chunk_writer.h"
#include "model.h"
#include "reader_fixtures.h"

namespace {

using fixtures::M2033MeshContent;
using fixtures::M2033Content;

TEST(M2033, BothFormsGiveTheSameMeshes) {
    for (bool header : {false, true}) {
        SCOPED_TRACE(header ? "with header chunk" : "mesh list first");
        M2033Content content;
        content.header = header;
        // Mesh 1's third vertex is given distinct values, so the axis and texture-coordinate
        // handling can be read off it.
        content.meshes[1].vertices[2] = {0, 4, 2, 0.5f, 0.75f};
        const LoadResult r = loadModelFromMemory(fixtures::m2033(content).bytes);
        ASSERT_TRUE(r.model) << r.error;
        const Model& m = *r.model;
        EXPECT_EQ(m.type, header ? modeltype::m2033Header : modeltype::m2033Plain);
        ASSERT_EQ(m.meshes.size(), 2u);
        const Mesh& mesh = m.meshes[1];
        ASSERT_EQ(mesh.vertices.size(), 3u);
        // The file's y of 4 comes back as -4, while z and the texture coordinates are unchanged.
        EXPECT_EQ(mesh.vertices[2].y, -4.0f);
        EXPECT_EQ(mesh.vertices[2].z, 2.0f);
        EXPECT_EQ(mesh.vertices[2].u, 0.5f);
        EXPECT_EQ(mesh.vertices[2].v, 0.75f);
        EXPECT_EQ(mesh.indices, (std::vector<Index>{0, 1, 2}));
        EXPECT_EQ(mesh.sphereRadius, 0.0f);
        // Normals come from the triangle, not from the file's (0, 0, 1).
        ASSERT_EQ(mesh.normals.size(), 3u);
        const auto at = [&](int i) { return Vec3{mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z}; };
        // The expected normal takes the corners in reverse order, 2, 1, 0. The check that z is not
        // 1 shows the file's stored normal is not what was used.
        const Vec3 n = faceNormal(at(2), at(1), at(0));
        EXPECT_EQ(mesh.normals[0].y, n.y);
        EXPECT_EQ(mesh.normals[0].z, n.z);
        EXPECT_NE(n.z, 1.0f);
        // Two children with the same texture and shader share one material.
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_EQ(m.meshes[0].materialIndex, 0u);
        EXPECT_EQ(mesh.materialIndex, 0u);
        EXPECT_EQ(m.materials[0].textureName, "tex\\a");
    }
}

TEST(M2033, DistinctNamesGiveDistinctMaterials) {
    M2033Content content;
    // Meshes 0 and 2 use the default names and mesh 1 uses other ones, so there are two materials
    // and mesh 2 reuses material 0.
    content.meshes = {M2033MeshContent{}, M2033MeshContent{"tex\\a", "models\\model"}, M2033MeshContent{}};
    const LoadResult r = loadModelFromMemory(fixtures::m2033(content).bytes);
    ASSERT_TRUE(r.model) << r.error;
    ASSERT_EQ(r.model->materials.size(), 2u);
    EXPECT_EQ(r.model->meshes[1].materialIndex, 1u);
    EXPECT_EQ(r.model->meshes[2].materialIndex, 0u);
}

// After a child, a head of size 64 is taken for a header chunk with a mesh-list head,
// and the walk goes on 88 bytes past the end of the child.
TEST(M2033, HeadOfSize64BetweenChildrenIsPassedOver) {
    // Writes one child: sub-chunk 2 with two strings, sub-chunk 3 with a count of three and three
    // 32-byte vertex records of zeros, and sub-chunk 4 with three 16-bit indices.
    const auto child = [](ChunkWriter& w, std::uint32_t id) {
        w.begin(id);
        w.begin(2).cstr("t").cstr("s").end();
        w.begin(3).u32(0).u32(3).zeros(3 * 32).end();
        w.begin(4).u32(3).u16(0).u16(1).u16(2).end();
        w.end();
    };
    ChunkWriter w;
    w.u32(9).u32(0);
    child(w, 0);
    // Between the two children sits a chunk of 64 zero bytes followed by 16 more zeros. These fill
    // the 88 bytes the walk skips, so child 1 starts exactly where the walk resumes and both
    // children become meshes.
    w.begin(1).zeros(64).end().zeros(16);
    child(w, 1);
    const LoadResult r = loadModelFromMemory(w.bytes());
    ASSERT_TRUE(r.model) << r.error;
    EXPECT_EQ(r.model->meshes.size(), 2u);
}

TEST(M2033, GeometryBeforeTheFirstTextureIsPassedOver) {
    ChunkWriter w;
    w.u32(9).u32(0);
    // This child has vertices and indices but no sub-chunk 2, so there is no texture. The load
    // must succeed with no mesh and no material.
    w.begin(0);
    w.begin(3).u32(0).u32(1).zeros(32).end();
    w.begin(4).u32(3).u16(0).u16(0).u16(0).end();
    w.end();
    const LoadResult r = loadModelFromMemory(w.bytes());
    ASSERT_TRUE(r.model) << r.error;
    EXPECT_TRUE(r.model->meshes.empty());
    EXPECT_TRUE(r.model->materials.empty());
}

TEST(M2033, BrokenFilesFailWithAReason) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // Hand-written so the sizes are exactly these. The child holds a sub-chunk whose stated size
    // runs past it.
    ChunkWriter overlong;  // a sub-chunk larger than its child
    overlong.u32(9).u32(0).u32(0).u32(8).u32(2).u32(100);
    overlong.zeros(120);
    ChunkWriter pastEnd;  // a child larger than the file
    // The child's stated size of 1000 is far beyond the 16 bytes that follow it.
    pastEnd.u32(9).u32(0).u32(0).u32(1000).zeros(16);
    const std::vector<Case> cases = {
        {"oversized vertex count", fixtures::m2033().patchU32("mesh1.vertices", 0x08000000).bytes, "vertex count"},
        {"oversized index count", fixtures::m2033().patchU32("mesh0.indices", 0xFFFFFFFF).bytes, "index count"},
        {"index past the vertices", fixtures::m2033({false, {M2033MeshContent{"t", "s", {{0, 0, 0, 0, 0}}, {0, 1, 0}}}}).bytes,
         "not below the vertex count"},
        {"sub-chunk larger than its child", overlong.bytes(), "bytes are left in it"},
        {"child larger than the file", pastEnd.bytes(), "past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadModelFromMemory(c.bytes);
        EXPECT_FALSE(r.model);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

}  // namespace
