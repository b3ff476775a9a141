// Builds X-Ray OGF files in memory: version 4, 44-byte headers, static vertices
// (format 0x112: position, normal, one texture-coordinate pair).
//
// The sample generator and the converter benchmark both use it. Coordinates are the
// file's own (y up); the model library negates y when it reads them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Little-endian bytes with nested chunks (id, size, data); a chunk's size is filled
// in when it is closed.
class ChunkBuffer {
public:
    void u8(std::uint8_t v) { raw(&v, 1); }
    void u16(std::uint16_t v) { raw(&v, 2); }
    void u32(std::uint32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    // The text and its terminating zero.
    void cstr(std::string_view text);
    void raw(const void* data, std::size_t size);

    void begin(std::uint32_t id);
    void end();

    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};

// One record of vertex format 0x112, exactly as it lies in the file.
struct OgfVertex {
    std::array<float, 3> position;
    std::array<float, 3> normal;
    std::array<float, 2> uv;
};
static_assert(sizeof(OgfVertex) == 32, "format 0x112 records are 32 bytes");

// One child visual: an indexed triangle list with its texture and shader names.
struct OgfVisual {
    std::string texture;  // without extension, '\' separated
    std::string shader;
    std::vector<OgfVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// A hierarchy: the root header (model kind 1), a description chunk, and a children
// chunk holding one child per visual, each with its own header (bounds taken from its
// vertices), texture, vertex and index chunks.
std::vector<std::uint8_t> ogfHierarchy(std::span<const OgfVisual> visuals, std::string_view sourceName);
