// Reading a file back with the assimp command-line tool, to compare counts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model.h"

inline bool haveAssimp() { return std::system("command -v assimp > /dev/null 2>&1") == 0; }

struct ImportedCounts {
    long meshes = -1, vertices = -1, faces = -1;
};

// The counts that `assimp info` prints for a file. `joinVertices` asks it to join
// identical vertices and do nothing else: its default steps split vertices by tangent
// and meshes by primitive type.
inline ImportedCounts assimpCounts(const std::filesystem::path& file, bool joinVertices = false) {
    ImportedCounts counts;
    const std::string command =
        "assimp info '" + file.string() + "'" + (joinVertices ? " -jiv" : "") + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return counts;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        long value = 0;
        if (std::sscanf(line, "Meshes: %ld", &value) == 1 && counts.meshes < 0) counts.meshes = value;
        if (std::sscanf(line, "Vertices: %ld", &value) == 1) counts.vertices = value;
        if (std::sscanf(line, "Faces: %ld", &value) == 1) counts.faces = value;
    }
    return counts;
}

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
    const ImportedCounts counts = assimpCounts(obj, true);
    EXPECT_EQ(counts.meshes, long{meshCount(model)});
    if (vertices) {
        EXPECT_EQ(counts.vertices, usedVertices);
    }
    EXPECT_EQ(counts.faces, long{model.indexTotal / 3});
}
