// bench_convert: wall time and peak memory of loading a large OGF model and of
// converting it to every format that morvane writes, against assimp's conversion of
// the same geometry to OBJ, and of the glTF binary against the OBJ.
//
//   bench_convert [vertices] [repeats]
//
// A terrain of `vertices` vertices (default 1,000,000) in children of up to 65,000
// vertices is written to a temporary folder as an OGF file. loadModel is timed in this
// process; each conversion runs as its own child process, so that wait4 reports its
// peak resident memory alone (see `measure`). Every run is repeated `repeats` times
// (default 3); the fastest time and the largest peak are kept. Each written file is then
// copied with `cp`, timed the same way, as the pace that the disk and the page cache
// allow; the "÷ cp" column gives the conversion's time over the copy's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_runs.h"
#include "model.h"
#include "ogf_builder.h"

extern char** environ;

namespace {

using namespace benchruns;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double mib = 1024.0 * 1024.0;

// A rolling height field: plausible positions (hundreds of metres, centimetre detail),
// unit normals and tiling texture coordinates.
float height(float x, float z) {
    return 6.0f * std::sin(x / 17.0f) * std::cos(z / 23.0f) + 2.0f * std::sin(x / 5.3f + z / 7.1f) +
           0.3f * std::sin(x * 1.7f);
}

OgfVisual terrainPatch(int child, int columns, int rows) {
    constexpr float spacing = 0.5f;
    OgfVisual visual;
    visual.texture = "bench\\ground_" + std::to_string(child % 4);
    visual.shader = "default";
    const float x0 = static_cast<float>(child % 4) * spacing * 250, z0 = static_cast<float>(child / 4) * spacing * 260;
    visual.vertices.reserve(static_cast<std::size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x = x0 + spacing * static_cast<float>(c), z = z0 + spacing * static_cast<float>(r);
            const float y = height(x, z), e = 0.01f;
            const float dx = (height(x + e, z) - y) / e, dz = (height(x, z + e) - y) / e;
            const float length = std::sqrt(dx * dx + 1 + dz * dz);
            visual.vertices.push_back(OgfVertex{{x, y, z}, {-dx / length, 1 / length, -dz / length}, {x / 8, z / 8}});
        }
    // Two triangles per cell, front-facing from above.
    visual.indices.reserve(static_cast<std::size_t>(columns - 1) * (rows - 1) * 6);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const auto at = [&](int dc, int dr) { return static_cast<std::uint16_t>((r + dr) * columns + c + dc); };
            visual.indices.insert(visual.indices.end(), {at(0, 0), at(0, 1), at(1, 0), at(1, 0), at(0, 1), at(1, 1)});
        }
    return visual;
}

std::vector<OgfVisual> terrain(long vertices) {
    constexpr int columns = 250, fullRows = 260;  // 65,000 vertices per child
    std::vector<OgfVisual> visuals;
    for (int child = 0; vertices >= 2 * columns; ++child) {
        const int rows = static_cast<int>(std::min<long>(fullRows, vertices / columns));
        visuals.push_back(terrainPatch(child, columns, rows));
        vertices -= static_cast<long>(rows) * columns;
    }
    return visuals;
}

double fileMiB(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<double>(size) / mib;
}

