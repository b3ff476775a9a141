// bench_png: the texture step of a textured glTF export (decode a texture file with
// the image library, encode it as PNG) on generated textures, and the PNG sizes.
//
//   bench_png [repeats]
//
// Four TGA textures are written to a temporary folder: 1024 x 1024 wood planks and
// stone tiles (24-bit) and 512 x 512 foliage and grate masks with alpha (32-bit), with
// gradients, patterns and a little noise as in painted game textures. Each is turned
// into a PNG `repeats` times (default 5) by our encoder and by libpng at its default
// settings (the encoder the converter used before, as the reference), alternately so
// that both see the same machine load; the fastest time of each is kept.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "embedded_textures.h"
#include "image_decode.h"

namespace {

namespace fs = std::filesystem;

// Uncompressed TGA, top row first.
std::vector<std::uint8_t> tga(int width, int height, bool alpha, auto pixel) {
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<std::uint8_t>(width & 255);
    bytes[13] = static_cast<std::uint8_t>(width >> 8);
    bytes[14] = static_cast<std::uint8_t>(height & 255);
    bytes[15] = static_cast<std::uint8_t>(height >> 8);
    bytes[16] = alpha ? 32 : 24;
    bytes[17] = static_cast<std::uint8_t>(0x20 | (alpha ? 8 : 0));
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 29) - 4;  // -4 to 3
            std::uint8_t rgba[4];
            pixel(x, y, noise, rgba);
            bytes.insert(bytes.end(), {rgba[2], rgba[1], rgba[0]});  // stored blue first
            if (alpha) bytes.push_back(rgba[3]);
        }
    return bytes;
}

std::uint8_t clamp(double v) { return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

void wood(int x, int y, int noise, std::uint8_t* p) {
    const int plank = x / 128;
    const double grain = 20 * std::sin((y + plank * 77) / 9.0 + 3 * std::sin(x / 31.0));
    const double edge = (x % 128 < 3) ? -60 : 0;
    p[0] = clamp(150 + grain + edge + noise);
    p[1] = clamp(100 + grain * 0.7 + edge + noise);
    p[2] = clamp(60 + grain * 0.4 + edge + noise);
    p[3] = 255;
}

void stone(int x, int y, int noise, std::uint8_t* p) {
    const bool mortar = x % 256 < 6 || (y + (x / 256 % 2) * 128) % 256 < 6;
    const double shade = 30 * std::sin(x / 40.0) * std::cos(y / 33.0);
    const double v = mortar ? 70 + noise : 128 + shade + 3 * noise;
    p[0] = clamp(v);
    p[1] = clamp(v * 0.97);
    p[2] = clamp(v * 0.9);
    p[3] = 255;
}

void foliage(int x, int y, int noise, std::uint8_t* p) {
    const double leaf = std::sin(x / 13.0) * std::sin(y / 11.0) + 0.5 * std::sin((x + y) / 7.0);
    p[0] = clamp(40 + 20 * leaf + noise);
    p[1] = clamp(110 + 50 * leaf + noise);
    p[2] = clamp(30 + 10 * leaf + noise);
    p[3] = leaf > 0.1 ? 255 : 0;
}

void grate(int x, int y, int noise, std::uint8_t* p) {
    const bool bar = x % 32 < 8 || y % 32 < 8;
    p[0] = clamp(90 + noise + (bar ? 40 * std::sin(y / 20.0) : 0));
    p[1] = clamp(90 + noise);
    p[2] = clamp(100 + noise);
    p[3] = bar ? 255 : 0;
}

// The reference: the texture decoded the same way and encoded by libpng's simplified
// API at zlib's default level.
bool libpngPng(const std::string& path, std::vector<std::uint8_t>& png) {
    std::string why;
    if (!loadImage(path, why) || !convertToBytes()) return false;
    const ImageLibrary& il = imageLibrary();
    const ILint format = il.getInteger(IL_IMAGE_FORMAT);
    const bool alpha = format == IL_RGBA || format == IL_BGRA;
    if ((format == IL_BGR || format == IL_BGRA) &&
        il.convertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(il.getInteger(IL_IMAGE_WIDTH));
    image.height = static_cast<png_uint_32>(il.getInteger(IL_IMAGE_HEIGHT));
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    const bool ok = png_image_write_to_memory(&image, png.data(), &size, 0, il.getData(), 0, nullptr) != 0;
    png.resize(size);
    return ok;
}

void save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = fs::temp_directory_path() / ("bench_png_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    save(dir / "wood.tga", tga(1024, 1024, false, wood));
    save(dir / "stone.tga", tga(1024, 1024, false, stone));
    save(dir / "foliage.tga", tga(512, 512, true, foliage));
    save(dir / "grate.tga", tga(512, 512, true, grate));
    double ours = 0, reference = 0;
    std::size_t oursBytes = 0, referenceBytes = 0;
    std::printf("| texture | ours ms | libpng ms | ours bytes | libpng bytes |\n|---|---|---|---|---|\n");
    const auto timed = [](auto encode) {
        const auto start = std::chrono::steady_clock::now();
        if (!encode()) std::exit(1);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (const char* name : {"wood", "stone", "foliage", "grate"}) {
        const std::string path = (dir / (std::string(name) + ".tga")).string();
        double bestOurs = 1e9, bestReference = 1e9;
        std::vector<std::uint8_t> png, referencePng;
        for (int r = 0; r < repeats; ++r) {
            bestOurs = std::min(bestOurs, timed([&] {
                                    std::string why;
                                    return textureFileAsPng(path, png, why);
                                }));
            bestReference = std::min(bestReference, timed([&] { return libpngPng(path, referencePng); }));
        }
        std::printf("| %s | %.1f | %.1f | %zu | %zu |\n", name, bestOurs * 1e3, bestReference * 1e3, png.size(),
                    referencePng.size());
        ours += bestOurs;
        reference += bestReference;
        oursBytes += png.size();
        referenceBytes += referencePng.size();
    }
    std::printf("| total | %.1f | %.1f | %zu | %zu |\n", ours * 1e3, reference * 1e3, oursBytes, referenceBytes);
    const bool met = ours <= reference / 4 && double(oursBytes) <= 1.3 * double(referenceBytes);
    std::printf("time %.2f of libpng's, size %.2f of libpng's: %s\n", ours / reference,
                double(oursBytes) / double(referenceBytes), met ? "targets met" : "a target was missed");
    fs::remove_all(dir);
    return met ? 0 : 1;
}
