/*
 * Checks the editor-object reader through loadModelFromMemory. Each test edits an
 * EditorObjectContent, serialises it with fixtures::editorObject, loads the bytes and inspects the
 * resulting Model. The tests cover how corners merge into vertices, the bounds, how surfaces
 * become meshes and materials, how the mesh-list walk ends, and the reasons broken files give. A
 * final randomised test checks mergeCorners on its own against a linear search that uses
 * sameVertex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "corner_merge.h"
#include "model.h"
#include "reader_fixtures.h"

namespace {

using fixtures::EditorMeshContent;
using fixtures::EditorObjectContent;
using fixtures::SurfaceContent;

// On failure this records the error and still returns an empty Model, so the caller's later
// ASSERTs on sizes stop the test instead of it reading a missing model.
Model load(const std::vector<std::uint8_t>& bytes) {
    LoadResult r = loadModelFromMemory(bytes);
    EXPECT_TRUE(r.model) << r.error;
    return r.model ? std::move(*r.model) : Model{};
}

// All five fields are compared exactly, with no tolerance, so the expected values must be ones the
// reader produces without rounding.
void expectVertex(const Vertex& v, Vertex want) {
    EXPECT_EQ(v.x, want.x);
    EXPECT_EQ(v.y, want.y);
    EXPECT_EQ(v.z, want.z);
    EXPECT_EQ(v.u, want.u);
    EXPECT_EQ(v.v, want.v);
}

// The two triangles (0,1,2) and (0,2,3) share corners 0 and 2, so six corners give four vertices.
TEST(EditorObject, QuadMergesSharedCornersWithBoundsAndMaterial) {
    const Model m = load(fixtures::editorObjectFixture());
    EXPECT_EQ(m.type, modeltype::editorObject);
    ASSERT_EQ(m.meshes.size(), 1u);
    const Mesh& mesh = m.meshes[0];
    EXPECT_EQ(mesh.indices, (std::vector<Index>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(mesh.vertices.size(), 4u);
    expectVertex(mesh.vertices[2], {1, -1, 0, 1, 1});
    expectVertex(mesh.vertices[3], {0, -1, 0, 0, 1});
    EXPECT_EQ(mesh.normals.size(), 4u);
    EXPECT_EQ(mesh.normals[0].z, 1.0f);  // faces wound (0,1,2) in a y-down frame face +z
    EXPECT_EQ(mesh.boxMin.y, 2.0f);
    EXPECT_EQ(mesh.boxMax.y, -4.0f);
    EXPECT_EQ(mesh.sphereCenter.x, 1.0f);
    EXPECT_EQ(mesh.sphereCenter.y, -1.0f);
    // The expected radius is 0.5 * sqrt(76), about 4.359. A square root is involved, so the check
    // allows a few units in the last place instead of using exact equality.
    EXPECT_FLOAT_EQ(mesh.sphereRadius, 0.5f * std::sqrt(76.0f));
    EXPECT_EQ(m.center.x, 1.0f);
    EXPECT_TRUE(mesh.surfaceName.empty());
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].textureName, "tex\\wall");
    EXPECT_EQ(m.materials[0].shaderName, "models\\model");
}

TEST(EditorObject, SurfaceListLayoutsAndVertexMapLayoutsReadAlike) {
    // Three list ids times two map layouts give six builds. SCOPED_TRACE names the combination in
    // any failure.
    for (std::uint32_t listId : {0x0905u, 0x0906u, 0x0907u}) {
        for (bool firstMapLayout : {false, true}) {
            SCOPED_TRACE(testing::Message() << "surface list 0x" << std::hex << listId << ", first map layout "
                                            << firstMapLayout);
            EditorObjectContent content;
            content.surfaceListId = listId;
            content.meshes[0].firstMapLayout = firstMapLayout;
            const Model m = load(fixtures::editorObject(content).bytes);
            ASSERT_EQ(m.meshes.size(), 1u);
            ASSERT_EQ(m.meshes[0].vertices.size(), 4u);
            expectVertex(m.meshes[0].vertices[1], {1, 0, 0, 1, 0});
            ASSERT_EQ(m.materials.size(), 1u);
            EXPECT_EQ(m.materials[0].textureName, "tex\\wall");
            EXPECT_EQ(m.materials[0].shaderName, "models\\model");
        }
    }
}

// The number of corners never changes, so every case expects six indices and differs only in how
// many distinct vertices the merge keeps.
TEST(EditorObject, CornersMergeOnlyWhenAllFiveWordsAgree) {
    struct Case {
        const char* name;
        std::function<void(EditorMeshContent&)> change;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"as built", [](EditorMeshContent&) {}, 4},
        {"further reference entries are ignored", [](EditorMeshContent& m) { m.extraReferenceEntries = 2; }, 4},
        {"same position, other texture coordinates", [](EditorMeshContent& m) { m.references[3] = {1, 3}; }, 5},
        {"position differs only in the sign of zero",
         [](EditorMeshContent& m) {
             // A fifth position equal to position 0 except for a negative zero, used by one corner
             // of face 1. The expected count of 5 requires that -0.0 and 0.0 stay apart, which a
             // float == comparison would not do.
             m.positions.push_back({-0.0f, 0, 0});
             m.faces[1][0].position = 4;
         },
         5},
        {"references without texture coordinates",
         [](EditorMeshContent& m) {
             // With every reference pointing at map 0 the corners still merge to four vertices.
             for (auto& r : m.references) r.first = 0;  // the weight map
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorObjectContent content;
        c.change(content.meshes[0]);
        const Model m = load(fixtures::editorObject(content).bytes);
        ASSERT_EQ(m.meshes.size(), 1u);
        EXPECT_EQ(m.meshes[0].vertices.size(), c.vertices);
        EXPECT_EQ(m.meshes[0].indices.size(), 6u);
    }
    EditorObjectContent content;
    // Texture coordinates out of range of the map must not fail the load: every vertex must come
    // out with u and v both 0.
    for (auto& r : content.meshes[0].references) r.second = 99;  // past the end of the map
    const Model m = load(fixtures::editorObject(content).bytes);
    for (const Vertex& v : m.meshes.at(0).vertices) EXPECT_TRUE(v.u == 0 && v.v == 0);
}

TEST(EditorObject, SurfacesBecomeMeshesAndShareMaterials) {
    EditorObjectContent content;
    // Surfaces "a" and "b" take faces 0 and 1. "lost" also lists face 0 but has no surface record,
    // and "unused" has a record but no faces.
    content.meshes[0].surfaceFaces = {{"a", {0}}, {"b", {1}}, {"lost", {0}}};
    content.surfaces = {{"a", "sh", "t1"}, {"unused", "sh", "t2"}, {"b", "sh", "t1"}};
    const Model m = load(fixtures::editorObject(content).bytes);
    ASSERT_EQ(m.meshes.size(), 3u);
    // The second and later meshes copy the sphere and have no box of their own.
    EXPECT_EQ(m.meshes[1].sphereCenter.x, m.meshes[0].sphereCenter.x);
    EXPECT_EQ(m.meshes[1].sphereRadius, m.meshes[0].sphereRadius);
    EXPECT_EQ(m.meshes[1].boxMax.y, 0.0f);
    // Mesh 1 holds only face 1, so its indices restart at 0 with its own three vertices.
    EXPECT_EQ(m.meshes[1].indices, (std::vector<Index>{0, 1, 2}));
    expectVertex(m.meshes[1].vertices[2], {0, -1, 0, 0, 1});
    // "a" and "b" name the same texture and shader; "unused" still adds a material;
    // "lost" is in no record and gets an appended untextured one.
    ASSERT_EQ(m.materials.size(), 3u);
    // Materials are found by texture and shader rather than by surface, so "b" reuses material 0.
    EXPECT_EQ(m.meshes[0].materialIndex, 0u);
    EXPECT_EQ(m.meshes[1].materialIndex, 0u);
    EXPECT_EQ(m.materials[1].textureName, "t2");
    EXPECT_EQ(m.meshes[2].materialIndex, 2u);
    EXPECT_EQ(m.materials[2].textureName, "");
    EXPECT_EQ(m.materials[2].shaderName, "default");
}

TEST(EditorObject, MeshListWithoutSurfaceListStopsAtTheEnd) {
    EditorObjectContent content;
    content.meshes.push_back(EditorMeshContent{});
    // The expected model centre x of 5 is mesh 1's box centre, (4 + 6) / 2. It is neither mesh 0's
    // centre of 0 nor the centre of both boxes, (-1 + 6) / 2 = 2.5.
    content.meshes[0].box = std::array<float, 6>{-1, 0, 0, 1, 0, 0};  // centre x = 0: not the model centre
    content.meshes[1].box = std::array<float, 6>{4, 0, 0, 6, 0, 0};
    content.surfaceListId = 0x0999;  // no surface list: the walk ends at the end of the file
    const Model m = load(fixtures::editorObject(content).bytes);
    ASSERT_EQ(m.meshes.size(), 2u);
    EXPECT_EQ(m.center.x, 5.0f);
    // With no surface list at all, one untextured "default" material is made and every mesh points
    // at it.
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.meshes[1].materialIndex, 0u);
    EXPECT_EQ(m.materials[0].shaderName, "default");
}

// Meshes are read only inside the mesh list: a later main-chunk child whose id is the
// next mesh number is not a mesh.
TEST(EditorObject, ChunkAfterTheMeshListIsNoMeshWhateverItsId) {
    EditorObjectContent content;
    // The added mesh is written after the mesh list, under the next mesh number.
    content.numberedAfterMeshList.push_back(EditorMeshContent{});
    const Model m = load(fixtures::editorObject(content).bytes);
    EXPECT_EQ(m.meshes.size(), 1u);
}

TEST(EditorObject, BrokenFilesFailWithAReason) {
    struct Case {
        const char* name;
        fixtures::Fixture file;
        const char* reason;
    };
    // Builds the default object after applying the change to mesh 0, so each case below damages
    // exactly one thing.
    const auto withMesh = [](std::function<void(EditorMeshContent&)> change) {
        EditorObjectContent content;
        change(content.meshes[0]);
        return fixtures::editorObject(content);
    };
    // The first three cases point a face or surface at an item that does not exist. The rest use
    // patchU32 to overwrite the labelled count field of an otherwise valid file. Each reason must
    // name the offending number or count.
    std::vector<Case> cases = {
        {"face names a missing position", withMesh([](auto& m) { m.faces[1][2].position = 9; }), "names position 9"},
        {"face names a missing reference", withMesh([](auto& m) { m.faces[0][1].reference = 6; }), "names reference 6"},
        {"surface names a missing face", withMesh([](auto& m) { m.surfaceFaces[0].second = {0, 2}; }), "names face 2"},
        {"oversized position count", fixtures::editorObject().patchU32("mesh0.positions", 0x10000000), "position count"},
        {"oversized face count", fixtures::editorObject().patchU32("mesh0.faces", 0xFFFFFFFF), "face count"},
        {"oversized reference count", fixtures::editorObject().patchU32("mesh0.references", 0x7FFFFFFF),
         "reference count"},
        {"oversized surface face count", fixtures::editorObject().patchU32("mesh0.surfaceFaces.surf", 1u << 30),
         "surface face count"},
        {"oversized map entry count", fixtures::editorObject().patchU32("mesh0.vertexMap", 1u << 30), "map entry count"},
        {"oversized texture coordinate count", fixtures::editorObject().patchU32("mesh0.uvCount", 1u << 30),
         "texture coordinate count"},
        {"oversized surface count", fixtures::editorObject().patchU32("surfaces", 0xFFFFFF), "surface count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadModelFromMemory(c.file.bytes);
        EXPECT_FALSE(r.model);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(EditorObject, MoreDistinctVerticesThanSixteenBitIndicesFail) {
    EditorObjectContent content;
    EditorMeshContent& mesh = content.meshes[0];
    // 65538 / 3 is 21846, plus one gives 21847 faces, or 65541 corners. Each corner has its own
    // position and reference, so none merge and the distinct vertices exceed the 65536 a 16-bit
    // index can number.
    const std::uint32_t faces = 65538 / 3 + 1;
    mesh.positions.clear();
    mesh.faces.clear();
    mesh.references.assign(faces * 3, {1, 0});
    for (std::uint32_t i = 0; i < faces * 3; ++i) mesh.positions.push_back({float(i), 0, 0});
    for (std::uint32_t f = 0; f < faces; ++f)
        mesh.faces.push_back({{{3 * f, 3 * f}, {3 * f + 1, 3 * f + 1}, {3 * f + 2, 3 * f + 2}}});
    // Every face is listed in the one surface, so all of them land in a single mesh.
    mesh.surfaceFaces[0].second.resize(faces);
    for (std::uint32_t f = 0; f < faces; ++f) mesh.surfaceFaces[0].second[f] = f;
    const LoadResult r = loadModelFromMemory(fixtures::editorObject(content).bytes);
    EXPECT_FALSE(r.model);
    EXPECT_NE(r.error.find("16-bit"), std::string::npos) << r.error;
}

// The hash merge must give exactly what a search over the earlier vertices gives.
TEST(CornerMerge, MatchesASearchOverEarlierVertices) {
    // The fixed seed makes the run repeat exactly. Drawing five fields from five values gives many
    // duplicates among the 500 entries, and the -0.0 and NaN values test that both sides treat
    // them alike.
    std::mt19937 random(7);
    const float values[] = {0.0f, -0.0f, 1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<Vertex> table(500);
    for (Vertex& v : table) {
        const auto pick = [&] { return values[random() % 5]; };
        v = Vertex{pick(), pick(), pick(), pick(), pick()};
    }
    std::vector<std::uint32_t> numbers(3000);
    for (std::uint32_t& n : numbers) n = static_cast<std::uint32_t>(random() % table.size());

    Mesh merged;
    mergeCorners(table, numbers, merged);

    std::vector<Vertex> expected;
    std::vector<Index> expectedIndices;
    // The reference merge: each number is matched against earlier vertices by linear search, the
    // first equal one gives the index, and otherwise the vertex is appended. This costs quadratic
    // time, which is fine for 3000 numbers.
    for (std::uint32_t n : numbers) {
        std::size_t k = 0;
        while (k < expected.size() && !sameVertex(expected[k], table[n])) ++k;
        if (k == expected.size()) expected.push_back(table[n]);
        expectedIndices.push_back(static_cast<Index>(k));
    }
    EXPECT_EQ(merged.indices, expectedIndices);
    ASSERT_EQ(merged.vertices.size(), expected.size());
    // sameVertex is used instead of == because a vertex holding NaN never compares equal to
    // itself.
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(sameVertex(merged.vertices[k], expected[k])) << k;
}

}  // namespace
