/*
 * Builds a one-mesh OGF in memory and checks that loading it keeps x but negates y in positions,
 * normals and the box, and derives the model centre and totals from them.
 */
#include <gtest/gtest.h>

#include "chunk_writer.h"
#include "model.h"

namespace {

// A one-mesh OGF: header, texture, vertices (format 0x112), indices.
ChunkWriter oneMeshOgf() {
    ChunkWriter w;
    // Version 4, kind 0, shader id 0, then box min (-1,-1,-1), box max (1,2,1), sphere centre and
    // radius 3.
    w.begin(1).u8(4).u8(0).u16(0).floats({-1, -1, -1, 1, 2, 1, 0, 0, 0, 3}).end();
    w.begin(2).cstr("tex\\a").cstr("models\\model").end();
    w.begin(3).u32(0x112).u32(3);
    for (int i = 0; i < 3; ++i) w.floats({float(i), 1, 2, 0, 1, 0, 0.5f, 0.25f});
    w.end();
    w.begin(4).u32(3).u16(0).u16(1).u16(2).end();
    return w;
}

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
    // Each box corner's y is negated without swapping, so min.y 1 ends above max.y -2. The
    // centre's y is their midpoint: (1 + -2) / 2 = -0.5.
    EXPECT_EQ(m.meshes[0].boxMax.y, -2.0f);
    EXPECT_EQ(m.center.y, -0.5f);
    EXPECT_EQ(m.vertexTotal, 3u);
    EXPECT_EQ(m.indexTotal, 3u);
}

}  // namespace
