// 3DS input through lib3ds, as the viewers load it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "model.h"
#include "reader_fixtures.h"
#include "sample_files.h"
#include "three_ds.h"
#include "call_writer.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ThreeDsObjectContent;
using fixtures::ThreeDsContent;

// Every load in this file goes through these options; read3ds is the only field set, so everything
// else stays at LoadOptions' defaults.
LoadOptions viewerOptions() {
    LoadOptions options;
    options.read3ds = read3ds;
    return options;
}

// A failed load adds a non-fatal failure carrying the loader's error and returns an empty Model,
// so the size assertions in the caller then stop the test instead of indexing empty vectors.
Model load(const std::vector<std::uint8_t>& bytes) {
    LoadResult r = loadModelFromMemory(bytes, viewerOptions());
    EXPECT_TRUE(r.model) << r.error;
    return r.model ? std::move(*r.model) : Model{};
}

TEST(ThreeDs, AxesTexelsWindingAndMaterials) {
    const Model m = load(fixtures::threeDsFixture());
    EXPECT_EQ(m.type, modeltype::threeDs);
    // lib3ds lists materials by name: "plain" before "stone".
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].textureName, "default");
    EXPECT_EQ(m.materials[1].textureName, "WALL");
    EXPECT_EQ(m.materials[1].shaderName, "default");
    ASSERT_EQ(m.meshes.size(), 1u);
    const Mesh& mesh = m.meshes[0];
    // The mesh's faces use "stone", the second material in lib3ds's name order, so its index is 1.
    EXPECT_EQ(mesh.materialIndex, 1u);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    const Vertex& up = mesh.vertices[2];  // (0, 1, 0) in the file
    // The file's y axis becomes the model's z axis, and the file's z becomes the model's negative
    // y, as the next vertex shows.
    EXPECT_TRUE(up.x == 0 && up.y == 0 && up.z == 1) << up.x << " " << up.y << " " << up.z;
    const Vertex& front = mesh.vertices[3];  // (0, 0, 1) in the file, texel (0.5, 0.25)
    EXPECT_TRUE(front.x == 0 && front.y == -1 && front.z == 0) << front.x << " " << front.y << " " << front.z;
    EXPECT_EQ(front.u, 0.5f);
    // u is kept while v is flipped to 1 - v: the file's 0.25 becomes 0.75.
    EXPECT_EQ(front.v, 0.75f);
    EXPECT_EQ(mesh.indices, (std::vector<Index>{2, 1, 0, 3, 2, 0}));
    ASSERT_EQ(mesh.normals.size(), 4u);
    EXPECT_EQ(mesh.normals[1].y, -1.0f);  // the first face lies in the file's z = 0 plane
}

