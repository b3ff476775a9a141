// Reading a file back with the assimp command-line tool, to compare counts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "assimp_info.h"
#include "model.h"

// An OBJ written from `model` reads back with its meshes, triangles and (when
// `vertices` is set, for models without duplicate vertices) the vertices that the
// triangles use.
inline void expectImportedCounts(const std::filesystem::path& obj, const Model& model, bool vertices = true) {
    long usedVertices = 0;
    for (const Mesh& mesh : model.meshes) {
        std::vector<bool> used(mesh.vertices.size());
        for (Index i : mesh.indices) used[i] = true;
        usedVertices += std::count(used.begin(), used.end(), true);
    }
    // "-jiv" joins identical vertices and does nothing else: the default steps split
    // vertices by tangent and meshes by primitive type.
    const AssimpInfo counts = assimpInfo(obj.string(), {"-jiv"});
    EXPECT_EQ(counts.exitCode, 0) << counts.output;
    EXPECT_EQ(counts.meshes, long{meshCount(model)});
    if (vertices) {
        EXPECT_EQ(counts.vertices, usedVertices);
    }
    EXPECT_EQ(counts.faces, long{model.indexTotal / 3});
}
