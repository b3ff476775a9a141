// What the assimp command-line tool reports when it imports a file: an independent
// reader that our output must satisfy.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

inline bool haveAssimp() { return std::system("command -v assimp > /dev/null 2>&1") == 0; }

struct AssimpMesh {
    std::uint32_t vertices = 0, faces = 0;
    auto operator<=>(const AssimpMesh&) const = default;
};

struct AssimpInfo {
    int exitCode = -1;
    std::string output;  // standard output and standard error, for messages
    long meshes = -1, vertices = -1, faces = -1;  // the "Meshes:", "Vertices:", "Faces:" lines
    long bones = -1;                              // the "Bones:" line
    std::vector<AssimpMesh> meshTable;            // rows "    0 (name): [vertices / bones / faces | triangle]"
};

// Runs "assimp info file flags..." and reads its counts.
inline AssimpInfo assimpInfo(const std::string& file, const std::vector<std::string>& flags = {}) {
    std::vector<std::string> args{"info", file};
    args.insert(args.end(), flags.begin(), flags.end());
    const ProcessResult r = runProcess("assimp", args);
    AssimpInfo info;
    info.exitCode = r.exitCode;
    info.output = r.out + r.err;
    const std::regex row(R"(^\s+\d+ \(.*\): \[(\d+) / \d+ / (\d+) \| triangle\]$)");
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        long value = 0;
        if (std::sscanf(line.c_str(), "Meshes: %ld", &value) == 1 && info.meshes < 0) info.meshes = value;
        if (std::sscanf(line.c_str(), "Vertices: %ld", &value) == 1 && info.vertices < 0) info.vertices = value;
        if (std::sscanf(line.c_str(), "Faces: %ld", &value) == 1 && info.faces < 0) info.faces = value;
        if (std::sscanf(line.c_str(), "Bones: %ld", &value) == 1 && info.bones < 0) info.bones = value;
        std::smatch m;
        if (std::regex_match(line, m, row))
            info.meshTable.push_back(
                {static_cast<std::uint32_t>(std::stoul(m[1])), static_cast<std::uint32_t>(std::stoul(m[2]))});
    }
    return info;
}
