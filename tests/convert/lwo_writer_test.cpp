/*
 * Tests the LWO writer by writing models to a scratch file and parsing the bytes back.
 * `fileChunks` checks the FORM header and splits the top-level chunks, and `chunks` splits any
 * chunk's data into sub-chunks with 2-byte sizes, so a test can descend from file to SURF to BLOK
 * to IMAP. Big-endian integers and floats are read with `be` and `beF32`. The tests check every
 * chunk of a two-mesh model, the long index form from 0xFF00 on, and that oversized fields are
 * refused without leaving a file.
 */
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads `width` bytes at `at` as a big-endian number, most significant byte first, so bytes 01 02
// with width 2 give 0x0102 = 258. Width must stay at most 4 to fit the result, and `at()` throws
// on a read past the end.
std::uint32_t be(const Bytes& b, std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < width; ++k) v = v << 8 | b.at(at + k);
    return v;
}
// Takes the 4-byte big-endian word as the bit pattern of an IEEE float, so 3F 80 00 00 gives 1.0f.
float beF32(const Bytes& b, std::size_t at) { return std::bit_cast<float>(be(b, at, 4)); }

struct Chunk {
    std::string id;
    Bytes data;
};

// The chunks in `b` from `at` on; `sizeWidth` is 4 for chunks and 2 for sub-chunks.
// Odd sizes are followed by a pad byte.
std::vector<Chunk> chunks(const Bytes& b, std::size_t at, std::size_t sizeWidth) {
    std::vector<Chunk> out;
    while (at < b.size()) {
        // The size follows the 4-byte id. Example: a chunk at 12 with a 4-byte size of 5 has its
        // data at 20..25, and the pad byte puts the next chunk at 26.
        const std::size_t size = be(b, at + 4, sizeWidth);
        const std::size_t data = at + 4 + sizeWidth;
        EXPECT_LE(data + size, b.size()) << "chunk at " << at;
        // Stops instead of copying past the end; the expectation above has already recorded the
        // failure.
        if (data + size > b.size()) break;
        const auto first = b.begin() + std::ptrdiff_t(data);
        out.push_back({textAt(b, at, 4), Bytes(first, first + std::ptrdiff_t(size))});
        at = data + size + size % 2;
    }
    return out;
}

std::vector<std::string> ids(const std::vector<Chunk>& list) {
    std::vector<std::string> out;
    for (const Chunk& c : list) out.push_back(c.id);
    return out;
}

