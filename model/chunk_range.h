// Walking the chunks (32-bit id, 32-bit data size, data) that fill a byte range.
#pragma once

#include <cstdio>

#include "byte_reader.h"

// How chunk ids are named in messages: OGF files number their chunks, editor objects
// use hexadecimal tags.
enum class ChunkIds { decimal, hex };

inline void formatChunkName(char* out, std::size_t size, ChunkIds ids, std::uint32_t id, std::size_t offset) {
    if (ids == ChunkIds::hex)
        std::snprintf(out, size, "chunk 0x%04X at offset %zu", id, offset);
    else
        std::snprintf(out, size, "chunk %u at offset %zu", id, offset);
}

// The head of a chunk found by a walk over the whole file.
struct ChunkHead {
    std::uint32_t id = 0, size = 0;
    std::size_t headPos = 0, dataPos = 0;
};

// Reads the head at `pos`. False when fewer than eight bytes are left there, which
// ends a walk normally; a head whose data runs past the end of the file throws.
inline bool readChunkHead(std::span<const std::uint8_t> file, std::size_t pos, ChunkHead& head,
                          ChunkIds ids = ChunkIds::hex) {
    if (pos > file.size() || file.size() - pos < 8) return false;
    head.id = loadU32(file.data() + pos);
    head.size = loadU32(file.data() + pos + 4);
    head.headPos = pos;
    head.dataPos = pos + 8;
    if (head.size > file.size() - head.dataPos) {
        char name[64];
        formatChunkName(name, sizeof name, ids, head.id, pos);
        failLoad("%s: size %u runs past the end of the file (%zu bytes left)", name, head.size,
                 file.size() - head.dataPos);
    }
    return true;
}

// Calls handle(id, chunk) for each chunk of `range` in order, `chunk` being a reader
// over that chunk's data. The chunks must fill the range exactly: a head that does not
// fit, or a chunk larger than what is left of the range, throws LoadFailure.
template <class Handle>
void forEachChunk(ByteReader& range, Handle&& handle, ChunkIds ids = ChunkIds::hex) {
    while (!range.atEnd()) {
        const std::size_t headOffset = range.fileOffset();
        if (range.remaining() < 8)
            failLoad("%s: %zu bytes at offset %zu are too few for a chunk head", range.what().c_str(),
                     range.remaining(), headOffset);
        const std::uint32_t id = range.u32();
        const std::uint32_t size = range.u32();
        char chunkName[64];
        formatChunkName(chunkName, sizeof chunkName, ids, id, headOffset);
        if (size > range.remaining())
            failLoad("%s: %s has size %u, but only %zu bytes are left in its range", range.what().c_str(), chunkName,
                     size, range.remaining());
        char name[160];
        std::snprintf(name, sizeof name, "%s, %s", range.what().c_str(), chunkName);
        ByteReader chunk = range.sub(size, name);
        handle(id, chunk);
    }
}

// The walk over the top-level chunks of a file from `start`, shared by OGF files and
// editor objects. A chunk with id `containerId` (named `container` in messages) holds
// numbered children: heads whose
// ids count up from 0 (over the whole file, never reset) and that lie inside it, each
// handed to child(head, number). A head inside it that is not the next number, and any
// head at or past its end whatever its id, is a top-level chunk again. Every other
// top-level chunk goes to topLevel(head), which returns false to end the walk; the walk
// also ends where fewer than eight bytes are left for a head.
template <class Child, class TopLevel>
void walkTopLevel(std::span<const std::uint8_t> file, std::size_t start, std::uint32_t containerId,
                  const char* container, ChunkIds ids, Child&& child, TopLevel&& topLevel) {
    std::uint32_t counter = 0;
    ChunkHead head;
    if (!readChunkHead(file, start, head, ids)) return;
    for (;;) {
        if (head.id == containerId) {
            const std::size_t end = head.dataPos + head.size;
            if (!readChunkHead(file, head.dataPos, head, ids)) return;
            while (head.id == counter && head.headPos < end) {
                if (head.dataPos + head.size > end)
                    failLoad("child %u at offset %zu: size %u runs past the end of its %s", head.id, head.headPos,
                             head.size, container);
                child(head, counter);
                ++counter;
                if (!readChunkHead(file, head.dataPos + head.size, head, ids)) return;
            }
            continue;
        }
        if (!topLevel(head)) return;
        if (!readChunkHead(file, head.dataPos + head.size, head, ids)) return;
    }
}
