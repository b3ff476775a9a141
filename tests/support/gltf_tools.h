// The outside judges of the glTF output: the Khronos glTF validator (npm package,
// installed into tests/gltf by scripts/install-deps.sh, run under Node.js) and
// Blender's importers, run headless. Tests skip with a message where one is missing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

#ifndef LUMENO_SOURCE_DIR
#error "LUMENO_SOURCE_DIR must name the source tree"
#endif

inline constexpr const char* gltfValidatorMissing =
    "the glTF validator is not installed (node and tests/gltf/node_modules: run scripts/install-deps.sh)";
inline constexpr const char* blenderMissing = "Blender is not installed (Debian's blender: scripts/install-deps.sh)";

inline bool haveGltfValidator() {
    return std::system("command -v node > /dev/null 2>&1") == 0 &&
           std::filesystem::exists(LUMENO_SOURCE_DIR "/tests/gltf/node_modules/gltf-validator/package.json");
}

// Exit status 0 when the validator found no error and no warning; its report is in `out`.
inline ProcessResult validateGltf(const std::string& path) {
    return runProcess("node", {LUMENO_SOURCE_DIR "/tests/gltf/validate.js", path});
}

inline bool haveBlender() { return std::system("command -v blender > /dev/null 2>&1") == 0; }

// What Blender imported from each .glb, .obj, .dae or .stl file, in one Blender run:
// per file the record that blender_import.py prints (meshes, images, armatures and
// actions). A file that failed to import is missing; `log` has Blender's output.
inline std::map<std::string, nlohmann::json> blenderImport(const std::vector<std::string>& paths, std::string& log) {
    std::vector<std::string> args{"-b", "--factory-startup", "--python", LUMENO_SOURCE_DIR "/tests/gltf/blender_import.py",
                                  "--"};
    args.insert(args.end(), paths.begin(), paths.end());
    const ProcessResult r = runProcess("blender", args);
    log = r.out + r.err;
    std::map<std::string, nlohmann::json> imported;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("IMPORTED ")) continue;
        nlohmann::json result = nlohmann::json::parse(line.substr(9));
        const std::string file = result.at("file");
        imported[file] = std::move(result);
    }
    return imported;
}
