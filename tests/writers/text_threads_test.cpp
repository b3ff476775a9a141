// The text writers format long runs of records on two threads in blocks: the file
// must hold the very bytes of one thread, block seams and the short last block
// included, and a failed write must still be reported.
#include <gtest/gtest.h>

#include "output_file.h"
#include "writer_test_support.h"
#include "writers.h"

namespace {

// Restores the automatic thread count when a test ends.
struct ThreadSetting {
    explicit ThreadSetting(unsigned threads) { OutputFile::setThreads(threads); }
    ~ThreadSetting() { OutputFile::setThreads(0); }
};

// One mesh of 4 blocks and 5 records (5 blocks of vertex records, an odd count) and
// exactly 4 blocks of triangles (an even count, the last one full); a second mesh
// below the size that is shared at all. Awkward floats throughout.
Model blockModel() {
    const std::size_t vertices = 4 * OutputFile::blockRecords + 5, triangles = 4 * OutputFile::blockRecords;
    std::vector<Vertex> big(vertices);
    std::vector<Normal> normals(vertices);
    for (std::size_t k = 0; k < vertices; ++k) {
        const float f = static_cast<float>(k);
        big[k] = {f * 0.37f - 900.0f, -f / 3.0f, f * 1e-7f, f / 4096.0f, 1.0f - f / 8192.0f};
        normals[k] = {-0.0f, f * 1e5f, 1.0f / (f + 1.0f)};
    }
    std::vector<Index> indices;
    for (std::size_t t = 0; t < triangles; ++t)
        for (std::size_t c = 0; c < 3; ++c) indices.push_back(static_cast<Index>((t * 7 + c * 101) % vertices));
    return makeModel({makeMesh(std::move(big), std::move(indices), 1, std::move(normals)),
                      makeMesh(rampVertices(4), {0, 1, 2, 2, 1, 3}, 0)},
                     {makeMaterial("first"), makeMaterial("second")});
}

TEST(TextWriterThreads, TwoThreadsWriteTheBytesOfOne) {
    const Model model = blockModel();
    const std::string dir = scratchDir();
    const struct {
        const char* name;
        Writer writer;
    } writers[] = {{"obj", writeObj}, {"ase", writeAse}, {"smd", writeSmd},
                   {"dae", writeDae}, {"dxf", writeDxf}, {"stl", writeStl}};
    for (const auto& w : writers) {
        std::string texts[2];
        for (unsigned threads : {1u, 2u}) {
            const ThreadSetting setting(threads);
            // The same name in two folders: OBJ names its own file.
            const std::string folder = dir + "/" + std::to_string(threads);
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/model." + w.name;
            std::string error;
            ASSERT_TRUE(w.writer(path, model, error)) << w.name << ": " << error;
            texts[threads - 1] = readText(path);
        }
        EXPECT_GT(texts[0].size(), 100000u) << w.name;
        EXPECT_TRUE(texts[0] == texts[1]) << w.name << ": " << texts[0].size() << " bytes on one thread, "
                                          << texts[1].size() << " on two";
    }
}

TEST(TextWriterThreads, FullDeviceIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ThreadSetting setting(2);
    std::string error;
    EXPECT_FALSE(writeObj("/dev/full", blockModel(), error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

}  // namespace