// The pointer refers into `list` and is valid only while `list` lives.
const Chunk* find(const std::vector<Chunk>& list, const std::string& id) {
    for (const Chunk& c : list)
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<Chunk> fileChunks(const Bytes& b) {
    EXPECT_EQ(textAt(b, 0, 4), "FORM");
    // The FORM size counts everything after its own 8-byte id and size.
    EXPECT_EQ(be(b, 4, 4), b.size() - 8);
    EXPECT_EQ(textAt(b, 8, 4), "LWO2");
    return chunks(b, 12, 4);
}

Bytes written(const Model& model) {
    // Every call writes the same path, overwriting the previous output.
    const std::string path = scratchDir() + "/out.lwo";
    std::string error;
    EXPECT_TRUE(callWriter(writeLwo, path, model, error)) << error;
    return readBytes(path);
}

// Two meshes: points of both in one list, y negated; v flipped; triangles in the order
// (i0, i1, i2) with the second mesh's after the first's points; one textured surface.
TEST(LwoWriter, WritesPointsUvsTrianglesAndSurfaces) {
    const Model model = makeModel({makeMesh({{1, 2, 3, 0.25f, 0.75f}, {4, 5, 6, 0, 0}, {7, 8, 9, 1, 1}}, {0, 2, 1}, 1),
                                   makeMesh(rampVertices(3), {2, 1, 0}, 0)},
                                  {makeMaterial(""), makeMaterial("wood\\planks")});
    const Bytes b = written(model);
    const auto list = fileChunks(b);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "VMAP", "POLS", "PTAG", "CLIP", "SURF",
                                                   "SURF"}));
    ASSERT_EQ(list.size(), 9u);

    EXPECT_EQ(textAt(list[0].data, 0, list[0].data.size()), std::string("material0\0material1\0", 20));
    // The layer chunk's data is 18 bytes long.
    EXPECT_EQ(list[1].data.size(), 18u);

    const Bytes& pnts = list[2].data;
    const float points[] = {1, -2, 3, 4, -5, 6, 7, -8, 9, 0, -0.0f, 0, 1, -2, 3, 2, -4, 6};
    ASSERT_EQ(pnts.size(), sizeof points);
    for (std::size_t k = 0; k < 18; ++k) EXPECT_EQ(beF32(pnts, 4 * k), points[k]) << k;

    const Bytes& vmap = list[3].data;
    EXPECT_EQ(textAt(vmap, 0, 4), "TXUV");
    EXPECT_EQ(be(vmap, 4, 2), 2u);
    EXPECT_EQ(textAt(vmap, 6, 6), std::string("UVMap\0", 6));
    // Twelve header bytes hold "TXUV", a 2-byte dimension of 2 and "UVMap\0". Each of the six
    // points then takes a 2-byte index and two floats, which is 10 bytes.
    ASSERT_EQ(vmap.size(), 12u + 6 * 10);
    // The first vertex's (0.25, 0.75) becomes (0.25, 1 - 0.75 = 0.25).
    const float uvs[] = {0.25f, 0.25f, 0, 1, 1, 0, 0, 0, 0.25f, 0.25f, 0.5f, 0.5f};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(be(vmap, 12 + 10 * k, 2), k);
        EXPECT_EQ(beF32(vmap, 14 + 10 * k), uvs[2 * k]) << k;
        EXPECT_EQ(beF32(vmap, 18 + 10 * k), uvs[2 * k + 1]) << k;
    }

    const Bytes& pols = list[4].data;
    EXPECT_EQ(textAt(pols, 0, 4), "FACE");
    // Each polygon is a 2-byte corner count of 3 and three point indices. The second mesh's {2, 1,
    // 0}, offset by its 3 predecessors, gives 5, 4, 3.
    const std::uint32_t corners[2][4] = {{3, 0, 2, 1}, {3, 5, 4, 3}};
    ASSERT_EQ(pols.size(), 4u + 2 * 8);
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(be(pols, 4 + 8 * p + 2 * k, 2), corners[p][k]) << p << k;

    const Bytes& ptag = list[5].data;
    EXPECT_EQ(textAt(ptag, 0, 4), "SURF");
    ASSERT_EQ(ptag.size(), 4u + 2 * 4);
    const std::uint32_t tags[] = {0, 1, 1, 0};  // polygon 0 on surface 1, polygon 1 on surface 0
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(be(ptag, 4 + 2 * k, 2), tags[k]);

    const Bytes& clip = list[6].data;
    EXPECT_EQ(be(clip, 0, 4), 1u);
    // CLIP data opens with a 4-byte clip index of 1, and its sub-chunks use 2-byte sizes.
    const auto still = chunks(clip, 4, 2);
    ASSERT_EQ(ids(still), std::vector<std::string>{"STIL"});
    EXPECT_EQ(textAt(still[0].data, 0, still[0].data.size()), std::string("wood\\planks\0", 12));

    // Surface 0 has no texture; surface 1's colour block shows clip 1 through the UV map.
    EXPECT_EQ(textAt(list[7].data, 0, 12), std::string("material0\0\0\0", 12));
    // The first 12 bytes hold the null-terminated, even-padded surface name and two more zero
    // bytes; sub-chunks start at 12.
    EXPECT_EQ(find(chunks(list[7].data, 12, 2), "BLOK"), nullptr);
    EXPECT_EQ(textAt(list[8].data, 0, 12), std::string("material1\0\0\0", 12));
    const auto surface = chunks(list[8].data, 12, 2);
    const Chunk* blok = find(surface, "BLOK");
    ASSERT_NE(blok, nullptr);
    const auto block = chunks(blok->data, 0, 2);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block[0].id, "IMAP");  // the header comes first
    // IMAP data begins with a 2-byte ordinal before its sub-chunks.
    const auto header = chunks(block[0].data, 2, 2);
    const Chunk* channel = find(header, "CHAN");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(textAt(channel->data, 0, 4), "COLR");
    const Chunk* image = find(block, "IMAG");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(be(image->data, 0, 2), 1u);
    const Chunk* projection = find(block, "PROJ");
    const Chunk* uvMap = find(block, "VMAP");
    ASSERT_TRUE(projection && uvMap);
    EXPECT_EQ(be(projection->data, 0, 2), 5u);  // UV
    EXPECT_EQ(textAt(uvMap->data, 0, 6), std::string("UVMap\0", 6));
}

// Point and polygon numbers from 0xFF00 on take four bytes with 0xFF in front.
TEST(LwoWriter, LargeIndicesTakeFourBytes) {
    // 0xFF00 vertices with no triangles push the second mesh's points to 0xFF00..0xFF02, the first
    // numbers that need the long form.
    const Model model = makeModel({makeMesh(std::vector<Vertex>(0xFF00), {}), makeMesh(rampVertices(3), {0, 1, 2})},
                                  {makeMaterial("t")});
    const auto list = fileChunks(written(model));
    const Chunk* vmap = find(list, "VMAP");
    ASSERT_NE(vmap, nullptr);
    // Points 0..0xFEFF take 2 + 8 bytes each, and the three after them take 4 + 8 = 12 bytes each.
    ASSERT_EQ(vmap->data.size(), 12u + 0xFF00 * 10 + 3 * 12);
    EXPECT_EQ(be(vmap->data, 12 + 0xFEFF * 10, 2), 0xFEFFu);
    EXPECT_EQ(be(vmap->data, 12 + 0xFF00 * 10, 4), 0xFF00FF00u);
    const Chunk* pols = find(list, "POLS");
    ASSERT_NE(pols, nullptr);
    // This is "FACE", one 2-byte corner count and three 4-byte indices; the mesh without triangles
    // adds no polygon.
    ASSERT_EQ(pols->data.size(), 4u + 2 + 3 * 4);
    EXPECT_EQ(be(pols->data, 6, 4), 0xFF00FF00u);
    EXPECT_EQ(be(pols->data, 10, 4), 0xFF00FF01u);
    EXPECT_EQ(be(pols->data, 14, 4), 0xFF00FF02u);
}

TEST(LwoWriter, RefusesWhatItsFieldsCannotHold) {
    // 0x10001 = 65537 materials overflow 2-byte tag numbers, and a 70000-byte name cannot fit
    // under a 2-byte sub-chunk size.
    const struct {
        Model model;
        const char* message;
    } cases[] = {
        {makeModel({}, std::vector<Material>(0x10001)), "65537 materials"},
        {makeModel({}, {makeMaterial(std::string(70000, 'a'))}), "too large for LWO"},
    };
    const std::string path = scratchDir() + "/out.lwo";
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(callWriter(writeLwo, path, c.model, error));
        // A refused model must leave nothing at the path.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
