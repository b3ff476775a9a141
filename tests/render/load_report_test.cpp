// The load report "object.log": exact lines for a model built in code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "load_report.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file byte for byte, so line endings and any trailing text take part in the exact
// comparison.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a material with the four fields the report prints. A texture of 0 makes the report say
// NOT FOUND; a nonzero one, such as 7, prints as OK (007).
Material material(const char* textureName, const char* shaderName, MaterialFlags flags, std::uint32_t texture) {
    Material m;
    m.textureName = textureName;
    m.shaderName = shaderName;
    m.flags = flags;
    m.texture = texture;
    return m;
}

// Appends six identical sky materials after the file's own. The tests pass 6 as the sky count, so
// the report leaves these out of the count, the list and the texture memory lines.
void appendSky(Model& model) {
    for (int n = 0; n < 6; ++n) model.materials.push_back(material("sky\\sky", "default", 0, 40));
}

class LoadReportTest : public testing::Test {
protected:
    void TearDown() override { fs::remove(path_); }
    // The process id in the name keeps concurrent test runs from sharing one report file; TearDown
    // removes it after each test.
    const fs::path path_ = fs::temp_directory_path() / ("lumeno_object_" + std::to_string(::getpid()) + ".log");
};

TEST_F(LoadReportTest, WritesEveryLineOfTheReport) {
    Model model;
    model.name = "ship.ogf";
    model.type = modeltype::ogf4;
    model.center = {1.5f, -2.25f, 0};
    model.meshes.resize(3);
    model.vertexTotal = 100;
    model.indexTotal = 300;
    model.materials = {material("act\\hull", "models\\model", 0, 7), material("fx\\glass", "models\\window", 6, 0)};
    appendSky(model);

    // Worked numbers: 8 materials minus 6 sky gives "materials 2", and 300 indexes make 100 polys.
    // Vertex memory is 100 × 32 = 3200 and index memory is 300 × 2 = 600. Each texture line is
    // width × height × 3 or 4 bytes times the 2 file materials, e.g. 256 × 256 × 3 × 2 = 393216.
    // Only the first base path appears in the report.
    ASSERT_TRUE(writeLoadReport(model, {"gamedata\\textures\\", "mods\\"}, 6, path_.string()));
    EXPECT_EQ(readText(path_),
              "-- init --\n"
              "model name 'ship.ogf'\n"
              "model type 0x4444\n"
              "base path to textures 'gamedata\\textures\\'\n"
              "center 1.500000, -2.250000, 0.000000\n"
              "meshes 3 ( vertexes 100, indexes 300 polys 100 )\n"
              "materials 2\n"
              "[000] 0x00, 'act\\hull', 'models\\model' - OK (007)\n"
              "[001] 0x06, 'fx\\glass', 'models\\window' - NOT FOUND\n"
              "- memory -\n"
              "vertices memory use 3200 bytes\n"
              "indices memory use 600 bytes\n"
              "RGB texture 256x256 memory use    393216 bytes\n"
              "RGBA texture 256x256 memory use    524288 bytes\n"
              "RGB texture 512x512 memory use   1572864 bytes\n"
              "RGBA texture 512x512 memory use   2097152 bytes\n"
              "RGB texture 1024x1024 memory use   6291456 bytes\n"
              "RGBA texture 1024x1024 memory use   8388608 bytes\n"
              "-- done --\n");
}

TEST_F(LoadReportTest, CountsOnlyTheFileMaterials) {
    struct Case {
        std::size_t fileMaterials;
        bool sky;
        const char* count;
        const char* rgb256;
        const char* rgba1024;
    };
    // Texture memory scales with the file materials. RGB 256 is 196608 per material, so 10 give
    // 1966080. RGBA 1024 is 4194304 per material, so 3 give 12582912. Zero materials give zero.
    const Case cases[] = {
        {0, true, "materials 0\n", "memory use         0 bytes", "memory use         0 bytes"},
        {10, true, "materials 10\n", "memory use   1966080 bytes", "memory use  41943040 bytes"},
        // A load without the sky keeps its last materials in the report.
        {3, false, "materials 3\n", "memory use    589824 bytes", "memory use  12582912 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Model model;
        model.type = modeltype::dds;
        model.materials.assign(c.fileMaterials, material("t", "default", 0, 0));
        if (c.sky) appendSky(model);
        // Without the sky, 0 is passed as the sky count, so every material in the model is
        // counted.
        ASSERT_TRUE(writeLoadReport(model, {}, c.sky ? 6 : 0, path_.string()));
        const std::string text = readText(path_);
        EXPECT_NE(text.find("model type 0x20534444\n"), std::string::npos);
        EXPECT_NE(text.find("base path to textures ''\n"), std::string::npos);
        EXPECT_NE(text.find(c.count), std::string::npos);
        EXPECT_NE(text.find(std::string("RGB texture 256x256 ") + c.rgb256), std::string::npos);
        EXPECT_NE(text.find(std::string("RGBA texture 1024x1024 ") + c.rgba1024), std::string::npos);
        // No sky material's name may appear anywhere in the report.
        EXPECT_EQ(text.find("sky"), std::string::npos);
    }
}

TEST_F(LoadReportTest, ReplacesAnEarlierReportAndFailsWhereItCannotWrite) {
    Model model;
    appendSky(model);
    { std::ofstream(path_, std::ios::binary) << std::string(5000, 'Q'); }
    ASSERT_TRUE(writeLoadReport(model, {}, 6, path_.string()));
    const std::string text = readText(path_);
    EXPECT_TRUE(text.starts_with("-- init --\n"));
    EXPECT_TRUE(text.ends_with("-- done --\n"));
    EXPECT_EQ(text.find('Q'), std::string::npos);
    // This folder does not exist, so opening the report fails and the writer must return false.
    EXPECT_FALSE(writeLoadReport(model, {}, 6, (fs::temp_directory_path() / "no_such_folder_lumeno" / "object.log").string()));
}

}  // namespace
