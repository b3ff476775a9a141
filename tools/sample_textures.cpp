// The crate's textures, drawn procedurally: wooden planks in a frame of boards with
// nails (TGA, no alpha) and a steel grate whose holes are fully transparent (DDS).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "sample_files.h"

namespace {

constexpr int size = 128;

struct Rgba {
    float r, g, b, a;
};

// Deterministic noise: a hash of the lattice point, and its smooth interpolation.
float hash(int x, int y) {
    auto h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>(h ^ (h >> 16)) / 4294967296.0f;
}

float smoothNoise(float x, float y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = hash(x0, y0) + (hash(x0 + 1, y0) - hash(x0, y0)) * sx;
    const float bottom = hash(x0, y0 + 1) + (hash(x0 + 1, y0 + 1) - hash(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

Rgba scaled(Rgba c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// A round nail or rivet head of radius 2.5 at (cx, cy), lit from the top left: the
// brightness of its metal at (x, y), or 1 where (x, y) lies outside the head.
float headShade(int x, int y, float cx, float cy) {
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    if (dx * dx + dy * dy > 6.25f) return 1.0f;
    return dx + dy < 0 ? 0.95f : 0.45f;
}

// Planks: four horizontal boards inside a frame of four boards, with nails.
Rgba woodPixel(int x, int y) {
    constexpr int border = 12, plank = (size - 2 * border) / 4;
    const int far = size - 1 - border;
    const bool frame = x < border || x > far || y < border || y > far;
    const bool sideBoard = frame && (x < border || x > far) && y >= border && y <= far;
    // Grain runs along each board; rings bend with low-frequency noise.
    const float along = static_cast<float>(sideBoard ? y : x), across = static_cast<float>(sideBoard ? x : y);
    const int board = frame ? (sideBoard ? (x < border ? 4 : 5) : (y < border ? 6 : 7)) : (y - border) / plank;
    const float rings = std::sin(across * 1.1f + 5.0f * smoothNoise(along / 22.0f, across / 5.0f + float(board) * 7));
    const float fine = smoothNoise(along / 2.0f, across * 1.5f + float(board) * 13);
    const Rgba base = frame ? Rgba{126, 84, 46, 255} : Rgba{170, 120, 70, 255};
    Rgba c = scaled(base, (0.8f + 0.2f * rings) * (0.88f + 0.24f * fine) * (0.92f + 0.16f * hash(board, 99)));

    // Dark seams between boards.
    const bool seam = x == border - 1 || x == far + 1 || (!sideBoard && (y == border - 1 || y == far + 1)) ||
                      (!frame && y > border && (y - border) % plank == 0) || x == 0 || y == 0 ||
                      x == size - 1 || y == size - 1;
    if (seam) c = scaled(c, 0.35f);

    // Nails: at the frame's corners and where each plank meets the side boards.
    float shade = 1.0f;
    const float mid = border / 2.0f - 0.5f, farMid = static_cast<float>(size) - border / 2.0f - 0.5f;
    for (float cx : {mid, farMid}) {
        for (float cy : {mid, farMid}) shade = std::min(shade, headShade(x, y, cx, cy));
        for (int p = 0; p < 4; ++p) shade = std::min(shade, headShade(x, y, cx, float(border + plank * p + plank / 2)));
    }
    if (shade < 1.0f) c = scaled(Rgba{150, 150, 156, 255}, shade);
    return c;
}

// A steel grate: a frame of 6 pixels, bars of 4 pixels and 5 x 5 holes of 20
// pixels, the holes fully transparent.
Rgba gratePixel(int x, int y) {
    constexpr int frame = 6, bar = 4, hole = 20, pitch = hole + bar;
    const int far = size - frame;
    const bool inFrame = x < frame || x >= far || y < frame || y >= far;
    const int ix = x - frame, iy = y - frame;
    const bool barX = !inFrame && ix % pitch >= hole, barY = !inFrame && iy % pitch >= hole;
    if (!inFrame && !barX && !barY) return {0, 0, 0, 0};

    // Rounded bars: brightest along their middle; the frame is lit on its inner edge.
    float shade = 1.0f;
    if (inFrame) {
        const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
        shade = 0.7f + 0.05f * static_cast<float>(edge);
    } else {
        auto roundness = [&](int i) { return 1.0f - 0.18f * std::fabs(float(i % pitch - hole) - 1.5f); };
        shade = barX && barY ? std::max(roundness(ix), roundness(iy)) : barX ? roundness(ix) : roundness(iy);
    }
    const Rgba steel{118, 125, 133, 255}, rust{132, 78, 42, 255};
    const float spots = smoothNoise(float(x) / 9.0f, float(y) / 9.0f) * 0.7f + hash(x, y) * 0.3f;
    Rgba c = scaled(mix(steel, rust, std::clamp((spots - 0.55f) * 3.0f, 0.0f, 0.85f)), shade);

    // Rivets at the frame's corners and halfway along each side.
    if (inFrame) {
        for (float cx : {3.0f, 63.5f, 124.0f})
            for (float cy : {3.0f, 63.5f, 124.0f})
                if (cx != 63.5f || cy != 63.5f) {
                    const float s = headShade(x, y, cx, cy);
                    if (s < 1.0f) c = scaled(Rgba{170, 174, 180, 255}, s);
                }
    }
    return c;
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::vector<std::uint8_t> crateWoodTga() {
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // uncompressed true colour
    put16(out, size);
    put16(out, size);
    out.push_back(24);    // bits per pixel
    out.push_back(0x20);  // rows run from the top
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgba c = woodPixel(x, y);
            out.insert(out.end(), {byte(c.b), byte(c.g), byte(c.r)});
        }
    return out;
}

std::vector<std::uint8_t> crateGrateDds() {
    std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
    put32(out, 124);                              // header size
    put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    put32(out, size);                             // height
    put32(out, size);                             // width
    put32(out, size * 4);                         // bytes per row
    put32(out, 0);                                // depth
    put32(out, 0);                                // mipmap count
    for (int i = 0; i < 11; ++i) put32(out, 0);   // reserved
    put32(out, 32);                               // pixel format size
    put32(out, 0x40 | 0x1);                       // RGB with alpha
    put32(out, 0);                                // no FourCC
    put32(out, 32);                               // bits per pixel
    put32(out, 0x00FF0000);                       // red mask
    put32(out, 0x0000FF00);                       // green mask
    put32(out, 0x000000FF);                       // blue mask
    put32(out, 0xFF000000);                       // alpha mask
    put32(out, 0x1000);                           // caps: texture
    for (int i = 0; i < 4; ++i) put32(out, 0);    // caps 2 to 4, reserved
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgba c = gratePixel(x, y);
            out.insert(out.end(), {byte(c.b), byte(c.g), byte(c.r), byte(c.a)});
        }
    return out;
}
