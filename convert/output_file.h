// Buffered output for the writers: text with the exact bytes of the C conversions
// "%f", "%u" and "%d", and raw little-endian binary records.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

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
    void fixed(double value) { convert([&](char* first, char* last) { return std::to_chars(first, last, value, std::chars_format::fixed, 6); }); }
    // Values in "%f", separated by single blanks.
    void fixedRow(std::initializer_list<double> values) {
        const char* separator = "";
        for (double value : values) {
            put(separator);
            fixed(value);
            separator = " ";
        }
    }
    // "%u" and "%d".
    void number(std::int64_t value) { convert([&](char* first, char* last) { return std::to_chars(first, last, value); }); }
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
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u16(std::uint16_t v) { bytes(&v, 2); }
    void u32(std::uint32_t v) { bytes(&v, 4); }
    void f32(float v) { bytes(&v, 4); }

private:
    static constexpr std::size_t capacity = 1 << 20;
    // Room for the longest number one conversion can give ("%f" of 1e308).
    static constexpr std::size_t numberRoom = 400;

    std::size_t space() const { return capacity - used_; }
    template <class Convert>
    void convert(Convert convertInto) {
        if (space() < numberRoom) flush();
        char* first = buffer_.get() + used_;
        used_ = static_cast<std::size_t>(convertInto(first, buffer_.get() + capacity).ptr - buffer_.get());
    }
    void flush();
    void writeDirect(const void* data, std::size_t size);

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    int errorNumber_ = 0;
    std::string path_;      // as given, for messages
    std::string tempPath_;  // empty when the file is written in place
    std::string finalPath_;  // what the temporary file replaces
};

// The part of a path after its last '/' or '\'.
std::string_view fileNameOf(std::string_view path);
