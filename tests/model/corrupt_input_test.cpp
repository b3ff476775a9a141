// Every reader, given a cut or damaged copy of a valid fixture, either loads a model that
// keeps the model's invariants or fails with a reason; it never reads out of bounds
// (the sanitizer build checks that), hangs, or crashes.
#include <gtest/gtest.h>

#include "model.h"
#include "reader_fixtures.h"

namespace {

// One fixture to damage: the name starts every failure message and the bytes are a whole, valid
// file for one of the readers.
struct Input {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The list is built anew on each call, so each test starts from undamaged bytes. Two readers get a
// second variant: the editor object with the first vertex-map layout and surface list 0x0905, and
// m2033 with its header chunk.
std::vector<Input> inputs() {
    fixtures::M2033Content withHeader;
    withHeader.header = true;
    return {
        {"editor object", fixtures::editorObjectFixture()},
        {"editor object, first map layout, layout 0x0905",
         fixtures::editorObject({.meshes = {fixtures::EditorMeshContent{.firstMapLayout = true}}, .surfaceListId = 0x0905})
             .bytes},
        {"m2033", fixtures::m2033Fixture()},
        {"m2033 with header", fixtures::m2033(withHeader).bytes},
        {"orion", fixtures::orionFixture()},
        {"ds2md", fixtures::ds2mdFixture()},
        {"dds", fixtures::ddsFixture()},
    };
}

// A result passes if it is a failure with a non-empty reason, or a model in which each mesh has
// one normal per vertex, a material index below the material count, and every index below its
// vertex count, and whose totals equal the sums of vertexCount and indexCount over the meshes. A
// failed ASSERT leaves only this helper, so the calling loop goes on with the next case.
void expectSound(const std::vector<std::uint8_t>& bytes, const std::string& what) {
    const LoadResult r = loadModelFromMemory(bytes);
    if (!r.model) {
        EXPECT_FALSE(r.error.empty()) << what;
        return;
    }
    std::uint32_t vertices = 0, indices = 0;
    for (const Mesh& mesh : r.model->meshes) {
        ASSERT_EQ(mesh.normals.size(), mesh.vertices.size()) << what;
        ASSERT_LT(mesh.materialIndex, r.model->materials.size()) << what;
        for (Index i : mesh.indices) ASSERT_LT(i, mesh.vertices.size()) << what;
        vertices += vertexCount(mesh);
        indices += indexCount(mesh);
    }
    EXPECT_EQ(r.model->vertexTotal, vertices) << what;
    EXPECT_EQ(r.model->indexTotal, indices) << what;
}

TEST(CorruptInput, EveryTruncationLoadsSoundlyOrFails) {
    for (const Input& input : inputs()) {
        // Lengths run from 0 to size - 1, so the empty input and every proper prefix are tried but
        // never the whole file. A 10-byte fixture gives ten loads, of lengths 0 to 9.
        for (std::size_t length = 0; length < input.bytes.size(); ++length)
            expectSound({input.bytes.begin(), input.bytes.begin() + static_cast<std::ptrdiff_t>(length)},
                        std::string(input.name) + " cut to " + std::to_string(length));
    }
}

TEST(CorruptInput, EveryDamagedByteLoadsSoundlyOrFails) {
    for (const Input& input : inputs()) {
        // Bytes 0 to 3 are never changed. Each later byte is set in turn to each of the three
        // values.
        for (std::size_t at = 4; at < input.bytes.size(); ++at) {
            for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
                // The copy is fresh for each trial, so exactly one byte differs from the fixture.
                std::vector<std::uint8_t> bytes = input.bytes;
                bytes[at] = value;
                expectSound(bytes, std::string(input.name) + " with byte " + std::to_string(at) + " set to " +
                                       std::to_string(value));
            }
        }
    }
}

TEST(CorruptInput, UnknownAndCompressedFilesAreRefused) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {{0x77, 0x77, 0x00, 0x80, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, "compressed editor objects"},
        {{0x4D, 0x4D, 0, 0, 8, 0, 0, 0}, "not a model file"},  // 3DS without the viewers' reader
        {{1, 2, 3}, "not a model file"},
    };
    // Each case must give no model and a reason that contains the case's text; the printed reason
    // shows what was said instead.
    for (const auto& c : cases) {
        const LoadResult r = loadModelFromMemory(c.bytes);
        EXPECT_FALSE(r.model);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

}  // namespace
