// Bounds-checked little-endian reading for the model readers.
//
// Every reader parses from a span of the whole file. A read that would leave its
// span throws LoadFailure, which loadModel turns into a failed load with a reason;
// nothing is ever read outside the file, and no table is sized before the bytes
// that back it are known to exist.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "model.h"

static_assert(std::endian::native == std::endian::little, "the readers load little-endian words directly");

class LoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failLoad(const char* format, ...) __attribute__((format(printf, 1, 2)));

class ByteReader {
public:
    // `base` is the file offset of data[0], for messages.
    ByteReader(std::span<const std::uint8_t> data, std::size_t base = 0, std::string what = "file")
        : data_(data), base_(base), what_(std::move(what)) {}

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t fileOffset() const { return base_ + pos_; }
    bool atEnd() const { return pos_ == data_.size(); }
    const std::string& what() const { return what_; }

    void seek(std::size_t pos) {
        if (pos > data_.size()) fail(pos, "seek");
        pos_ = pos;
    }
    void skip(std::size_t n) {
        need(n, "skip");
        pos_ += n;
    }
    // Throws unless n more bytes are there.
    void need(std::size_t n, const char* field) const {
        if (n > remaining()) fail(n, field);
    }

    std::uint8_t u8(const char* field = "byte") {
        need(1, field);
        return data_[pos_++];
    }
    std::uint16_t u16(const char* field = "16-bit value") {
        need(2, field);
        std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t u32(const char* field = "32-bit value") {
        need(4, field);
        std::uint32_t v;
        std::memcpy(&v, data_.data() + pos_, 4);
        pos_ += 4;
        return v;
    }
    float f32(const char* field = "float") {
        need(4, field);
        float v;
        std::memcpy(&v, data_.data() + pos_, 4);
        pos_ += 4;
        return v;
    }
    Vec3 vec3(const char* field = "vector") {
        need(12, field);
        Vec3 v;
        std::memcpy(&v, data_.data() + pos_, 12);
        pos_ += 12;
        return v;
    }
    std::span<const std::uint8_t> bytes(std::size_t n, const char* field = "bytes") {
        need(n, field);
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // A zero-terminated string; a string that runs to the end of the span without
    // a terminator ends there.
    std::string cstring() {
        const std::uint8_t* start = data_.data() + pos_;
        const void* nul = std::memchr(start, 0, remaining());
        std::size_t len = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start) : remaining();
        std::string s(reinterpret_cast<const char*>(start), len);
        pos_ += nul ? len + 1 : len;
        return s;
    }
    // Throws unless `count` records of `recordSize` bytes fit in what is left.
    void needRecords(std::uint64_t count, std::uint64_t recordSize, const char* field) const;

    ByteReader sub(std::size_t n, std::string what) {
        auto s = bytes(n, "chunk");
        return ByteReader(s, base_ + pos_ - n, std::move(what));
    }

    [[noreturn]] void fail(std::size_t wanted, const char* field) const;

private:
    std::span<const std::uint8_t> data_;
    std::size_t base_ = 0;
    std::size_t pos_ = 0;
    std::string what_;
};

// Little-endian float load for hot loops that have already checked their bounds.
inline float loadFloat(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
