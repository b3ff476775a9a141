// morvane's glTF output as a process: textures found under the configured base
// paths, decoded, stored once each and noted when missing or broken; no texture read
// by any other format; and the files judged by the Khronos validator, Blender and
// assimp.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "assimp_info.h"
#include "glb_reader.h"
#include "gltf_tools.h"
#include "image_fixtures.h"
#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

void saveText(const fs::path& path, const std::string& text) { saveFile(path, {text.begin(), text.end()}); }

// A model with one triangle per (texture, shader) pair, saved as an OGF file.
void saveModel(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& materials) {
    std::vector<Mesh> meshes;
    std::vector<Material> table;
    for (std::uint32_t m = 0; m < materials.size(); ++m) {
        meshes.push_back(makeMesh(rampVertices(3), {0, 1, 2}, m));
        table.push_back(makeMaterial(materials[m].first, materials[m].second));
    }
    std::string error;
    ASSERT_TRUE(callWriter(writeOgf, path, makeModel(meshes, table), error)) << error;
}

// "Lumeno.cfg" with two base paths, and texture files under them.
void saveTextures(const fs::path& dir) {
    saveText(dir / "Lumeno.cfg", std::string("tex\\\0more\\\0", 11));
    saveFile(dir / "tex/pic.tga", tgaPicture(24, false, false));  // stored bottom row first
    saveFile(dir / "more/sub/grey.tga", tgaGrey());
    saveFile(dir / "tex/broken.dds", ddsHeader({}).bytes());  // no pixel data after the header
}

