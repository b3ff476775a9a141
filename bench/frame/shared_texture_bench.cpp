// Times the frames of the OpenGL 1.0 viewer on an off-screen Mesa context, for a
// textured model of 100 meshes that alternate between 4 images of 512 x 512, so that
// every mesh needs another image than the one before it:
//   - drawAuxFrame with the decoded images kept in memory (each mesh uploads its
//     image from memory into the one default texture);
//   - drawAuxFrame with nothing kept (each mesh reads and decodes its image file);
//   - quenby's drawFrame (texture objects, client arrays; no overlay text).
// Checks that the first two give the same picture and prints the fastest of N frames
// of each, the bytes the kept images take and the process's peak resident size.
//
//   bench_shared_texture [frames]    (default: the best of 5 frames)
#include <GL/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "aux_frame.h"
#include "commands.h"
#include "frame.h"
#include "load_options.h"
#include "ogf_builder.h"
#include "osmesa_context.h"
#include "start_up.h"

namespace fs = std::filesystem;

namespace {

constexpr int width = 640, height = 480;
constexpr int imageSide = 512, imageCount = 4;
constexpr int wallSide = 10;  // 10 x 10 meshes
constexpr int cells = 6;      // 6 x 6 quads per mesh

// An uncompressed 32-bit TGA, top row first, with a pattern of its own per image.
void writeImage(const fs::path& path, int seed) {
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 32, 0x28};
    for (int y = 0; y < imageSide; ++y)
        for (int x = 0; x < imageSide; ++x) {
            const bool check = ((x / 32) + (y / 32) + seed) % 2 != 0;
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(check ? 40 * seed : x / 2),
                                       static_cast<std::uint8_t>(y / 2), static_cast<std::uint8_t>(60 * seed + 20),
                                       255});
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A wall of meshes 20 units ahead of the start camera, facing it; mesh k uses image k mod 4.
std::vector<std::uint8_t> wallModel() {
    std::vector<OgfVisual> visuals;
    for (int k = 0; k < wallSide * wallSide; ++k) {
        OgfVisual visual{"img" + std::to_string(k % imageCount), "default", {}, {}};
        const float cx = (static_cast<float>(k % wallSide) - 4.5f) * 3.0f;
        const float cy = 3.0f - (static_cast<float>(k / wallSide) - 4.5f) * 2.5f;  // file y is up; the camera is at 3
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const auto base = static_cast<std::uint16_t>(visual.vertices.size());
                const float x0 = cx - 1.5f + 3.0f * static_cast<float>(i) / cells, x1 = x0 + 3.0f / cells;
                const float y0 = cy + 1.25f - 2.5f * static_cast<float>(j) / cells, y1 = y0 - 2.5f / cells;
                const float s0 = static_cast<float>(i) / cells, s1 = s0 + 1.0f / cells;
                const float t0 = static_cast<float>(j) / cells, t1 = t0 + 1.0f / cells;
                visual.vertices.push_back({{x0, y0, 10}, {0, 0, -1}, {s0, t0}});
                visual.vertices.push_back({{x1, y0, 10}, {0, 0, -1}, {s1, t0}});
                visual.vertices.push_back({{x1, y1, 10}, {0, 0, -1}, {s1, t1}});
                visual.vertices.push_back({{x0, y1, 10}, {0, 0, -1}, {s0, t1}});
                for (int c : {0, 1, 2, 0, 2, 3}) visual.indices.push_back(static_cast<std::uint16_t>(base + c));
            }
        visuals.push_back(std::move(visual));
    }
    return ogfHierarchy(visuals, "wall");
}

