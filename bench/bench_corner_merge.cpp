// bench_corner_merge: load time of editor objects whose corners merge into shared
// vertices, for a small and a ten times larger mesh. The corner merge must take linear
// time, so the larger load should take about ten times as long (at most fifteen).
//
//   bench_corner_merge [repeats]
//
// Each mesh is a grid of quads built in memory: every triangle corner has a reference
// of its own, and the corners at one grid point share its position and texture
// coordinates, so they merge into one vertex per grid point. loadModelFromMemory is
// timed `repeats` times (default 100) and the fastest run is kept.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "reader_fixtures.h"
#include "model.h"

namespace {

using Clock = std::chrono::steady_clock;

// A grid of columns x rows quads: 6 corners a quad.
std::vector<std::uint8_t> gridObject(std::uint32_t columns, std::uint32_t rows) {
    fixtures::EditorMeshContent mesh;
    mesh.positions.clear();
    mesh.uvs.clear();
    mesh.faces.clear();
    mesh.references.clear();
    const auto point = [&](std::uint32_t x, std::uint32_t y) { return y * (columns + 1) + x; };
    for (std::uint32_t y = 0; y <= rows; ++y) {
        for (std::uint32_t x = 0; x <= columns; ++x) {
            mesh.positions.push_back({float(x), 0.0f, float(y)});
            mesh.uvs.push_back({float(x) / float(columns), float(y) / float(rows)});
        }
    }
    const auto corner = [&](std::uint32_t p) {
        const auto reference = static_cast<std::uint32_t>(mesh.references.size());
        mesh.references.push_back({1, p});  // map 1 holds the texture coordinates
        return fixtures::EditorCorner{p, reference};
    };
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x) {
            const std::uint32_t a = point(x, y), b = point(x + 1, y), c = point(x + 1, y + 1), d = point(x, y + 1);
            mesh.faces.push_back({corner(a), corner(b), corner(c)});
            mesh.faces.push_back({corner(a), corner(c), corner(d)});
        }
    }
    mesh.surfaceFaces[0].second.resize(mesh.faces.size());
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) mesh.surfaceFaces[0].second[f] = f;
    fixtures::EditorObjectContent content;
    content.meshes = {mesh};
    return fixtures::editorObject(content).bytes;
}

struct Result {
    std::size_t corners, vertices;
    double seconds;
};

Result measure(std::uint32_t columns, std::uint32_t rows, int repeats) {
    const std::vector<std::uint8_t> file = gridObject(columns, rows);
    Result result{std::size_t{columns} * rows * 6, 0, 1e30};
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const LoadResult loaded = loadModelFromMemory(file);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!loaded.model) {
            std::fprintf(stderr, "load failed: %s\n", loaded.error.c_str());
            std::exit(1);
        }
        result.vertices = loaded.model->vertexTotal;
        result.seconds = std::min(result.seconds, seconds);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const Result small = measure(40, 25, repeats);    // 1,000 quads: 6,000 corners
    const Result large = measure(100, 100, repeats);  // 10,000 quads: 60,000 corners
    for (const Result& r : {small, large})
        std::printf("%6zu corners -> %6zu vertices: %9.3f ms a load\n", r.corners, r.vertices, r.seconds * 1e3);
    const double ratio = large.seconds / small.seconds;
    std::printf("ratio %.2f for 10x the corners (target: at most 15)\n", ratio);
    return ratio <= 15.0 ? 0 : 1;
}
