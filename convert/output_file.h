// Buffered output for the writers: text with the exact bytes of the C conversions
// "%f", "%u" and "%d", and raw little-endian binary records.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "format_float.h"

// Text in a buffer of its own, with the formatting calls that the writers share.
// What happens when the buffer is full is up to the owner: a file writes it out, a
// block of memory grows.
class TextBuffer {
public:
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void put(std::string_view text) {
        if (text.size() > space()) makeRoom(text.size());
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void put(char c) {
        if (space() < 1) makeRoom(1);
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
    // "%05d" (and other widths) for values that are not negative.
    void zeroPadded(std::uint32_t value, int width) {
        format(24 + static_cast<std::size_t>(width > 0 ? width : 0), [&](char* at) {
            char digits[24];
            const auto size = static_cast<int>(formatUnsigned(digits, value) - digits);
            for (int n = size; n < width; ++n) *at++ = '0';
            std::memcpy(at, digits, sizeof digits);
            return at + size;
        });
    }
    // Formats in place: `write` takes where to start and returns the end, having
    // written at most `room` characters.
    template <class Write>
    void format(std::size_t room, Write write) {
        if (space() < room) makeRoom(room);
        used_ = static_cast<std::size_t>(write(buffer_.get() + used_) - buffer_.get());
    }

protected:
    TextBuffer() = default;
    ~TextBuffer() = default;

    std::size_t space() const { return capacity_ - used_; }
    // Leaves room for at least `size` more characters.
    virtual void makeRoom(std::size_t size) = 0;

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

class OutputFile : public TextBuffer {
public:
    OutputFile() = default;
    ~OutputFile();

    // Opens the file for binary writing. The bytes go to a temporary file in the same
    // folder, which close() renames over `path`; until then, and for good when any
    // write fails, a file already at `path` stays as it was. A path that names a device
    // or a pipe is written directly.
    bool open(const std::string& path, std::string& error);
    // Writes what is buffered, closes and puts the file in place; false with the
    // system's reason when any write failed, and then the temporary file is removed.
    bool close(std::string& error);

    // Formats records 0 to count - 1 in order, each by record(text, i) into the
    // TextBuffer it is handed. When more than one processor is free, a long run is
    // cut into blocks that two threads format at once, written in order: `record`
    // must only read what it shares.
    template <class Record>
    void records(std::size_t count, Record record) {
        if (threads_ < 2 || count < 2 * blockRecords) {
            for (std::size_t i = 0; i < count; ++i) record(static_cast<TextBuffer&>(*this), i);
            return;
        }
        formatInBlocks(count, [&](TextBuffer& text, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) record(text, i);
        });
    }
    // Threads that records() uses in files opened from now on; 0, the start value,
    // means 2 when the process may run on more than one processor, else 1. For tests
    // and benchmarks.
    static void setThreads(unsigned threads) { threadSetting_ = threads; }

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

    static constexpr std::size_t blockRecords = 4096;

private:
    static constexpr std::size_t capacity = 1 << 20;

    void makeRoom(std::size_t size) override;
    void formatInBlocks(std::size_t count,
                        const std::function<void(TextBuffer&, std::size_t first, std::size_t last)>& format);
    void flush();
    void writeDirect(const void* data, std::size_t size);

    std::FILE* file_ = nullptr;
    unsigned threads_ = 1;
    int errorNumber_ = 0;
    std::string path_;      // as given, for messages
    std::string tempPath_;  // empty when the file is written in place
    std::string finalPath_;  // what the temporary file replaces

    static inline std::atomic<unsigned> threadSetting_{0};
};

// The part of a path after its last '/' or '\'.
std::string_view fileNameOf(std::string_view path);
