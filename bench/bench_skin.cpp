// bench_skin: the glTF binary of a large skinned model against the same model written
// without its rig (no bones, no skin data), in this process.
//
//   bench_skin [vertices] [repeats]
//
// A grid of `vertices` vertices (default 1,000,000) in children of 62,500 vertices,
// every vertex linked to four of 64 bones, is built as an OGF file and loaded. Each
// write goes to a temporary file through writeGlb; the fastest of `repeats` runs
// (default 5) of each kind is kept, the two kinds taking turns, in wall time and in
// processor time. The exit status is 0 when the skinned file costs at most 1.5 times
// the plain one in processor time.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model.h"
#include "ogf_builder.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t boneCount = 64, side = 250;  // 62,500 vertices a child

OgfSkeletonModel skinnedGrid(long vertices) {
    OgfSkeletonModel m;
    for (std::uint32_t b = 0; b < boneCount; ++b)
        m.bones.push_back({"bone" + std::to_string(b), b == 0 ? "" : "bone" + std::to_string((b - 1) / 2),
                           {0.01f * float(b), 0.02f * float(b), 0.03f * float(b)}, {0, 1, 0}});
    for (int child = 0; vertices >= long{side} * side; ++child, vertices -= long{side} * side) {
        OgfSkinnedVisual visual{"bench\\skin", "default", 4, {}, {}};
        visual.vertices.reserve(side * side);
        for (std::uint32_t r = 0; r < side; ++r)
            for (std::uint32_t c = 0; c < side; ++c) {
                OgfSkinnedVertex v;
                const float x = 0.1f * float(c), z = 0.1f * float(r) + 30.0f * float(child);
                v.vertex = {{x, 0.3f * float((r * 7 + c) % 11), z}, {0, 1, 0}, {x / 8, z / 8}};
                const std::uint32_t first = (r / 8 + c / 8) % (boneCount - 3);
                v.bones = {first, first + 1, first + 2, first + 3};
                const float w = 0.05f * float((r + c) % 10);
                v.weights = {0.4f, 0.3f - w / 2, 0.2f, 0.1f + w / 2};
                visual.vertices.push_back(v);
            }
        for (std::uint32_t r = 0; r + 1 < side; ++r)
            for (std::uint32_t c = 0; c + 1 < side; ++c) {
                const auto at = [&](std::uint32_t dc, std::uint32_t dr) {
                    return static_cast<std::uint16_t>((r + dr) * side + c + dc);
                };
                visual.indices.insert(visual.indices.end(), {at(0, 0), at(0, 1), at(1, 0), at(1, 0), at(0, 1), at(1, 1)});
            }
        m.visuals.push_back(std::move(visual));
    }
    return m;
}

// Seconds of processor time (user and system) this process has used.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Times {
    double wall = 1e30, cpu = 1e30;
};

void timeWrite(const std::string& path, const Model& model, Times& best) {
    WriteContext context;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    if (!writeGlb(path, model, context)) {
        std::fprintf(stderr, "bench_skin: %s\n", context.error.c_str());
        std::exit(2);
    }
    best.cpu = std::min(best.cpu, cpuSeconds() - cpuStart);
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
    const long vertices = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    LoadResult loaded = loadModelFromMemory(ogfSkeleton(skinnedGrid(vertices)));
    if (!loaded.model) {
        std::fprintf(stderr, "bench_skin: %s\n", loaded.error.c_str());
        return 2;
    }
    const Model& skinned = *loaded.model;
    Model plain = skinned;
    plain.skeleton = {};
    for (Mesh& mesh : plain.meshes) mesh.skin.clear();

    const fs::path dir = fs::temp_directory_path() / ("lumeno-bench-skin-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Times bestPlain, bestSkinned;
    for (int run = 0; run < repeats; ++run) {
        timeWrite((dir / "plain.glb").string(), plain, bestPlain);
        timeWrite((dir / "skinned.glb").string(), skinned, bestSkinned);
    }
    const auto mibOf = [&](const char* name) { return double(fs::file_size(dir / name)) / (1024.0 * 1024.0); };
    std::printf("model: %zu meshes, %u vertices, %u indices, %zu bones, 4 links a vertex\n", skinned.meshes.size(),
                skinned.vertexTotal, skinned.indexTotal, skinned.skeleton.bones.size());
    std::printf("without skin: wall %.3f s, processor %.3f s, %.1f MiB\n", bestPlain.wall, bestPlain.cpu,
                mibOf("plain.glb"));
    std::printf("with skin:    wall %.3f s, processor %.3f s, %.1f MiB\n", bestSkinned.wall, bestSkinned.cpu,
                mibOf("skinned.glb"));
    // Processor time: other programs on a shared machine stretch wall time far more.
    const double ratio = bestSkinned.cpu / bestPlain.cpu;
    std::printf("skinned / plain: processor %.2f (target: at most 1.5), wall %.2f\n", ratio,
                bestSkinned.wall / bestPlain.wall);
    fs::remove_all(dir);
    return ratio <= 1.5 ? 0 : 1;
}