TEST(ThreeDs, MaterialOfAMeshAndTextureNames) {
    struct Case {
        const char* name;
        std::function<void(ThreeDsContent&)> change;
        std::uint32_t material;
        std::string texture;  // of that material
    };
    // Each case edits the default content, which has two materials; index 2 is then a material
    // appended after those two, and in the last case index 0 is that appended material as the only
    // one. A mesh without texture coordinates, with a group naming no material, or with no groups
    // gets the appended material, whose texture is "default". content.materials[0] is the model's
    // material 1, the one the mesh uses.
    const Case cases[] = {
        {"first face names the material", [](ThreeDsContent&) {}, 1, "WALL"},
        {"short map name is kept", [](ThreeDsContent& s) { s.materials[0].mapName = "A.B"; }, 1, "A.B"},
        {"map name that is only an extension", [](ThreeDsContent& s) { s.materials[0].mapName = ".PNG"; }, 1,
         "default"},
        {"no texture coordinates", [](ThreeDsContent& s) { s.objects[0].texels.clear(); }, 2, "default"},
        {"material named by no material", [](ThreeDsContent& s) { s.objects[0].materialGroups[0].first = "gone"; }, 2,
         "default"},
        {"faces without a material", [](ThreeDsContent& s) { s.objects[0].materialGroups.clear(); }, 2, "default"},
        {"no materials at all", [](ThreeDsContent& s) { s.materials.clear(); }, 0, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeDsContent content;
        c.change(content);
        const Model m = load(fixtures::threeDs(content).bytes);
        ASSERT_EQ(m.meshes.size(), 1u);
        // Whatever the expected value below, every mesh's index must lie inside materials in every
        // case.
        ASSERT_LT(m.meshes[0].materialIndex, m.materials.size());
        EXPECT_EQ(m.meshes[0].materialIndex, c.material);
        EXPECT_EQ(m.materials[c.material].textureName, c.texture);
    }
}

TEST(ThreeDs, MeshesWithoutAMaterialShareOneAppendedMaterial) {
    ThreeDsContent content;
    content.objects = {ThreeDsObjectContent{"a"}, ThreeDsObjectContent{"b"}, ThreeDsObjectContent{"c"}};
    content.objects[0].texels.clear();
    content.objects[2].materialGroups.clear();
    const Model m = load(fixtures::threeDs(content).bytes);
    ASSERT_EQ(m.meshes.size(), 3u);
    ASSERT_EQ(m.materials.size(), 3u);
    // Mesh a (no texels) and mesh c (no groups) share index 2, one material appended after the
    // file's two rather than one per mesh, while b keeps stone at index 1.
    EXPECT_EQ(m.meshes[0].materialIndex, 2u);
    EXPECT_EQ(m.meshes[1].materialIndex, 1u);
    EXPECT_EQ(m.meshes[2].materialIndex, 2u);
}

TEST(ThreeDs, CorruptFilesFailBeforeLib3dsReadsThem) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // Builds a file from the default content after one edit, for cases that break a relation
    // between records; the patchU16 cases instead overwrite a 16-bit value at a named place in the
    // default file.
    const auto with = [](std::function<void(ThreeDsContent&)> change) {
        ThreeDsContent content;
        change(content);
        return fixtures::threeDs(content).bytes;
    };
    std::vector<std::uint8_t> zeroSized = fixtures::threeDsFixture();
    zeroSized[8] = 0;  // the version chunk's size (10): a size of 0 would stall lib3ds's walk
    std::vector<std::uint8_t> oversized = fixtures::threeDsFixture();
    oversized[4] = 1;  // the main chunk claims 64 KiB more than the file holds
    // Each case pairs its bytes with a fragment the error must contain; the 64-character name is
    // one more than the 63 its reason names.
    const std::vector<Case> cases = {
        {"face names a missing point", with([](auto& s) { s.objects[0].faces[1][2] = 4; }), "names point 4"},
        {"point count beyond its chunk", fixtures::threeDs().patchU16("object0.points", 5).bytes, "point count"},
        {"texel count beyond its chunk", fixtures::threeDs().patchU16("object0.texels", 60).bytes,
         "texture coordinate count"},
        {"face count beyond its chunk", fixtures::threeDs().patchU16("object0.faces", 4000).bytes, "face count"},
        {"material group names a missing face", with([](auto& s) { s.objects[0].materialGroups[0].second = {0, 2}; }),
         "names face 2"},
        {"material group count beyond its chunk", fixtures::threeDs().patchU16("object0.group.stone", 9).bytes,
         "material face count"},
        {"name longer than lib3ds keeps", with([](auto& s) { s.materials[0].name = std::string(64, 'm'); }),
         "more than 63"},
        {"chunk smaller than its head", zeroSized, "smaller than its head"},
        {"main chunk past the end of the file", oversized, "runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadModelFromMemory(c.bytes, viewerOptions());
        EXPECT_FALSE(r.model);
        // Every rejection carries the "3DS: " prefix as well as its own reason, checked
        // separately.
        EXPECT_NE(r.error.find("3DS: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(ThreeDs, EveryTruncationOrDamagedByteLoadsSoundlyOrFails) {
    const std::vector<std::uint8_t> file = fixtures::threeDsFixture();
    // A damaged file may load or fail but not half-way: a failure must come with a message, and a
    // model must keep every mesh's material index inside its materials. at is streamed so a
    // failure names the length or offset.
    const auto expectSound = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
        const LoadResult r = loadModelFromMemory(bytes, viewerOptions());
        if (!r.model) {
            EXPECT_FALSE(r.error.empty()) << at;
            return;
        }
        for (const Mesh& mesh : r.model->meshes) ASSERT_LT(mesh.materialIndex, r.model->materials.size()) << at;
    };
    // Every prefix is loaded, from the empty file up to one byte short of the whole.
    for (std::size_t length = 0; length < file.size(); ++length)
        expectSound({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)}, length);
    // Each byte from offset 2 on is overwritten in turn with 0x00, 0x7F and 0xFF, leaving the
    // first two bytes as they are; that is 3 * (size - 2) more loads.
    for (std::size_t at = 2; at < file.size(); ++at) {
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            std::vector<std::uint8_t> bytes = file;
            bytes[at] = value;
            expectSound(bytes, at);
        }
    }
}

TEST(ThreeDs, SampleFilesMatchAnIndependentImporter) {
    // LUMENO_SAMPLES_DIR is a build-time macro; without the directory the whole test is skipped.
    const fs::path dir = fs::path(LUMENO_SAMPLES_DIR) / "3ds";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no samples in " << dir;
    const bool assimp = haveAssimp();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string extension = entry.path().extension().string();
        // Lower-casing the extension lets both .3DS and .3ds files count.
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".3ds") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const LoadResult r = loadModel(entry.path().string(), viewerOptions());
        ASSERT_TRUE(r.model) << r.error;
        EXPECT_FALSE(r.model->meshes.empty());
        if (!assimp) continue;
        // The triangles are those of the file's mesh data. test1.3ds holds nine boxes,
        // of which its keyframer places five; assimp builds the scene from those nodes.
        const long faces = r.model->indexTotal / 3;
        // A box is six sides of two triangles, so nine boxes give 9 * 12 = 108, more than assimp
        // counts for the five placed ones.
        if (entry.path().filename() == "test1.3ds")
            EXPECT_EQ(faces, 9 * 12);
        else
            EXPECT_EQ(assimpInfo(entry.path().string()).faces, faces);
        // Written as OBJ, the model reads back as it is (the point lists of 3DS files
        // repeat points, which an importer joins, so vertices are not compared).
        const fs::path obj = fs::path(testing::TempDir()) / (entry.path().stem().string() + ".obj");
        std::string error;
        // callWriter writes the model with writeObj into the test's temporary directory; the file
        // is removed once the counts are compared.
        ASSERT_TRUE(callWriter(writeObj, obj.string(), *r.model, error)) << error;
        expectImportedCounts(obj, *r.model, false);
        fs::remove(obj);
    }
    // At least one .3ds sample must exist, so a directory with none fails rather than passing
    // silently.
    EXPECT_GT(files, 0);
    // Skipping after the loop keeps the results of the load checks but marks the test as not fully
    // run.
    if (!assimp) GTEST_SKIP() << "assimp is not on PATH; only the loads were checked";
}

}  // namespace
