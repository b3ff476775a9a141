// bench_motions: the glTF binary of an animated model against a copy of the file.
//
//   bench_motions [motions [frames [repeats]]]
//   bench_motions --write-model FILE      (the model alone, for profiling)
//
// A skeleton model of 60 bones in a chain, each with a quad bound to it, holding
// `motions` motions (default 100) of `frames` frames (default 100) that key every bone
// in every frame (16-bit translations, the last bone's constant), is written to a
// temporary folder. `morvane 10 model.ogf model.glb` runs as a child process of its own
// (see child_runs.h); then `cp model.glb copy.glb`, timed the same way. The fastest of
// `repeats` runs (default 5) of each is kept. The exit status is 0 when the conversion
// takes at most 3 times as long as the copy.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_runs.h"
#include "motion_builder.h"
#include "ogf_builder.h"

namespace {

using namespace benchruns;

constexpr std::uint32_t boneCount = 60;

OgfSkeletonModel chain() {
    OgfSkeletonModel m;
    OgfSkinnedVisual visual{"bench\\body", "default", 1, {}, {}};
    for (std::uint32_t b = 0; b < boneCount; ++b) {
        m.bones.push_back({"bone" + std::to_string(b), b == 0 ? "" : "bone" + std::to_string(b - 1),
                           {0.01f * float(b), 0.02f, 0.03f}, {0, 0.5f, 0}});
        const auto first = static_cast<std::uint16_t>(visual.vertices.size());
        for (int c = 0; c < 4; ++c) {
            OgfSkinnedVertex v;
            v.vertex = {{float(c & 1), 0.5f * float(b) + 0.5f * float(c >> 1), 0}, {0, 0, 1}, {0, 0}};
            v.bones = {b, 0, 0, 0};
            visual.vertices.push_back(v);
        }
        visual.indices.insert(visual.indices.end(), {first, std::uint16_t(first + 2), std::uint16_t(first + 1),
                                                     std::uint16_t(first + 1), std::uint16_t(first + 2),
                                                     std::uint16_t(first + 3)});
    }
    m.visuals.push_back(std::move(visual));
    return m;
}

std::vector<std::uint8_t> animatedModel(std::size_t motions, std::uint32_t frames) {
    const OgfSkeletonModel model = chain();
    std::vector<std::string> bones;
    for (const OgfBone& bone : model.bones) bones.push_back(bone.name);
    ChunkWriter file;
    file.append(ogfSkeleton(model));
    omf::writeMotionChunks(file, omf::generatedMotions(bones, motions, frames));
    return file.take();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--measure") return measure(argv + 2);
    if (argc == 3 && std::string(argv[1]) == "--write-model") {
        writeFile(argv[2], animatedModel(100, 100));
        return 0;
    }
    const std::size_t motions = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const auto frames = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100);
    const int repeats = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);

    std::string folderTemplate = (fs::temp_directory_path() / "lumeno-bench-motions-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) {
        std::perror("bench_motions: mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    writeFile(folder / "model.ogf", animatedModel(motions, frames));

    const Run convert = best({LUMENO_MORVANE, "10", (folder / "model.ogf").string(), (folder / "model.glb").string()},
                             folder / "convert", repeats);
    if (!convert.started || convert.exitCode != 0) {
        std::fprintf(stderr, "bench_motions: morvane failed (exit %d): %s\n", convert.exitCode, convert.err.c_str());
        return 2;
    }
    const Run copy = best({"cp", (folder / "model.glb").string(), (folder / "copy.glb").string()}, folder / "cp",
                          repeats);
    const double mib = 1024.0 * 1024.0;
    std::printf("model: %u bones, %zu motions of %u frames; OGF %.1f MiB, glb %.1f MiB\n", boneCount, motions, frames,
                double(fs::file_size(folder / "model.ogf")) / mib, double(fs::file_size(folder / "model.glb")) / mib);
    std::printf("morvane 10: %.3f s, peak %.1f MiB\n", convert.seconds, convert.peakMiB);
    std::printf("cp of the .glb: %.3f s\n", copy.seconds);
    const double ratio = convert.seconds / copy.seconds;
    std::printf("conversion / cp: %.2f (target: at most 3)\n", ratio);
    fs::remove_all(folder);
    return ratio <= 3 ? 0 : 1;
}
