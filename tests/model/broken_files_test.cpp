// Damaged OGF files: each must fail with a reason (which chunk, where, what), never
// crash, hang or allocate what the file cannot back. Run under the sanitizers, these
// also prove that nothing is read outside the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "chunk_writer.h"
#include "model.h"
#include "ogf_fixtures.h"

namespace {

// Reads the 32-bit word at offset in host byte order. The caller must keep offset + 4 within
// bytes, since nothing here checks it.
std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Where the top-level chunks start, from the sizes in their heads.
std::vector<std::size_t> topLevelStarts(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::size_t> starts;
    // Each head is eight bytes with the payload size at +4, so the next chunk begins 8 + size
    // later: the 44-byte header chunk at 0 puts the next chunk at 52. The size is widened to
    // size_t before the addition, and the walk stops once fewer than eight bytes remain.
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8 + std::size_t{wordAt(bytes, at + 4)}) starts.push_back(at);
    return starts;
}

// A file cut anywhere either fails with a reason or, when the cut leaves less than a
// chunk head after the last whole top-level chunk, loads what came before it.
TEST(BrokenOgf, TruncatedAtEveryByte) {
    for (const auto& [name, fixture] : ogf::validFixtures()) {
        const std::vector<std::uint8_t>& whole = fixture.bytes();
        const std::vector<std::size_t> starts = topLevelStarts(whole);
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << name << " cut at " << cut);
            const std::span<const std::uint8_t> part(whole.data(), cut);
            const LoadResult r = loadModelFromMemory(part);
            // upper_bound finds the first start past cut, and prev steps back to the chunk the cut
            // falls in. starts[0] is 0, so a previous start exists.
            const std::size_t chunkStart = *std::prev(std::upper_bound(starts.begin(), starts.end(), cut));
            // A cut fewer than eight bytes into a chunk leaves only a partial head, which must be
            // ignored. In oneMeshV4, cuts 52 to 59 load the header alone, while cut 60 is inside
            // the texture payload and must fail. Cuts below 8 fail, since no chunk is whole.
            const bool endsBetweenChunks = cut >= 8 && cut - chunkStart < 8;
            EXPECT_EQ(r.model.has_value(), endsBetweenChunks) << r.error;
            EXPECT_EQ(r.error.empty(), endsBetweenChunks);
            // Once at least one full head exists, the reason must locate the damage by offset.
            if (!r.model && cut >= 8) {
                EXPECT_NE(r.error.find("offset"), std::string::npos) << r.error;
            }
        }
    }
}

// Fixtures damaged one field at a time, and the words the reason must contain.
struct Damage {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
};

