// morvane run as a process: failures of the writers reach the exit status, and the
// output of every format imports into an independent reader (assimp) with the counts
// of meshes, vertices and faces that the model predicts.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>

#include "assimp_info.h"
#include "chunk_writer.h"
#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

// morvane with a format, a source and a destination.
ProcessResult morvane(const std::string& format, const std::string& source, const std::string& destination) {
    return runProcess(MORVANE_PATH, {format, source, destination});
}

std::string saveOgf(const Model& model, const std::string& path) {
    std::string error;
    EXPECT_TRUE(callWriter(writeOgf, path, model, error)) << error;
    return path;
}

TEST(Writers, ReportAFileThatCannotBeCreated) {
    const Model model = makeModel({makeMesh(rampVertices(3), {0, 1, 2})}, {makeMaterial("t")});
    const std::string path = scratchDir() + "/missing/out";
    for (Writer writer : {writeAse, writeDae, writeMs3d, writeOgf, writeLwo}) {
        std::string error;
        EXPECT_FALSE(callWriter(writer, path, model, error));
        EXPECT_NE(error.find("cannot create '" + path + "'"), std::string::npos) << error;
    }
}

// A model that a writer refuses gives its reason, no "OK" line, no file and status 1.
TEST(MorvaneFormats, RefusedModelFailsTheRun) {
    const std::string dir = scratchDir();
    ChunkWriter headerOnly;
    headerOnly.begin(1).u8(4).u8(0).u16(0).zeros(40).end();
    const struct {
        const char* format;
        std::string source;
        const char* reason;
    } cases[] = {
        {"8", saveOgf(makeModel({makeMesh(std::vector<Vertex>(65535), {})}, {makeMaterial("t")}), dir + "/big.ogf"),
         "65535 vertices, MS3D holds at most 65534"},
        {"8", saveOgf(makeModel(std::vector<Mesh>(257, makeMesh(rampVertices(3), {0, 1, 2})), {makeMaterial("t")}),
                      dir + "/many.ogf"),
         "257 meshes, MS3D holds at most 256"},
        {"9", headerOnly.save(dir + "/empty.ogf"), "no meshes"},
    };
    for (const auto& c : cases) {
        const std::string destination = dir + "/out";
        const ProcessResult r = morvane(c.format, c.source, destination);
        EXPECT_EQ(r.exitCode, 1) << c.format;
        EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(destination)) << c.format;
    }
}

TEST(MorvaneFormats, LwoIsWrittenUnderTheDerivedName) {
    const std::string dir = scratchDir();
    const Model model = makeModel({makeMesh(rampVertices(3), {0, 1, 2})}, {makeMaterial("t")});
    const std::string source = saveOgf(model, dir + "/m.ogf");
    const ProcessResult r = runProcess(MORVANE_PATH, {"4", source});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "converting '" + source + "' to '" + dir +
                         "/m.lwo' ... OK, [LWO format, meshes:1, materials:1]\n");
    EXPECT_EQ(readText(dir + "/m.lwo").substr(8, 4), "LWO2");
}

// ---- Import into assimp ---------------------------------------------------------

struct Counts {
    std::size_t meshes = 0, vertices = 0, faces = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.meshes << " meshes, " << c.vertices << " vertices, " << c.faces << " faces";
}

// What assimp reports, as in its "Meshes:", "Vertices:" and "Faces:" lines.
Counts countsOf(const AssimpInfo& info) {
    return {static_cast<std::size_t>(info.meshes), static_cast<std::size_t>(info.vertices),
            static_cast<std::size_t>(info.faces)};
}

enum class Join { cornerPerFace, fullVertex, position, positionAndFacetNormal };

struct Format {
    const char* number;
    const char* extension;
    // How assimp's vertex count follows from the model:
    // - OBJ, SMD, COLLADA, MS3D and glTF carry position, normal and texture coordinate per
    //   vertex; assimp gives every face corner its own vertex and then joins identical
    //   ones, which leaves one per distinct vertex of each mesh.
    // - DXF carries positions only: one vertex per distinct position of each mesh.
    // - STL puts everything in one mesh and carries a facet normal per triangle: one
    //   vertex per distinct pair of position and facet normal.
    // - The ASE and LWO readers rebuild normals from smoothing groups or the smoothing
    //   angle, and the tangents then split vertices in ways that depend on the shape;
    //   these two are imported raw, where every face corner is a vertex of its own.
    Join join;
};

constexpr Format formats[] = {
    {"1", "obj", Join::fullVertex},  {"2", "ase", Join::cornerPerFace},   {"3", "smd", Join::fullVertex},
    {"4", "lwo", Join::cornerPerFace}, {"5", "dae", Join::fullVertex},    {"6", "dxf", Join::position},
    {"7", "stl", Join::positionAndFacetNormal}, {"8", "ms3d", Join::fullVertex}, {"10", "glb", Join::fullVertex},
};

