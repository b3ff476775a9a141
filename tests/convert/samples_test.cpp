// Real OGF files written by other tools: each loads, dumps plausibly, and the text
// writers' output of each imports into an independent importer (assimp) with the
// meshes, vertices and faces that our model has.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "assimp_info.h"
#include "model.h"
#include "run_process.h"
#include "temp_dir.h"
#include "call_writer.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> sampleOgfFiles() {
    std::vector<std::string> files;
    const fs::path dir = fs::path(LUMENO_SAMPLES_DIR) / "xray";
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".ogf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

using MeshCounts = AssimpMesh;

std::uint32_t triangles(const Mesh& mesh) { return indexCount(mesh) / 3; }

using Key3 = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
Key3 key(float x, float y, float z) {
    return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z)};
}

// What assimp reports for each format. Its default post-processing joins identical
// corners again, so a format's vertex count is the number of distinct corners that
// the format can tell apart:
// - OBJ: one mesh per model mesh; corners carry position, normal and uv, so every
//   (used, distinct) vertex of ours comes back.
// - SMD: one mesh per material name (the texture name), same corners as OBJ.
// - DXF: one mesh per layer (our mesh); corners carry only a position.
// - STL: a single mesh for the one solid; a corner is a position with its facet normal.
std::vector<MeshCounts> expectedObj(const Model& model) {
    std::vector<MeshCounts> list;
    for (const Mesh& mesh : model.meshes) list.push_back({vertexCount(mesh), triangles(mesh)});
    return list;
}
std::vector<MeshCounts> expectedSmd(const Model& model) {
    std::map<std::string, MeshCounts> byMaterial;
    for (const Mesh& mesh : model.meshes) {
        MeshCounts& c = byMaterial[model.materials[mesh.materialIndex].textureName];
        c.vertices += vertexCount(mesh);
        c.faces += triangles(mesh);
    }
    std::vector<MeshCounts> list;
    for (const auto& [name, counts] : byMaterial) list.push_back(counts);
    return list;
}
std::vector<MeshCounts> expectedDxf(const Model& model) {
    std::vector<MeshCounts> list;
    for (const Mesh& mesh : model.meshes) {
        std::set<Key3> positions;
        for (Index i : mesh.indices) positions.insert(key(mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z));
        list.push_back({static_cast<std::uint32_t>(positions.size()), triangles(mesh)});
    }
    return list;
}
std::vector<MeshCounts> expectedStl(const Model& model) {
    std::set<std::pair<Key3, Key3>> corners;
    std::uint32_t faces = 0;
    for (const Mesh& mesh : model.meshes) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3, ++faces) {
            const Normal& n = mesh.normals[mesh.indices[t]];
            for (std::size_t c = 0; c < 3; ++c) {
                const Vertex& v = mesh.vertices[mesh.indices[t + c]];
                corners.insert({key(v.x, v.y, v.z), key(n.x, n.y, n.z)});
            }
        }
    }
    return {{static_cast<std::uint32_t>(corners.size()), faces}};
}

TEST(Samples, EveryOgfLoadsAndDumpsPlausibly) {
    const std::vector<std::string> files = sampleOgfFiles();
    if (files.empty()) GTEST_SKIP() << "no samples under " << LUMENO_SAMPLES_DIR;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const LoadResult r = loadModel(file);
        ASSERT_TRUE(r.model) << r.error;
        const Model& m = *r.model;
        EXPECT_TRUE(m.type == modeltype::ogf4 || m.type == modeltype::ogf3);
        ASSERT_FALSE(m.meshes.empty());
        for (const Mesh& mesh : m.meshes) {
            EXPECT_GT(vertexCount(mesh), 0u);
            EXPECT_GT(indexCount(mesh), 0u);
            EXPECT_EQ(indexCount(mesh) % 3, 0u);
        }
        // The dump names every mesh with its counts, and the sums.
        const ProcessResult dump = runProcess(MORVANE_PATH, {"0", file});
        EXPECT_EQ(dump.exitCode, 0);
        std::uint32_t vertexSum = 0, indexSum = 0;
        for (std::size_t k = 0; k < m.meshes.size(); ++k) {
            char line[128];
            std::snprintf(line, sizeof line, "mesh[%05zu]='Mesh_%05zu', vtx:%u idx:%u, mat_num:%u,\n", k, k,
                          vertexCount(m.meshes[k]), indexCount(m.meshes[k]), m.meshes[k].materialIndex);
            EXPECT_NE(dump.out.find(line), std::string::npos) << line << dump.out;
            vertexSum += vertexCount(m.meshes[k]);
            indexSum += indexCount(m.meshes[k]);
        }
        const std::string sums = "current: vtx[" + std::to_string(vertexSum) + "]:" + std::to_string(vertexSum * 20) +
                                 " idx[" + std::to_string(indexSum) + "]:" + std::to_string(indexSum * 2) + "\n";
        EXPECT_NE(dump.out.find(sums), std::string::npos) << dump.out;
        EXPECT_NE(dump.out.find("totals: meshes[" + std::to_string(m.meshes.size()) + "]"), std::string::npos);
    }
}

TEST(Samples, TextWriterOutputImportsElsewhere) {
    if (!haveAssimp()) GTEST_SKIP() << "assimp is not installed";
    const std::vector<std::string> files = sampleOgfFiles();
    if (files.empty()) GTEST_SKIP() << "no samples under " << LUMENO_SAMPLES_DIR;
    struct Format {
        const char* extension;
        Writer writer;
        std::vector<MeshCounts> (*expected)(const Model&);
        bool anyOrder;  // SMD groups by material name in an order of its own
    };
    const Format formats[] = {{".obj", writeObj, expectedObj, false},
                              {".smd", writeSmd, expectedSmd, true},
                              {".dxf", writeDxf, expectedDxf, false},
                              {".stl", writeStl, expectedStl, false}};
    TempDir dir;
    for (const std::string& file : files) {
        const LoadResult r = loadModel(file);
        ASSERT_TRUE(r.model) << r.error;
        for (const Format& f : formats) {
            SCOPED_TRACE(file + " as " + f.extension);
            const std::string out = dir / (fs::path(file).stem().string() + f.extension);
            std::string error;
            ASSERT_TRUE(callWriter(f.writer, out, *r.model, error)) << error;
            const AssimpInfo info = assimpInfo(out);
            EXPECT_EQ(info.exitCode, 0) << info.output;
            std::vector<MeshCounts> got = info.meshTable, want = f.expected(*r.model);
            if (f.anyOrder) {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(got, want);
        }
    }
}

}  // namespace