std::vector<Damage> damagedFixtures() {
    using namespace ogf;
    std::vector<Damage> list;
    // oneMesh writes a header and texture, then lets the lambda append the chunks under test.
    // withVertices adds the four-vertex quad chunk first.
    const auto oneMesh = [](auto&& extra) {
        ChunkWriter w;
        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
        texture(w, "t", "s");
        extra(w);
        return w.bytes();
    };
    const auto withVertices = [&](auto&& extra) {
        return oneMesh([&](ChunkWriter& w) {
            vertices(w, v4Ids.vertices, plainLayout, quad);
            extra(w);
        });
    };

    // Counts far beyond the file: must fail before anything is sized from them.
    for (const std::uint32_t count : {5u, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (const std::uint32_t format : {0x112u, 2u, 0x999u}) {
            // A format not known takes at least a byte per vertex: five fit.
            if (format == 0x999u && count == 5) continue;
            ChunkWriter w;
            header44(w, {0, 0, 0}, {1, 1, 1}, 1);
            texture(w, "t", "s");
            // 128 zero bytes hold four 32-byte records of format 0x112, so even count 5 claims
            // more than the chunk holds.
            w.begin(3).u32(format).u32(count).zeros(4 * 32).end();
            list.push_back({"vertex count", w.bytes(), "vertex count"});
        }
        // The chunk carries three indices whatever count it claims, so count 5 already needs 10
        // bytes where only 6 are present.
        list.push_back(
            {"index count", withVertices([&](ChunkWriter& w) { w.begin(4).u32(count).u16(0).u16(1).u16(2).end(); }),
             "index count"});
        list.push_back({"window count", withVertices([&](ChunkWriter& w) {
                            indices(w, 4, {0, 1, 2});
                            // Sixteen reserved bytes, the count, then one 8-byte window, so any
                            // count above 1 runs past the chunk.
                            w.begin(6).zeros(16).u32(count).u32(0).u16(1).u16(3).end();
                        }),
                        "window count"});
    }
    // quad has four vertices, so index 4 is out of range. The reason names its value and its
    // position in the list.
    list.push_back({"index not below the vertex count",
                    withVertices([](ChunkWriter& w) { indices(w, 4, {0, 1, 4}); }), "index 4 at position 2"});
    // A two-vertex chunk follows the indices. The expected reason shows the indices judged against
    // it, so 3 at position 1 fails although it fit the first chunk.
    list.push_back({"index of a later vertex chunk with fewer vertices", withVertices([](ChunkWriter& w) {
                        indices(w, 4, {0, 3, 2});
                        vertices(w, 3, plainLayout, std::span(quad, 2));
                    }),
                    "index 3 at position 1"});
    // Offset 3 with 2 triangles needs indices up to 3 + 6 = 9, but the list holds 6.
    list.push_back({"window past the index list", withVertices([](ChunkWriter& w) {
                        indices(w, 4, {0, 1, 2, 1, 2, 3});
                        windows(w, {{3, 2}});
                    }),
                    "first window"});
    // An offset close to the 32-bit maximum, where offset plus length wraps if summed in 32 bits.
    // It must still be rejected.
    list.push_back({"window offset past the index list", withVertices([](ChunkWriter& w) {
                        indices(w, 4, {0, 1, 2});
                        windows(w, {{0xFFFFFFF0u, 1}});
                    }),
                    "first window"});
    // Ten bytes cannot hold the 16 reserved bytes that precede the window count.
    list.push_back({"window chunk without its reserved bytes",
                    withVertices([](ChunkWriter& w) { w.begin(6).zeros(10).end(); }), "chunk 6"});
    // The first header chunk is whole. The second, at 40 bytes, must be rejected.
    list.push_back({"short 44-byte header", [] {
                        ChunkWriter w;
                        w.begin(1).zeros(44).end();
                        w.begin(1).zeros(40).end();
                        return w.bytes();
                    }(),
                    "header needs 44 bytes"});
    // Five floats give 20 of the 24 bytes that two box corners need.
    list.push_back({"short box", [] {
                        ChunkWriter w;
                        header4(w);
                        texture(w, "t", "s");
                        w.begin(6).floats({0, 0, 0, 1, 1}).end();
                        return w.bytes();
                    }(),
                    "box needs 24 bytes"});
    // The chunk ends after the format word, leaving no bytes for the count.
    list.push_back({"short vertex chunk",
                    oneMesh([](ChunkWriter& w) { w.begin(3).u32(0x112).end(); }), "vertex count needs 4 bytes"});
    list.push_back({"top-level chunk past the end of the file", [] {
                        ChunkWriter w = ogf::oneMeshV4();
                        // starts[3] is the index chunk after header, texture and vertices. Its
                        // size becomes 1000, far past the file.
                        w.patchU32(4 + topLevelStarts(w.bytes())[3], 1000);
                        return w.bytes();
                    }(),
                    "runs past the end of the file"});
    list.push_back({"children chunk past the end of the file", [] {
                        ChunkWriter w = ogf::childrenV4();
                        // starts[1] is the children chunk 9. A size of 0xFFFFFFFF must be reported
                        // against that chunk.
                        w.patchU32(4 + topLevelStarts(w.bytes())[1], 0xFFFFFFFFu);
                        return w.bytes();
                    }(),
                    "chunk 9"});
    // Inside a child, a chunk whose size overshoots the child (the range walk would
    // otherwise read heads from the middle of the next chunk).
    list.push_back({"chunk past the end of its child", [] {
                        ChunkWriter w;
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        w.begin(9).begin(0);
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        texture(w, "t", "s");
                        const std::size_t head = w.size();
                        vertices(w, 3, plainLayout, quad);
                        w.end().end();
                        w.begin(20).zeros(200).end();
                        // head is the vertex chunk's offset. Growing its size by 16 pushes it past
                        // its child into chunk 20, whose 200 bytes keep it inside the file. The
                        // payload is 4 + 4 + 4 × 32 = 136 bytes, the number the reason reports as
                        // left.
                        w.patchU32(head + 4, wordAt(w.bytes(), head + 4) + 16);
                        return w.bytes();
                    }(),
                    "only 136 bytes are left in its range"});
    list.push_back({"sizes that leave a partial head at the end of a child", [] {
                        ChunkWriter w;
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        w.begin(9).begin(0);
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        texture(w, "t", "s");
                        // Five loose bytes close the child, fewer than the eight a chunk head
                        // needs.
                        w.zeros(5);
                        w.end().end();
                        return w.bytes();
                    }(),
                    "too few for a chunk head"});
    list.push_back({"child past the end of the file", [] {
                        ChunkWriter w;
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        // The 52-byte header chunk ends at 52 and chunk 9's head takes 8 more, so
                        // this child head sits at offset 60. It claims 500 bytes the file lacks.
                        w.begin(9).u32(0).u32(500).end();
                        return w.bytes();
                    }(),
                    "chunk 0 at offset 60"});
    list.push_back({"child past the end of its children chunk", [] {
                        ChunkWriter w;
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        w.begin(9).begin(0);
                        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
                        // After the 8-byte child head and the 52-byte header chunk, w.size() - 60
                        // is where the child head starts.
                        const std::size_t child = w.size() - 52 - 8;
                        w.end().end();
                        w.begin(20).zeros(100).end();
                        // The child now claims 72 bytes, though chunk 9 holds only its 52. The 100
                        // bytes of chunk 20 keep that range inside the file, so only the
                        // children-chunk bound catches it.
                        w.patchU32(child + 4, 52 + 20);
                        return w.bytes();
                    }(),
                    "past the end of its children chunk"});
    return list;
}

TEST(BrokenOgf, DamagedFieldsFailWithAReason) {
    for (const Damage& d : damagedFixtures()) {
        SCOPED_TRACE(d.name);
        const LoadResult r = loadModelFromMemory(d.bytes);
        EXPECT_FALSE(r.model);
        // Each damaged file must fail, and its error must contain the listed words.
        EXPECT_NE(r.error.find(d.reason), std::string::npos) << r.error;
    }
}

}  // namespace
