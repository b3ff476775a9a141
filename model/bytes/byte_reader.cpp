/*
 * Error paths of ByteReader. Both build a message with the reader's name and file offset and throw
 * LoadFailure through failLoad.
 */
#include "byte_reader.h"

#include <cstdarg>
#include <cstdio>

void failLoad(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // A message longer than 511 characters is cut short rather than overflowing the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw LoadFailure(text);
}

void ByteReader::fail(std::size_t wanted, const char* field) const {
    failLoad("%s: at offset %zu, %s needs %zu bytes, only %zu left", what_.c_str(), fileOffset(), field, wanted,
             remaining());
}

void ByteReader::needRecords(std::uint64_t count, std::uint64_t recordSize, const char* field) const {
    // Dividing avoids the 64-bit overflow of count * recordSize. Records of size zero never fail.
    if (recordSize != 0 && count > remaining() / recordSize)
        failLoad("%s: at offset %zu, %s count %llu needs %llu bytes of %llu-byte records, only %zu left",
                 what_.c_str(), fileOffset(), field, static_cast<unsigned long long>(count),
                 static_cast<unsigned long long>(count * recordSize), static_cast<unsigned long long>(recordSize),
                 remaining());
}