Counts expectedCounts(const Model& model, Join join) {
    Counts c;
    std::set<std::array<float, 6>> stlVertices;
    for (const Mesh& mesh : model.meshes) {
        const std::size_t triangles = mesh.indices.size() / 3;
        if (triangles == 0) continue;
        ++c.meshes;
        c.faces += triangles;
        std::set<std::array<float, 8>> distinct;
        for (std::size_t p = 0; p < 3 * triangles; ++p) {
            const Vertex& v = mesh.vertices[mesh.indices[p]];
            const Normal& n = mesh.normals[mesh.indices[p]];
            if (join == Join::fullVertex) distinct.insert({v.x, v.y, v.z, n.x, n.y, n.z, v.u, v.v});
            if (join == Join::position) distinct.insert({v.x, v.y, v.z});
            if (join == Join::positionAndFacetNormal) {
                const Normal& facet = mesh.normals[mesh.indices[p - p % 3]];
                stlVertices.insert({v.x, v.y, v.z, facet.x, facet.y, facet.z});
            }
        }
        c.vertices += join == Join::cornerPerFace ? 3 * triangles : distinct.size();
    }
    if (join == Join::positionAndFacetNormal) {
        c.meshes = 1;
        c.vertices = stlVertices.size();
    }
    return c;
}

struct Input {
    const char* name;
    // The source file: a path, or a fixture made in `dir`.
    std::string (*make)(const std::string& dir);
};

std::string crate(const std::string&) { return LUMENO_SOURCE_DIR "/samples/crate.ogf"; }
template <const char* file>
std::string sample(const std::string&) {
    return std::string(LUMENO_SAMPLES_DIR "/xray/") + file;
}
constexpr char gl[] = "test_fmt_ogf_gl.ogf", pm1[] = "test_fmt_ogf_pm_1_link.ogf", pmAct[] = "test_fmt_ogf_pm_act.ogf",
               st[] = "test_fmt_ogf_st.ogf", v3[] = "test_fmt_ogf_v3.ogf";

// One triangle and a stray index that makes no triangle.
std::string oneTriangle(const std::string& dir) {
    return saveOgf(makeModel({makeMesh({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, -1, 0, 0, 1}}, {0, 1, 2, 1}, 0,
                                       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}})},
                             {makeMaterial("tri")}),
                   dir + "/triangle.ogf");
}

// A quad of two triangles that share an edge, and two quads side by side whose seam
// repeats two positions with other texture coordinates; a vertex that no triangle uses.
std::string seamedStrip(const std::string& dir) {
    const Normal up{0, -1, 0};
    Mesh quad = makeMesh({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 0, 1, 1, 1}, {0, 0, 1, 0, 1}}, {0, 1, 2, 0, 2, 3}, 0,
                         {up, up, up, up});
    Mesh strip = makeMesh({{0, 0, 2, 0, 0},
                           {1, 0, 2, 0.5f, 0},
                           {1, -1, 2, 0.5f, 1},
                           {0, -1, 2, 0, 1},
                           {1, 0, 2, 0.6f, 0},
                           {2, 0, 2, 1, 0},
                           {2, -1, 2, 1, 1},
                           {1, -1, 2, 0.6f, 1},
                           {9, 9, 9, 0, 0}},
                          {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1, std::vector<Normal>(9, Normal{0, 0, -1}));
    return saveOgf(makeModel({quad, strip}, {makeMaterial("floor"), makeMaterial("wall", "models\\model_aref")}),
                   dir + "/strip.ogf");
}

class AssimpImport : public ::testing::TestWithParam<Input> {};

TEST_P(AssimpImport, EveryFormatGivesTheExpectedCounts) {
    if (!haveAssimp()) GTEST_SKIP() << "assimp is not installed";
    const std::string dir = scratchDir();
    const std::string source = GetParam().make(dir);
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not there";
    const LoadResult loaded = loadModel(source);
    ASSERT_TRUE(loaded.model) << loaded.error;

    for (const Format& f : formats) {
        SCOPED_TRACE(f.extension);
        const std::string out = dir + "/out." + f.extension;
        const ProcessResult converted = morvane(f.number, source, out);
        ASSERT_EQ(converted.exitCode, 0) << converted.out << converted.err;
        const bool raw = f.join == Join::cornerPerFace;
        const AssimpInfo info = assimpInfo(out, raw ? std::vector<std::string>{"-r"} : std::vector<std::string>{});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(countsOf(info), expectedCounts(*loaded.model, f.join));
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, AssimpImport,
                         ::testing::Values(Input{"crate", crate}, Input{"gl", sample<gl>}, Input{"pm1", sample<pm1>},
                                           Input{"pmAct", sample<pmAct>}, Input{"st", sample<st>},
                                           Input{"v3", sample<v3>}, Input{"oneTriangle", oneTriangle},
                                           Input{"seamedStrip", seamedStrip}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