double bestMilliseconds(int frames, const std::function<void()>& frame) {
    double best = 1e30;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        glFinish();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

long peakResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct AuxResult {
    double milliseconds = 0;
    std::uint32_t fileReads = 0;
    std::size_t keptBytes = 0;
    std::vector<std::uint8_t> picture;
};

AuxResult auxFrames(const std::string& model, const BasePaths& basePaths, std::size_t cacheLimit, int frames) {
    OsMesaContext context(width, height);
    struct {
        Viewer viewer;
        DefaultTexture texture;
    } run;
    run.texture.cache.limitBytes = cacheLimit;
    initGlState();
    setUpAuxGl(run.viewer);
    LoadResult loaded = loadModel(model, defaultTextureLoadOptions(run.texture, basePaths));
    if (!loaded.model) {
        std::fprintf(stderr, "cannot load the model: %s\n", loaded.error.c_str());
        std::exit(1);
    }
    run.viewer.model = std::move(loaded.model);
    setStartValues(run.viewer.state);
    run.viewer.state.renderMode = 2;
    auxReshape(run.viewer, run.texture, width, height, nullptr);
    const std::uint32_t readsBefore = run.texture.fileReads;
    AuxResult result;
    result.milliseconds = bestMilliseconds(frames, [&] { drawAuxFrame(run.viewer, run.texture, nullptr); });
    result.fileReads = (run.texture.fileReads - readsBefore) / static_cast<std::uint32_t>(frames);
    result.keptBytes = run.texture.cache.usedBytes;
    result.picture = context.pixels();
    return result;
}

double quenbyFrames(const std::string& model, const BasePaths& basePaths, int frames) {
    OsMesaContext context(width, height);
    Viewer viewer;
    initGlState();
    setUpViewerGl(viewer);
    LoadResult loaded = loadModel(model, textureObjectLoadOptions(basePaths));
    if (!loaded.model) std::exit(1);
    viewer.model = std::move(loaded.model);
    setStartValues(viewer.state);
    runCommand(viewer, Command::cycleRenderMode);
    runCommand(viewer, Command::cycleRenderMode);
    reshape(viewer.state, width, height);
    const FrameStyle style;  // no overlay text, no swap
    const double ms = bestMilliseconds(frames, [&] { drawFrame(viewer, style); });
    quit(viewer);
    initImageLibrary();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = fs::temp_directory_path() / ("lumeno-bench-shared-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < imageCount; ++i) writeImage(dir / ("img" + std::to_string(i) + ".tga"), i);
    const std::vector<std::uint8_t> ogf = wallModel();
    const std::string model = (dir / "wall.ogf").string();
    std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(ogf.data()), static_cast<std::streamsize>(ogf.size()));
    const BasePaths basePaths = {dir.string() + "/"};
    initImageLibrary();

    const long rssStart = peakResidentKib();
    const AuxResult disk = auxFrames(model, basePaths, 0, frames);
    const long rssDisk = peakResidentKib();
    const AuxResult kept = auxFrames(model, basePaths, defaultImageCacheBytes, frames);
    const long rssKept = peakResidentKib();
    const double quenby = quenbyFrames(model, basePaths, frames);
    fs::remove_all(dir);

    if (disk.picture != kept.picture) {
        std::fprintf(stderr, "the pictures differ\n");
        return 1;
    }
    std::printf("%d meshes, %d images of %dx%d RGBA, %dx%d window, best of %d frames\n", wallSide * wallSide,
                imageCount, imageSide, imageSide, width, height, frames);
    std::printf("ostrel, images kept in memory: %8.1f ms per frame, %u file reads per frame, %zu bytes kept\n",
                kept.milliseconds, kept.fileReads, kept.keptBytes);
    std::printf("ostrel, images read from disk: %8.1f ms per frame, %u file reads per frame\n", disk.milliseconds,
                disk.fileReads);
    std::printf("quenby, texture objects:       %8.1f ms per frame\n", quenby);
    std::printf("peak resident size: %ld KiB at start, %ld KiB after the disk path, %ld KiB after the kept path\n",
                rssStart, rssDisk, rssKept);
    std::printf("pictures of the two ostrel paths identical\n");
    return 0;
}