std::vector<std::uint8_t> rgbaOf(std::initializer_list<Rgba> pixels) {
    std::vector<std::uint8_t> bytes;
    for (const Rgba& p : pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    return bytes;
}

ProcessResult morvaneIn(const fs::path& cwd, const std::vector<std::string>& args) {
    return runProcess(MORVANE_PATH, args, cwd.string());
}

TEST(MorvaneGlb, EmbedsEachTextureFileOnceAndNotesWhatIsLeftOut) {
    const fs::path dir = scratchDir();
    saveTextures(dir);
    saveModel(dir / "model.ogf", {{"pic", "default"},
                                  {"PIC", "models\\trans"},  // the same file, found ignoring case
                                  {"sub\\grey", "default"},  // under the second base path
                                  {"missing", "default"},
                                  {"broken", "default"},
                                  {"", "default"},  // no texture: nothing to note
                                  {"pic", "models\\model"}});
    const ProcessResult r = morvaneIn(dir, {"10", "model.ogf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "converting 'model.ogf' to 'model.glb' ... OK, [glTF format, meshes:7, materials:7]\n");
    const std::string missingNote = "MORVANE: texture 'missing' left out: not found under the base paths\n";
    const std::string brokenNote = "MORVANE: texture 'broken' left out: tex/broken.dds: ";
    ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(r.err.rfind(missingNote, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find(brokenNote), missingNote.size()) << r.err;

    const Glb glb = parseGlb(readBytes((dir / "model.glb").string()));
    ASSERT_EQ(glb.json.at("images").size(), 2u);
    const DecodedPng pic = embeddedImage(glb, 0), grey = embeddedImage(glb, 1);
    EXPECT_EQ(pic.rgba, rgbaOf({testPicture[0], testPicture[1], testPicture[2], testPicture[3]}));  // top row first
    EXPECT_EQ(grey.rgba, rgbaOf({{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}));

    const int expectedImage[] = {0, 0, 1, -1, -1, -1, 0};
    const auto& materials = glb.json.at("materials");
    ASSERT_EQ(materials.size(), std::size(expectedImage));
    for (std::size_t m = 0; m < materials.size(); ++m) {
        const auto& pbr = materials[m].at("pbrMetallicRoughness");
        EXPECT_EQ(pbr.contains("baseColorTexture") ? pbr["baseColorTexture"]["index"].get<int>() : -1, expectedImage[m])
            << m;
    }
    EXPECT_EQ(materials[1].value("alphaMode", ""), "BLEND");  // "trans" with a texture
}

// Which of the texture files and the configuration file a process opened or read.
class OpenedFiles {
public:
    explicit OpenedFiles(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        dirWatch_ = ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS);
        texWatch_ = ::inotify_add_watch(fd_, (dir / "tex").c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenedFiles() { ::close(fd_); }
    bool watching() const { return fd_ >= 0 && dirWatch_ >= 0 && texWatch_ >= 0; }

    // The names seen since the last call: "Lumeno.cfg" and "tex/..." (the folder itself as "tex/").
    std::set<std::string> take() {
        std::set<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const std::string name = event->len > 0 ? event->name : "";
                if (event->wd == texWatch_) names.insert("tex/" + name);
                if (event->wd == dirWatch_ && name == "Lumeno.cfg") names.insert(name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_, dirWatch_ = -1, texWatch_ = -1;
};

TEST(MorvaneGlb, OnlyTheGltfOutputReadsTextures) {
    const fs::path dir = scratchDir();
    saveTextures(dir);
    saveModel(dir / "model.ogf", {{"pic", "default"}});
    OpenedFiles opened(dir);
    ASSERT_TRUE(opened.watching());
    for (int format = 0; format <= 9; ++format) {
        const ProcessResult r = morvaneIn(dir, {std::to_string(format), "model.ogf", "out"});
        EXPECT_EQ(r.exitCode, 0) << format << r.err;
        EXPECT_EQ(opened.take(), std::set<std::string>{}) << format;
    }
    const ProcessResult r = morvaneIn(dir, {"10", "model.ogf", "out"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::set<std::string> seen = opened.take();
    EXPECT_TRUE(seen.contains("Lumeno.cfg"));
    EXPECT_TRUE(seen.contains("tex/pic.tga"));
}

// The real models: the crate with its two textures, the crate with none found, and
// every sample OGF and editor object that loads.
struct Conversion {
    std::string name, source;
    fs::path cwd;  // where morvane runs: its Lumeno.cfg and textures, if any
};

std::vector<Conversion> realConversions(const fs::path& scratch) {
    const fs::path samples = LUMENO_SOURCE_DIR "/samples";
    std::vector<Conversion> list = {{"crate", (samples / "crate.ogf").string(), samples},
                                    {"crate without textures", (samples / "crate.ogf").string(), scratch}};
    const fs::path xray = LUMENO_SAMPLES_DIR "/xray";
    if (!fs::is_directory(xray)) return list;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(xray))
        if (entry.path().extension() == ".ogf" || entry.path().extension() == ".object") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (loadModel(file.string()).model) list.push_back({file.filename().string(), file.string(), scratch});
    return list;
}

TEST(GltfValidator, AcceptsTheCrateAndEverySample) {
    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const fs::path dir = scratchDir();
    const auto conversions = realConversions(dir);
    if (conversions.size() == 2) std::cout << "[ NOTE ] " << LUMENO_SAMPLES_DIR << " is not there: crate only\n";
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        const std::string out = (dir / "out.glb").string();
        const ProcessResult converted = morvaneIn(c.cwd, {"10", c.source, out});
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        const std::size_t images = parseGlb(readBytes(out)).json.value("images", nlohmann::json::array()).size();
        EXPECT_EQ(images, c.name == "crate" ? 2u : 0u);
        const ProcessResult r = validateGltf(out);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
}

// Blender's (vertices, faces) per mesh, in a stable order.
std::multiset<std::pair<long, long>> meshCounts(const nlohmann::json& imported) {
    std::multiset<std::pair<long, long>> counts;
    for (const auto& mesh : imported.at("meshes")) counts.insert({mesh.at("vertices").get<long>(), mesh.at("faces").get<long>()});
    return counts;
}

std::multiset<std::pair<long, long>> meshCounts(const AssimpInfo& info) {
    std::multiset<std::pair<long, long>> counts;
    for (const AssimpMesh& mesh : info.meshTable) counts.insert({mesh.vertices, mesh.faces});
    return counts;
}

// Blender takes the glTF, OBJ and COLLADA files with assimp's vertex and face count
// for every mesh. Its STL importer joins the corners that share a position, where
// assimp keeps one vertex per position and facet normal: the same one mesh and the
// same faces, and one vertex per distinct position.
TEST(Blender, ImportsOurFilesWithAssimpsCounts) {
    if (!haveBlender()) GTEST_SKIP() << blenderMissing;
    if (!haveAssimp()) GTEST_SKIP() << "assimp is not installed";
    const fs::path dir = scratchDir();
    const fs::path samples = LUMENO_SOURCE_DIR "/samples";
    std::vector<Conversion> inputs = {{"crate", (samples / "crate.ogf").string(), samples}};
    for (const char* sample : {"test_fmt_ogf_pm_act.ogf", "test_level_4.object"}) {
        const fs::path path = fs::path(LUMENO_SAMPLES_DIR "/xray") / sample;
        if (fs::exists(path)) inputs.push_back({sample, path.string(), dir});
    }
    const std::pair<const char*, const char*> formats[] = {{"10", "glb"}, {"1", "obj"}, {"5", "dae"}, {"7", "stl"}};
    for (const Conversion& input : inputs) {
        const LoadResult loaded = loadModel(input.source);
        ASSERT_TRUE(loaded.model) << loaded.error;
        std::vector<std::string> files;
        for (const auto& [format, extension] : formats) {
            files.push_back((dir / "out.").string() + extension);
            ASSERT_EQ(morvaneIn(input.cwd, {format, input.source, files.back()}).exitCode, 0) << files.back();
        }
        std::string log;
        const auto imported = blenderImport(files, log);
        for (const std::string& file : files) {
            SCOPED_TRACE(input.name + " " + file);
            ASSERT_TRUE(imported.contains(file)) << log;
            const AssimpInfo info = assimpInfo(file);
            ASSERT_EQ(info.exitCode, 0) << info.output;
            if (!file.ends_with(".stl")) {
                EXPECT_EQ(meshCounts(imported.at(file)), meshCounts(info));
                continue;
            }
            std::set<std::array<float, 3>> positions;
            for (const Mesh& mesh : loaded.model->meshes)
                for (std::size_t p = 0; p < mesh.indices.size() / 3 * 3; ++p) {
                    const Vertex& v = mesh.vertices[mesh.indices[p]];
                    positions.insert({v.x, v.y, v.z});
                }
            EXPECT_EQ(meshCounts(imported.at(file)),
                      (std::multiset<std::pair<long, long>>{{static_cast<long>(positions.size()), info.faces}}));
        }
    }
}

// The crate's .glb in Blender: its two meshes, and its two images at the sizes of the
// texture files (a TGA and a DDS, read from their headers).
TEST(Blender, ImportsTheCratesTextures) {
    if (!haveBlender()) GTEST_SKIP() << blenderMissing;
    const fs::path samples = LUMENO_SOURCE_DIR "/samples";
    const LoadResult crate = loadModel((samples / "crate.ogf").string());
    ASSERT_TRUE(crate.model) << crate.error;
    std::multiset<std::pair<long, long>> meshes;
    for (const Mesh& mesh : crate.model->meshes) meshes.insert({vertexCount(mesh), indexCount(mesh) / 3});
    const auto tga = readBytes((samples / "gamedata/textures/crate/crate_wood.tga").string());
    const auto dds = readBytes((samples / "gamedata/textures/crate/crate_grate.dds").string());
    const std::multiset<std::pair<long, long>> sizes = {{le16(tga, 12), le16(tga, 14)}, {le32(dds, 16), le32(dds, 12)}};

    const std::string out = scratchDir() + "/crate.glb";
    ASSERT_EQ(morvaneIn(samples, {"10", "crate.ogf", out}).exitCode, 0);
    std::string log;
    const auto imported = blenderImport({out}, log);
    ASSERT_TRUE(imported.contains(out)) << log;
    EXPECT_EQ(meshCounts(imported.at(out)), meshes);
    std::multiset<std::pair<long, long>> importedSizes;
    for (const auto& image : imported.at(out).at("images")) importedSizes.insert({image.at("width").get<long>(), image.at("height").get<long>()});
    EXPECT_EQ(importedSizes, sizes);
}

}  // namespace
