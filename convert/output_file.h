// Buffered output for the writers: text with the exact bytes of the C conversions
// "%f", "%u" and "%d", and raw little-endian binary records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "format_float.h"

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Opens the file for binary writing. The bytes go to a temporary file in the same
    // folder, which close() renames over `path`; until then, and for good when any
    // write fails, a file already at `path` stays as it was. A path that names a device
    // or a pipe is written directly.
    bool open(const std::string& path, std::string& error);
    // Writes what is buffered, closes and puts the file in place; false with the
    // system's reason when any write failed, and then the temporary file is removed.
    bool close(std::string& error);

    void put(std::string_view text) {
        if (text.size() > space()) {
            flush();
            if (text.size() > space()) return writeDirect(text.data(), text.size());
        }
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void put(char c) {
        if (space() < 1) flush();
        buffer_[used_++] = c;
    }
    // "%f": fixed point with six decimals, correctly rounded as printf does.
    void fixed(double value) {
        format(fixed6Room, [&](char* at) { return formatFixed6(at, value); });
    }
    // Values in "%f", separated by single blanks.
    void fixedRow(std::initializer_list<double> values) {
        format(values.size() * (fixed6Room + 1), [&](char* at) {
            for (const double* value = values.begin(); value != values.end(); ++value) {
                if (value != values.begin()) *at++ = ' ';
                at = formatFixed6(at, *value);
            }
            return at;
        });
    }
    // "%u" and "%d".
    void number(std::int64_t value) {
        format(21, [&](char* at) {
            if (value < 0) *at++ = '-';
            return formatUnsigned(at, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
        });
    }
    // Formats in place: `write` takes where to start and returns the end, having
    // written at most `room` characters.
    template <class Write>
    void format(std::size_t room, Write write) {
        if (space() < room) flush();
        used_ = static_cast<std::size_t>(write(buffer_.get() + used_) - buffer_.get());
    }
    // "%05d" (and other widths) for values that are not negative.
    void zeroPadded(std::uint32_t value, int width);

    void bytes(const void* data, std::size_t size) {
        if (size > space()) {
            flush();
            if (size > space()) return writeDirect(data, size);
        }
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }
    // Bytes written so far, buffered or not.
    std::uint64_t size() const { return flushed_ + used_; }
    // Whether bytes already written can be written over: true for a file, false for a
    // device or a pipe.
    bool patchable() const { return !tempPath_.empty(); }
    // Writes `size` bytes over written ones, from `offset` (of a patchable file).
    void patch(std::uint64_t offset, const void* data, std::size_t size);

    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u16(std::uint16_t v) { bytes(&v, 2); }
    void u32(std::uint32_t v) { bytes(&v, 4); }
    void f32(float v) { bytes(&v, 4); }

private:
    static constexpr std::size_t capacity = 256 << 10;

    std::size_t space() const { return capacity - used_; }
    void flush();
    void writeDirect(const void* data, std::size_t size);
    void startWriteBack();

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;        // bytes handed to the system
    std::uint64_t writeBackFrom_ = 0;  // where the bytes not yet sent to the disk begin
    int errorNumber_ = 0;
    std::string path_;      // as given, for messages
    std::string tempPath_;  // empty when the file is written in place
    std::string finalPath_;  // what the temporary file replaces
};

// The part of a path after its last '/' or '\'.
std::string_view fileNameOf(std::string_view path);
