// Builds chunked little-endian files in memory: values, strings and nested chunks
// whose sizes are filled in when the chunk is closed. The 3DS input writes its checked
// copy with it; the test fixtures, benchmarks and sample generator build their files.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a chunk head is laid out.
enum class ChunkHeads {
    plain,   // 32-bit id, 32-bit size of the data after the head (OGF, editor objects)
    threeDs  // 16-bit id, 32-bit size that counts the 6-byte head as well (3DS)
};

class ChunkWriter {
public:
    explicit ChunkWriter(ChunkHeads heads = ChunkHeads::plain) : heads_(heads) {}

    ChunkWriter& u8(std::uint8_t v) { return raw(&v, 1); }
    ChunkWriter& u16(std::uint16_t v) { return raw(&v, 2); }
    ChunkWriter& u32(std::uint32_t v) { return raw(&v, 4); }
    ChunkWriter& f32(float v) { return raw(&v, 4); }
    ChunkWriter& floats(std::initializer_list<float> values) {
        for (float v : values) f32(v);
        return *this;
    }
    // The text and its terminating zero.
    ChunkWriter& cstr(std::string_view text) {
        raw(text.data(), text.size());
        return u8(0);
    }
    ChunkWriter& text(std::string_view text) { return raw(text.data(), text.size()); }
    ChunkWriter& zeros(std::size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    ChunkWriter& raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
        return *this;
    }
    ChunkWriter& append(std::span<const std::uint8_t> data) { return raw(data.data(), data.size()); }

    // Opens a chunk; its size is patched by end(). Chunks nest.
    ChunkWriter& begin(std::uint32_t id) {
        if (heads_ == ChunkHeads::threeDs)
            u16(static_cast<std::uint16_t>(id));
        else
            u32(id);
        open_.push_back(bytes_.size());
        return u32(0);
    }
    ChunkWriter& end() {
        const std::size_t sizeAt = open_.back();
        open_.pop_back();
        const std::size_t counted = heads_ == ChunkHeads::threeDs ? 6 : 0;  // the head's bytes
        return patchU32(sizeAt, static_cast<std::uint32_t>(bytes_.size() - sizeAt - 4 + counted));
    }
    // A whole plain chunk with a size field that may lie (for broken fixtures).
    ChunkWriter& chunk(std::uint32_t id, std::span<const std::uint8_t> data) {
        return u32(id).u32(static_cast<std::uint32_t>(data.size())).append(data);
    }

    // Overwrites four bytes at `offset`, for damaging a finished fixture.
    ChunkWriter& patchU32(std::size_t offset, std::uint32_t v) {
        std::memcpy(bytes_.data() + offset, &v, 4);
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }

    // Writes the bytes to `path` and returns it.
    std::string save(const std::string& path) const {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()),
                                                   static_cast<std::streamsize>(bytes_.size()));
        return path;
    }

private:
    ChunkHeads heads_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;  // where the size fields of open chunks are
};
