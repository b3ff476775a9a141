// Small texture image files built in memory for the texture tests: the same 2 x 2
// picture (top row red, green; bottom row blue, white) in each format, and DDS
// headers with chosen fields.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chunk_writer.h"

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Top-left, top-right, bottom-left, bottom-right.
inline constexpr std::array<Rgba, 4> testPicture = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};

// The picture's pixels in file row order (bottom row first unless top-down).
inline std::array<Rgba, 4> rowsInFileOrder(bool topDown) {
    const auto& p = testPicture;
    return topDown ? p : std::array<Rgba, 4>{p[2], p[3], p[0], p[1]};
}

// Uncompressed or run-length TGA of the picture, 24 or 32 bits, blue first.
inline std::vector<std::uint8_t> tgaPicture(std::uint8_t bits, bool topDown, bool runLength) {
    ChunkWriter w;
    w.u8(0).u8(0).u8(runLength ? 10 : 2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(2).u16(2).u8(bits);
    w.u8(static_cast<std::uint8_t>((topDown ? 0x20 : 0) | (bits == 32 ? 8 : 0)));
    const auto rows = rowsInFileOrder(topDown);
    auto pixel = [&](const Rgba& c) {
        w.u8(c.b).u8(c.g).u8(c.r);
        if (bits == 32) w.u8(c.a);
    };
    if (runLength) {
        w.u8(0x80);  // a run of one pixel, then a raw packet of three
        pixel(rows[0]);
        w.u8(2);
        for (int i = 1; i < 4; ++i) pixel(rows[i]);
    } else {
        for (const Rgba& c : rows) pixel(c);
    }
    return w.bytes();
}

// Grey TGA with the values 0, 85 (top row) and 170, 255 (bottom row), top-down.
inline std::vector<std::uint8_t> tgaGrey() {
    ChunkWriter w;
    w.u8(0).u8(0).u8(3).u16(0).u16(0).u8(0).u16(0).u16(0).u16(2).u16(2).u8(8).u8(0x20);
    w.u8(0).u8(85).u8(170).u8(255);
    return w.bytes();
}

// Colour-mapped TGA of the picture: a 24-bit map of four colours, top-down.
inline std::vector<std::uint8_t> tgaColourMapped() {
    ChunkWriter w;
    w.u8(0).u8(1).u8(1).u16(0).u16(4).u8(24).u16(0).u16(0).u16(2).u16(2).u8(8).u8(0x20);
    for (const Rgba& c : testPicture) w.u8(c.b).u8(c.g).u8(c.r);
    w.u8(0).u8(1).u8(2).u8(3);
    return w.bytes();
}

// Windows BMP file and information headers.
inline ChunkWriter bmpHeaders(std::uint32_t dataOffset, std::int32_t width, std::int32_t height, std::uint16_t bits,
                              std::uint32_t compression, std::uint32_t coloursUsed) {
    ChunkWriter w;
    w.u8('B').u8('M').u32(0).u32(0).u32(dataOffset);
    w.u32(40).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits);
    w.u32(compression).u32(0).u32(0).u32(0).u32(coloursUsed).u32(0);
    return w;
}

// 24-bit BMP of the picture, bottom-up, rows padded to four bytes.
inline std::vector<std::uint8_t> bmp24() {
    ChunkWriter w = bmpHeaders(54, 2, 2, 24, 0, 0);
    const auto rows = rowsInFileOrder(false);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x) w.u8(rows[row * 2 + x].b).u8(rows[row * 2 + x].g).u8(rows[row * 2 + x].r);
        w.u16(0);
    }
    return w.bytes();
}

// 8-bit BMP of the picture with a four-colour palette, bottom-up; plain or RLE8.
inline std::vector<std::uint8_t> bmp8(bool runLength) {
    ChunkWriter w = bmpHeaders(54 + 16, 2, 2, 8, runLength ? 1 : 0, 4);
    for (const Rgba& c : testPicture) w.u8(c.b).u8(c.g).u8(c.r).u8(0);
    if (runLength) {
        w.u8(1).u8(2).u8(1).u8(3);  // bottom row as two runs of one pixel
        w.u8(0).u8(0);              // end of line
        w.u8(1).u8(0).u8(1).u8(1);  // top row
        w.u8(0).u8(1);              // end of bitmap
    } else {
        w.u8(2).u8(3).u16(0).u8(0).u8(1).u16(0);
    }
    return w.bytes();
}

// A DDS header (128 bytes) with the given fields; the rest is zero.
struct DdsHeader {
    std::uint32_t flags = 0x1007;  // caps, height, width, pixel format
    std::uint32_t height = 2, width = 2, linearSize = 0, depth = 0, mipmaps = 0;
    std::uint32_t pixelFlags = 0x41;  // RGB with alpha
    std::uint32_t fourCc = 0, bits = 32;
    std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::uint32_t caps1 = 0x1000, caps2 = 0;
};

inline ChunkWriter ddsHeader(const DdsHeader& h) {
    ChunkWriter w;
    w.text("DDS ").u32(124).u32(h.flags).u32(h.height).u32(h.width).u32(h.linearSize).u32(h.depth).u32(h.mipmaps);
    w.zeros(44).u32(32).u32(h.pixelFlags).u32(h.fourCc).u32(h.bits);
    for (std::uint32_t m : h.masks) w.u32(m);
    w.u32(h.caps1).u32(h.caps2).zeros(12);
    return w;
}

inline constexpr std::uint32_t dxt1 = 0x31545844;  // "DXT1"

// 32-bit A8R8G8B8 DDS of the picture (DDS rows run top to bottom).
inline std::vector<std::uint8_t> ddsPicture() {
    ChunkWriter w = ddsHeader(DdsHeader{});
    for (const Rgba& c : testPicture) w.u8(c.b).u8(c.g).u8(c.r).u8(c.a);
    return w.bytes();
}

// DXT1 DDS of one colour (RGB 5:6:5), with `levels` mipmap levels when above 1.
inline std::vector<std::uint8_t> ddsDxt1(std::uint32_t size, std::uint16_t colour565, std::uint32_t levels = 1) {
    DdsHeader h;
    h.width = h.height = size;
    h.pixelFlags = 0x4;
    h.fourCc = dxt1;
    h.bits = 0;
    if (levels > 1) {
        h.flags |= 0x20000;
        h.mipmaps = levels;
    }
    ChunkWriter w = ddsHeader(h);
    for (std::uint32_t level = 0, side = size; level < levels; ++level, side = side > 1 ? side / 2 : 1)
        for (std::uint32_t block = 0; block < ((side + 3) / 4) * ((side + 3) / 4); ++block)
            w.u16(colour565).u16(colour565).u32(0);
    return w.bytes();
}
