// Walking the chunks (32-bit id, 32-bit data size, data) that fill a byte range.
#pragma once

#include <cstdio>

#include "byte_reader.h"

// Calls handle(id, chunk) for each chunk of `range` in order, `chunk` being a reader
// over that chunk's data. The chunks must fill the range exactly: a head that does not
// fit, or a chunk larger than what is left of the range, throws LoadFailure.
template <class Handle>
void forEachChunk(ByteReader& range, Handle&& handle) {
    while (!range.atEnd()) {
        const std::size_t headOffset = range.fileOffset();
        if (range.remaining() < 8)
            failLoad("%s: %zu bytes at offset %zu are too few for a chunk head", range.what().c_str(),
                     range.remaining(), headOffset);
        const std::uint32_t id = range.u32();
        const std::uint32_t size = range.u32();
        if (size > range.remaining())
            failLoad("%s: chunk 0x%04X at offset %zu has size %u, but only %zu bytes are left in it",
                     range.what().c_str(), id, headOffset, size, range.remaining());
        char name[160];
        std::snprintf(name, sizeof name, "%s, chunk 0x%04X at offset %zu", range.what().c_str(), id, headOffset);
        ByteReader chunk = range.sub(size, name);
        handle(id, chunk);
    }
}
