// bench_folder: morvane's folder mode on a generated game folder.
//
//   bench_folder [models] [repeats]
//
// A tree of `models` OGF models (default 2,000; two children of 300 vertices each, in
// 40 folders) sharing 50 textures (256 x 256 TGA, two per model) is written to a
// temporary folder, and morvane runs on it as a child process (bench_convert's way of
// measuring time and peak memory):
// - the tree to OBJ with -j 1 and with -j 2;
// - that output tree copied with `cp -r`, the pace of the disk and the page cache;
// - the tree to glTF binaries in one run against one single-file run per model;
// - the peak memory of a run over 1,000 and over 4,000 models.
// The exit status is 0 when every target of bench/README.md is met.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_runs.h"
#include "ogf_builder.h"

namespace {

using namespace benchruns;

constexpr int textureCount = 50;

std::vector<std::uint8_t> textureTga(int number) {
    constexpr int size = 256;
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = bytes[14] = 0;
    bytes[13] = bytes[15] = 1;  // 256
    bytes[16] = 24;
    std::uint32_t seed = 7u + static_cast<std::uint32_t>(number);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double wave = std::sin((x + 3 * number) / 11.0) * std::cos((y - number) / 17.0);
            const auto v = static_cast<std::uint8_t>(100 + 60 * wave + static_cast<int>(seed >> 29));
            bytes.insert(bytes.end(),
                         {v, static_cast<std::uint8_t>(v / 2 + number), static_cast<std::uint8_t>(255 - v)});
        }
    return bytes;
}

OgfVisual prop(int model, int child) {
    OgfVisual visual;
    visual.texture = "props\\t" + std::to_string((model * (child + 3) + child) % textureCount);
    visual.shader = "default";
    for (int i = 0; i < 300; ++i) {
        const float a = static_cast<float>(i) * 0.1f, r = 1.0f + static_cast<float>(model % 7);
        visual.vertices.push_back(
            OgfVertex{{r * std::cos(a), static_cast<float>(i) * 0.01f + static_cast<float>(child), r * std::sin(a)},
                      {std::cos(a), 0, std::sin(a)},
                      {static_cast<float>(i % 10) / 10, static_cast<float>(i / 10) / 30}});
    }
    for (std::uint16_t i = 0; i + 2 < 300; ++i)
        visual.indices.insert(visual.indices.end(),
                              {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2)});
    return visual;
}

// Models 0 to count - 1 under `src`, in 40 folders of two levels.
void writeTree(const fs::path& src, int count) {
    for (int m = 0; m < count; ++m) {
        const fs::path folder = src / ("area" + std::to_string(m % 8)) / ("set" + std::to_string(m % 5));
        fs::create_directories(folder);
        const OgfVisual visuals[] = {prop(m, 0), prop(m, 1)};
        writeFile(folder / ("prop" + std::to_string(m) + ".ogf"), ogfHierarchy(visuals, "bench\\prop"));
    }
}

Run mustRun(const std::vector<std::string>& command, const fs::path& log, int repeats, bool allowFailure = false) {
    Run run = best(command, log, repeats);
    if (!run.started || (run.exitCode != 0 && !allowFailure)) {
        std::fprintf(stderr, "bench_folder: '%s' failed (%d): %s\n", command[0].c_str(), run.exitCode, run.err.c_str());
        std::exit(1);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--measure") return measure(argv + 2);
    const int models = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string morvane = LUMENO_MORVANE;
    std::string folderTemplate = (fs::temp_directory_path() / "lumeno-bench-folder-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) return 1;
    const fs::path folder = folderTemplate;
    // The children run here: the textures are found through the configuration file.
    fs::current_path(folder);
    const std::string config("tex\\\0", 5);
    writeFile("Lumeno.cfg", {config.begin(), config.end()});
    for (int t = 0; t < textureCount; ++t) {
        fs::create_directories("tex/props");
        writeFile("tex/props/t" + std::to_string(t) + ".tga", textureTga(t));
    }
    writeTree("src", models);
    bool met = true;

    const auto clean = [&](const char* path) { fs::remove_all(path); };
    // -j 1 against -j 2 (with --force the outputs of the earlier repeat are rewritten).
    const Run one = mustRun({morvane, "1", "--force", "-j", "1", "src", "obj1"}, "log", repeats);
    const Run two = mustRun({morvane, "1", "--force", "-j", "2", "src", "obj2"}, "log", repeats);
    const Run copy = mustRun({"cp", "-r", "obj2", "copy"}, "log", 1);
    clean("obj1");
    clean("copy");
    std::printf("%d models to OBJ: -j 1 %.2f s, -j 2 %.2f s (%.2fx); cp -r of the output %.2f s (%.2fx)\n", models,
                one.seconds, two.seconds, one.seconds / two.seconds, copy.seconds, two.seconds / copy.seconds);
    met = met && one.seconds / two.seconds >= 1.7 && two.seconds / copy.seconds <= 3;

    // glTF binaries: one run against one run per model.
    const Run folderRun = mustRun({morvane, "10", "--force", "src", "glb"}, "log", repeats);
    double singleSeconds = 0;
    for (const auto& entry : fs::recursive_directory_iterator("src")) {
        if (!entry.is_regular_file()) continue;
        const Run run = mustRun({morvane, "10", entry.path().string(), "single.glb"}, "log", 1);
        singleSeconds += run.seconds;
    }
    std::printf("%d models sharing %d textures to .glb: folder mode %.2f s, single-file runs %.2f s (%.2fx)\n", models,
                textureCount, folderRun.seconds, singleSeconds, singleSeconds / folderRun.seconds);
    met = met && singleSeconds / folderRun.seconds >= 5;
    clean("glb");
    clean("obj2");

    // Peak memory over 1,000 and 4,000 models.
    clean("src");
    writeTree("src", 1000);
    const Run small = mustRun({morvane, "1", "src", "rss1"}, "log", 1);
    clean("rss1");
    writeTree("src", 4000);
    const Run large = mustRun({morvane, "1", "src", "rss4"}, "log", 1);
    std::printf("peak memory: 1,000 models %.1f MiB, 4,000 models %.1f MiB (%+.1f%%)\n", small.peakMiB, large.peakMiB,
                100 * (large.peakMiB / small.peakMiB - 1));
    met = met && large.peakMiB <= 1.1 * small.peakMiB;

    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
    std::printf(met ? "all targets met\n" : "a target was missed\n");
    return met ? 0 : 1;
}
