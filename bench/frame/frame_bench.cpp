// Times textured frames of models of about a million triangles on an off-screen Mesa
// context: every mesh sent index by index (glArrayElement inside glBegin/glEnd)
// against one indexed draw call per mesh, and checks that both give the same picture.
//
//   bench_frame [frames [width height]]    (default: the best of 5 frames per case, 640 x 480)
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/osmesa.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <vector>

#include "draw_model.h"
#include "draw_model_reference.h"
#include "start_up.h"

namespace {

int width = 640, height = 480;
constexpr int gridSide = 181;     // vertices per side of one grid: 32761 vertices, 64800 triangles
constexpr int meshesPerSide = 4;  // 16 meshes
constexpr int textureSide = 256;

GLuint checkerTexture() {
    std::vector<unsigned char> texels(textureSide * textureSide * 3);
    for (int y = 0; y < textureSide; ++y)
        for (int x = 0; x < textureSide; ++x) {
            unsigned char* t = &texels[(y * textureSide + x) * 3];
            t[0] = static_cast<unsigned char>(((x / 16) + (y / 16)) % 2 ? 60 : 220);
            t[1] = static_cast<unsigned char>(x);
            t[2] = static_cast<unsigned char>(y);
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, textureSide, textureSide, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

// One grid mesh; `place` maps (u, v) in [0, 1] to a position and its unit normal.
// Triangles are wound clockwise as seen from the side the normal points to, which
// is the front side for the viewers' clockwise front faces.
Mesh gridMesh(const std::function<void(float, float, Vec3&, Vec3&)>& place, std::uint32_t material) {
    Mesh mesh;
    for (int j = 0; j < gridSide; ++j)
        for (int i = 0; i < gridSide; ++i) {
            const float u = static_cast<float>(i) / (gridSide - 1), v = static_cast<float>(j) / (gridSide - 1);
            Vec3 p, n;
            place(u, v, p, n);
            mesh.vertices.push_back({p.x, p.y, p.z, u * 4, v * 4});
            mesh.normals.push_back(n);
        }
    const auto at = [](int a, int b) { return static_cast<Index>(b * gridSide + a); };
    const auto addTriangle = [&](Index a, Index b, Index c) {
        const Vertex &p0 = mesh.vertices[a], &p1 = mesh.vertices[b], &p2 = mesh.vertices[c];
        const Vec3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const Vec3 cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const Normal& n = mesh.normals[a];
        if (cross.x * n.x + cross.y * n.y + cross.z * n.z > 0) std::swap(b, c);  // make it clockwise from outside
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    };
    for (int j = 0; j + 1 < gridSide; ++j)
        for (int i = 0; i + 1 < gridSide; ++i) {
            addTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            addTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    mesh.materialIndex = material;
    mesh.visibility = 1;
    return mesh;
}

// Materials: 0 opaque, 1 alpha-tested (drawn in the second pass).
Model emptyModel(GLuint texture) {
    Model model;
    Material opaque;
    opaque.texture = texture;
    Material alphaTested = opaque;
    alphaTested.flags = materialflag::alphaTest;
    model.materials = {opaque, alphaTested};
    return model;
}

// A wavy terrain of 4 x 4 grids facing the camera and filling the window; the top
// row is alpha-tested.
Model terrain(GLuint texture) {
    Model model = emptyModel(texture);
    const float extent = 8.0f / meshesPerSide;
    for (int my = 0; my < meshesPerSide; ++my)
        for (int mx = 0; mx < meshesPerSide; ++mx)
            model.meshes.push_back(gridMesh(
                [&](float u, float v, Vec3& p, Vec3& n) {
                    p.x = -4 + (static_cast<float>(mx) + u) * extent;
                    p.y = -3 + (static_cast<float>(my) + v) * extent * 0.75f;
                    p.z = 0.2f * std::sin(3 * p.x) * std::cos(2 * p.y);
                    n = {0, 0, 1};
                },
                my == meshesPerSide - 1 ? 1 : 0));
    return model;
}

// 4 x 4 closed spheres in view: about half of the triangles face away and are culled.
Model spheres(GLuint texture) {
    Model model = emptyModel(texture);
    for (int my = 0; my < meshesPerSide; ++my)
        for (int mx = 0; mx < meshesPerSide; ++mx)
            model.meshes.push_back(gridMesh(
                [&](float u, float v, Vec3& p, Vec3& n) {
                    const float longitude = u * 2 * std::numbers::pi_v<float>, latitude = (v - 0.5f) * std::numbers::pi_v<float>;
                    n = {std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude)};
                    p = {-3 + 2 * static_cast<float>(mx) + 0.9f * n.x, -2.25f + 1.5f * static_cast<float>(my) + 0.9f * n.y,
                         0.9f * n.z};
                },
                my == meshesPerSide - 1 ? 1 : 0));
    return model;
}

// A floor of 4 x 4 grids stretching 40 units around the camera, as when flying
// through a level: much of it lies behind the camera or outside the view.
Model levelFloor(GLuint texture) {
    Model model = emptyModel(texture);
    const float extent = 80.0f / meshesPerSide;
    for (int mz = 0; mz < meshesPerSide; ++mz)
        for (int mx = 0; mx < meshesPerSide; ++mx)
            model.meshes.push_back(gridMesh(
                [&](float u, float v, Vec3& p, Vec3& n) {
                    p = {-40 + (static_cast<float>(mx) + u) * extent, -1.5f, 4.6f - 40 + (static_cast<float>(mz) + v) * extent};
                    n = {0, 1, 0};
                },
                mz == 0 ? 1 : 0));
    return model;
}

// Processor time of the whole process (every rendering thread included), in ms.
double processorMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Milliseconds of the fastest frame (the least disturbed by other work): wall-clock
// time, and processor time of the whole process (every rendering thread included).
struct FrameTime {
    double frame = 1e300, processor = 1e300;
};

using DrawFunction = void (*)(const Model&, int, int);

FrameTime timeFrames(const Model& model, int lightMode, DrawFunction draw, int frames) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    FrameTime best;
    for (int f = -1; f < frames; ++f) {  // frame -1 warms up
        const double processorStart = processorMilliseconds();
        const auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw(model, 2, lightMode);
        glFinish();
        const auto end = Clock::now();
        if (f < 0) continue;
        best.frame = std::min(best.frame, ms(end - start));
        best.processor = std::min(best.processor, processorMilliseconds() - processorStart);
    }
    return best;
}

// Draws one frame and returns its pixels.
std::vector<unsigned char> picture(const Model& model, DrawFunction draw, const std::vector<unsigned char>& buffer) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(model, 2, 0);
    glFinish();
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 3) {
        width = std::max(16, std::atoi(argv[2]));
        height = std::max(16, std::atoi(argv[3]));
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(width) * height * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
        std::fprintf(stderr, "bench_frame: cannot create an OSMesa context\n");
        return 1;
    }
    // The viewer's state at start-up, a headlight and its perspective.
    initGlState();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_LIGHT0);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(67.5, static_cast<double>(width) / height, 1.0, 350.0);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(0, 0, 4.6, 0, 0, 0, 0, 1, 0);
    std::printf("%s, window %dx%d, best of %d frames per case\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), width,
                height, frames);

    const GLuint texture = checkerTexture();
    bool identical = true;
    const struct {
        const char* name;
        Model model;
    } scenes[] = {{"terrain filling the window", terrain(texture)},
                  {"spheres in view", spheres(texture)},
                  {"floor around the camera", levelFloor(texture)}};
    for (const auto& scene : scenes) {
        std::uint64_t triangles = 0;
        for (const Mesh& mesh : scene.model.meshes) triangles += mesh.indices.size() / 3;
        const std::vector<unsigned char> reference = picture(scene.model, drawModelPerIndex, buffer);
        const std::vector<unsigned char> indexed = picture(scene.model, drawModel, buffer);
        std::size_t covered = 0;
        for (std::size_t p = 0; p < indexed.size(); p += 4) covered += indexed[p + 3] != 0;
        identical = identical && indexed == reference;
        std::printf("\n%s: %zu meshes, %llu triangles, %.0f%% of the window covered, pictures identical: %s\n",
                    scene.name, scene.model.meshes.size(), static_cast<unsigned long long>(triangles),
                    100.0 * static_cast<double>(covered) / (width * height), indexed == reference ? "yes" : "NO");
        for (int lightMode : {0, 1}) {
            const FrameTime perIndex = timeFrames(scene.model, lightMode, drawModelPerIndex, frames);
            const FrameTime indexedTime = timeFrames(scene.model, lightMode, drawModel, frames);
            std::printf("  light %s  frame: per-index %6.1f ms, indexed %6.1f ms, %.1fx | processor: %6.1f ms, %6.1f ms, "
                        "%.1fx\n",
                        lightMode ? "on " : "off", perIndex.frame, indexedTime.frame, perIndex.frame / indexedTime.frame,
                        perIndex.processor, indexedTime.processor, perIndex.processor / indexedTime.processor);
        }
    }
    OSMesaDestroyContext(context);
    return identical ? 0 : 1;
}