struct Format {
    int number;
    const char* name;
    const char* extension;  // nullptr: no destination (the dump)
};
constexpr Format formats[] = {
    {0, "dump", nullptr}, {1, "OBJ", "obj"}, {2, "ASE", "ase"},   {3, "SMD", "smd"},   {4, "LWO", "lwo"},
    {5, "DAE", "dae"},    {6, "DXF", "dxf"}, {7, "STL", "stl"},   {8, "MS3D", "ms3d"}, {9, "OGF", "ogf"},
    {10, "glTF", "glb"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--measure") return measure(argv + 2);
    // The terrain alone, for the benchmarks that run the viewers on it (frame/held_key.sh).
    if (argc == 4 && std::string(argv[1]) == "--write-model") {
        writeFile(argv[3], ogfHierarchy(terrain(std::atol(argv[2])), "bench\\terrain.object"));
        return 0;
    }
    const long vertexTarget = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    const std::string morvane = LUMENO_MORVANE;

    std::string folderTemplate = (fs::temp_directory_path() / "lumeno-bench-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) {
        std::perror("bench_convert: mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    const fs::path big = folder / "big.ogf", tiny = folder / "tiny.ogf";

    {
        const std::vector<OgfVisual> visuals = terrain(vertexTarget);
        writeFile(big, ogfHierarchy(visuals, "bench\\terrain.object"));
        const OgfVisual one[] = {terrainPatch(0, 3, 3)};
        writeFile(tiny, ogfHierarchy(one, "bench\\tiny.object"));
    }

    // In-process load.
    double loadSeconds = 1e30;
    double modelMiB = 0;
    std::uint32_t meshes = 0, vertices = 0, indices = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const LoadResult loaded = loadModel(big.string());
        loadSeconds = std::min(loadSeconds, std::chrono::duration<double>(Clock::now() - start).count());
        if (!loaded.model) {
            std::fprintf(stderr, "bench_convert: the generated model does not load: %s\n", loaded.error.c_str());
            return 1;
        }
        const Model& m = *loaded.model;
        meshes = meshCount(m);
        vertices = m.vertexTotal;
        indices = m.indexTotal;
        modelMiB = (double{sizeof(Vertex) + sizeof(Normal)} * vertices + double{sizeof(Index)} * indices) / mib;
    }
    std::printf("model: %u meshes, %u vertices, %u indices; OGF file %.1f MiB, loaded arrays %.1f MiB\n", meshes,
                vertices, indices, fileMiB(big), modelMiB);
    std::printf("loadModel in process: %.3f s\n\n", loadSeconds);

    // The fixed part of a converter run's memory: the same conversion of a tiny model.
    const Run baseline = best({morvane, "1", tiny.string(), (folder / "tiny.obj").string()}, folder / "tiny", repeats);
    const double limitMiB = 2 * modelMiB + baseline.peakMiB;
    std::printf("morvane on a 9-vertex model: peak %.1f MiB (program, libraries, output buffer)\n", baseline.peakMiB);
    std::printf("memory limit per conversion: 2 x %.1f + %.1f = %.1f MiB\n\n", modelMiB, baseline.peakMiB, limitMiB);

    std::printf("| format | wall s | peak MiB | output MiB | cp s | ÷ cp | note |\n|---|---|---|---|---|---|---|\n");
    double objSeconds = 0, glbSeconds = 0;
    bool allWithinMemory = true;
    for (const Format& f : formats) {
        std::vector<std::string> command = {morvane, std::to_string(f.number), big.string()};
        const fs::path output = folder / ("out." + std::string(f.extension ? f.extension : "none"));
        if (f.extension) command.push_back(output.string());
        const Run run = best(command, folder / ("morvane" + std::to_string(f.number)), repeats);
        if (!run.started) {
            std::printf("| %d %s | | | | | | could not start %s |\n", f.number, f.name, morvane.c_str());
            continue;
        }
        const bool ok = f.extension ? run.out.find("OK, [") != std::string::npos
                                    : run.out.find("exiting.") != std::string::npos;
        if (!ok) {
            // The converter's reason, without the temporary path before it.
            std::string reason = run.err.substr(0, run.err.find('\n'));
            if (const auto cut = reason.rfind("': "); cut != std::string::npos) reason.erase(0, cut + 3);
            std::printf("| %d %s | | | | | | failed (exit %d): %s |\n", f.number, f.name, run.exitCode, reason.c_str());
            continue;
        }
        if (f.number == 1) objSeconds = run.seconds;
        if (f.number == 10) glbSeconds = run.seconds;
        const bool withinMemory = run.peakMiB <= limitMiB;
        allWithinMemory = allWithinMemory && withinMemory;
        const double outMiB = f.extension ? fileMiB(output) : -1;
        char outText[32] = "-", copyText[32] = "-", ratioText[32] = "-";
        if (outMiB >= 0) {
            std::snprintf(outText, sizeof outText, "%.1f", outMiB);
            // The pace of the disk: cp of the finished output, timed the same way.
            const fs::path copy = folder / "copy.out";
            const Run cp = best({"cp", output.string(), copy.string()}, folder / "cp", repeats);
            fs::remove(copy);
            if (cp.started && cp.exitCode == 0) {
                std::snprintf(copyText, sizeof copyText, "%.3f", cp.seconds);
                std::snprintf(ratioText, sizeof ratioText, "%.1f", run.seconds / cp.seconds);
            }
        }
        std::printf("| %d %s | %.3f | %.1f | %s | %s | %s | %s |\n", f.number, f.name, run.seconds, run.peakMiB, outText,
                    copyText, ratioText, withinMemory ? "" : "over the memory limit");
        if (f.number != 1) fs::remove(output);
    }

    // assimp converts our OBJ output to OBJ. Its input is a copy without the "mtllib"
    // line: our OBJ names itself as its material library, which assimp would parse again.
    bool fastEnough = true;
    const fs::path ourObj = folder / "out.obj";
    if (objSeconds > 0) {
        {
            std::ifstream in(ourObj);
            std::ofstream out(folder / "assimp_in.obj");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("mtllib ", 0) != 0) out << line << '\n';
        }
        const Run assimp = best({"assimp", "export", (folder / "assimp_in.obj").string(),
                                 (folder / "assimp_out.obj").string()},
                                folder / "assimp", repeats);
        if (!assimp.started || assimp.exitCode != 0) {
            std::printf("\nassimp export: %s\n", assimp.started ? "failed" : "not found on PATH");
        } else {
            const double ratio = assimp.seconds / objSeconds;
            fastEnough = ratio >= 3;
            std::printf("\nassimp export OBJ -> OBJ: %.3f s, peak %.1f MiB, output %.1f MiB\n", assimp.seconds,
                        assimp.peakMiB, fileMiB(folder / "assimp_out.obj"));
            std::printf("OGF -> OBJ by morvane is %.1f times as fast (target: at least 3)\n", ratio);
        }
    }
    // The glTF binary (here without textures: none are found) is no slower than the OBJ.
    const bool glbFastEnough = glbSeconds > 0 && glbSeconds <= objSeconds;
    if (objSeconds > 0 && glbSeconds > 0)
        std::printf("glTF takes %.2f times the OBJ writer's time (target: at most 1)\n", glbSeconds / objSeconds);
    std::printf("memory: %s\n", allWithinMemory ? "every conversion within the limit" : "LIMIT EXCEEDED");

    std::error_code error;
    fs::remove_all(folder, error);
    return allWithinMemory && fastEnough && glbFastEnough ? 0 : 2;
}
