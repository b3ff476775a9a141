// Real editor objects written by other tools: they load, and the converter's OBJ of each
// reads back in an independent importer with the same counts.
#include "sample_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model.h"

namespace {

namespace fs = std::filesystem;

// The root comes from the LUMENO_SAMPLES_DIR macro. Both tests skip when no .object files are
// found there.
const fs::path xrayDir = fs::path(LUMENO_SAMPLES_DIR) / "xray";

// Directory iteration order is unspecified, so the list is sorted to run the files in a fixed
// order. A missing folder gives an empty list.
std::vector<fs::path> editorObjects() {
    std::vector<fs::path> files;
    if (!fs::is_directory(xrayDir)) return files;
    for (const auto& entry : fs::directory_iterator(xrayDir))
        if (entry.path().extension() == ".object") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Two samples are singled out by file name. The compressed one must be refused with a matching
// error, and the damaged one must either load or give an error.
bool isCompressed(const fs::path& file) { return file.filename() == "test_fmt_old.object"; }
bool isDamaged(const fs::path& file) { return file.filename() == "test_fmt_broken.object"; }

TEST(SampleFiles, EditorObjectsLoad) {
    const auto files = editorObjects();
    if (files.empty()) GTEST_SKIP() << "no samples in " << xrayDir;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const LoadResult r = loadModel(file.string());
        if (isCompressed(file)) {
            EXPECT_FALSE(r.model);
            EXPECT_NE(r.error.find("compressed editor objects"), std::string::npos) << r.error;
        } else if (isDamaged(file)) {
            EXPECT_TRUE(r.model || !r.error.empty());
        } else {
            ASSERT_TRUE(r.model) << r.error;
            EXPECT_FALSE(r.model->meshes.empty());
            EXPECT_GT(r.model->indexTotal, 0u);
        }
    }
}

TEST(SampleFiles, ConvertedObjectsImportWithTheSameCounts) {
    const auto files = editorObjects();
    if (files.empty()) GTEST_SKIP() << "no samples in " << xrayDir;
    if (!haveAssimp()) GTEST_SKIP() << "assimp is not on PATH";
    for (const fs::path& file : files) {
        if (isCompressed(file) || isDamaged(file)) continue;
        SCOPED_TRACE(file.filename().string());
        const LoadResult r = loadModel(file.string());
        ASSERT_TRUE(r.model) << r.error;
        const fs::path obj = fs::path(testing::TempDir()) / (file.stem().string() + ".obj");
        // Runs the converter at MORVANE_PATH with argument 1 and single-quoted input and output
        // paths, discarding stdout. A nonzero exit fails the file.
        const std::string command =
            std::string(MORVANE_PATH) + " 1 '" + file.string() + "' '" + obj.string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // Compares mesh, face and used-vertex counts with the model loaded in-process.
        expectImportedCounts(obj, *r.model);
        fs::remove(obj);
    }
}

}  // namespace
