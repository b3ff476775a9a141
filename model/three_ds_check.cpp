// The checked copy of a 3DS file. lib3ds reads what a file says without checking it
// (face indices, counts, chunk sizes), so it is only ever given this copy: a new chunk
// tree, written here, of the parts the model uses, each checked against its chunk.
#include "three_ds_check.h"

#include <lib3ds/chunk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "byte_reader.h"
#include "chunk_writer.h"

namespace {

// lib3ds reads names into 64-byte fields, terminator included.
constexpr std::size_t longestName = 63;

struct Chunk {
    std::uint16_t id;
    ByteReader data;
};

// The next chunk inside `parent`, whose size must lie within what is left of it.
Chunk nextChunk(ByteReader& parent) {
    const std::size_t offset = parent.fileOffset();
    if (parent.remaining() < 6)
        failLoad("%s: %zu bytes at offset %zu are too few for a chunk head", parent.what().c_str(),
                 parent.remaining(), offset);
    const std::uint16_t id = parent.u16();
    const std::uint32_t size = parent.u32();
    if (size < 6) failLoad("chunk 0x%04X at offset %zu: size %u is smaller than its head", id, offset, size);
    if (size - 6 > parent.remaining())
        failLoad("chunk 0x%04X at offset %zu: size %u runs past the end of %s (%zu bytes left)", id, offset, size,
                 parent.what().c_str(), parent.remaining() + 6);
    char what[48];
    std::snprintf(what, sizeof what, "chunk 0x%04X at offset %zu", id, offset);
    return Chunk{id, parent.sub(size - 6, what)};
}

// A zero-terminated name that ends inside its chunk and fits lib3ds's name fields.
std::string checkedName(ByteReader& r, const char* field) {
    const std::size_t offset = r.fileOffset();
    const std::size_t start = r.pos();
    std::string text = r.cstring();
    if (r.pos() - start != text.size() + 1)
        failLoad("%s: the %s at offset %zu has no terminating zero", r.what().c_str(), field, offset);
    if (text.size() > longestName)
        failLoad("%s: the %s at offset %zu has %zu characters, more than %zu", r.what().c_str(), field, offset,
                 text.size(), longestName);
    return text;
}

// A counted array: a 16-bit count and `count` records of `recordSize` bytes.
std::uint16_t copyArray(ByteReader& r, std::size_t recordSize, const char* field, ChunkWriter& out) {
    const std::uint16_t count = r.u16(field);
    r.needRecords(count, recordSize, field);
    out.u16(count).append(r.bytes(count * recordSize));
    return count;
}

class Checker {
public:
    std::vector<std::uint8_t> run(std::span<const std::uint8_t> file) {
        ByteReader top(file, 0, "the file");
        const Chunk main = nextChunk(top);  // bytes after the main chunk are not read
        ByteReader children = main.data;
        out_.begin(LIB3DS_M3DMAGIC);
        while (!children.atEnd()) {
            Chunk chunk = nextChunk(children);
            if (chunk.id == LIB3DS_MDATA) copyMeshData(chunk.data);
        }
        out_.end();
        return out_.take();
    }

private:
    void copyMeshData(ByteReader& r) {
        out_.begin(LIB3DS_MDATA);
        while (!r.atEnd()) {
            Chunk chunk = nextChunk(r);
            if (chunk.id == LIB3DS_MAT_ENTRY) copyMaterial(chunk.data);
            if (chunk.id == LIB3DS_NAMED_OBJECT) copyObject(chunk.data);
        }
        out_.end();
    }

    void copyMaterial(ByteReader& r) {
        out_.begin(LIB3DS_MAT_ENTRY);
        while (!r.atEnd()) {
            Chunk chunk = nextChunk(r);
            if (chunk.id == LIB3DS_MAT_NAME) {
                out_.begin(LIB3DS_MAT_NAME);
                out_.cstr(checkedName(chunk.data, "material name"));
                out_.end();
            } else if (chunk.id == LIB3DS_MAT_TEXMAP) {
                out_.begin(LIB3DS_MAT_TEXMAP);
                while (!chunk.data.atEnd()) {
                    Chunk map = nextChunk(chunk.data);
                    if (map.id != LIB3DS_MAT_MAPNAME) continue;
                    out_.begin(LIB3DS_MAT_MAPNAME);
                    out_.cstr(checkedName(map.data, "texture map name"));
                    out_.end();
                }
                out_.end();
            }
        }
        out_.end();
    }

    void copyObject(ByteReader& r) {
        out_.begin(LIB3DS_NAMED_OBJECT);
        out_.cstr(checkedName(r, "object name"));
        while (!r.atEnd()) {
            Chunk chunk = nextChunk(r);
            if (chunk.id == LIB3DS_N_TRI_OBJECT) copyTriangles(chunk.data);
        }
        out_.end();
    }

    // lib3ds keeps the last point and face arrays of a triangle object and computes
    // face normals from them as it reads.
    void copyTriangles(ByteReader& r) {
        const std::string where = r.what();
        std::uint32_t points = 0;
        std::uint32_t cornersNeeded = 0;  // largest face index + 1 in the last face array
        out_.begin(LIB3DS_N_TRI_OBJECT);
        while (!r.atEnd()) {
            Chunk chunk = nextChunk(r);
            switch (chunk.id) {
                case LIB3DS_POINT_ARRAY:
                    out_.begin(chunk.id);
                    points = copyArray(chunk.data, 12, "point", out_);
                    out_.end();
                    break;
                case LIB3DS_TEX_VERTS:
                    out_.begin(chunk.id);
                    copyArray(chunk.data, 8, "texture coordinate", out_);
                    out_.end();
                    break;
                case LIB3DS_MESH_MATRIX:
                    out_.begin(chunk.id);
                    out_.append(chunk.data.bytes(48, "matrix"));
                    out_.end();
                    break;
                case LIB3DS_FACE_ARRAY: cornersNeeded = copyFaces(chunk.data); break;
                default: break;
            }
        }
        out_.end();
        if (cornersNeeded > points)
            failLoad("%s: a face names point %u, but the object has %u points", where.c_str(), cornersNeeded - 1,
                     points);
    }

    std::uint32_t copyFaces(ByteReader& r) {
        out_.begin(LIB3DS_FACE_ARRAY);
        const std::uint16_t faces = r.u16("face count");
        r.needRecords(faces, 8, "face");
        out_.u16(faces);
        std::uint32_t cornersNeeded = 0;
        for (unsigned f = 0; f < faces; ++f) {
            for (int c = 0; c < 3; ++c) {
                const std::uint16_t point = r.u16();
                out_.u16(point);
                cornersNeeded = std::max<std::uint32_t>(cornersNeeded, point + 1u);
            }
            const std::uint16_t flags = r.u16();
            out_.u16(flags);
        }
        // lib3ds reads the face array's children only when it has faces.
        while (faces > 0 && !r.atEnd()) {
            Chunk chunk = nextChunk(r);
            if (chunk.id == LIB3DS_MSH_MAT_GROUP) copyMaterialGroup(chunk.data, faces);
        }
        out_.end();
        return cornersNeeded;
    }

    void copyMaterialGroup(ByteReader& r, std::uint16_t faces) {
        out_.begin(LIB3DS_MSH_MAT_GROUP);
        out_.cstr(checkedName(r, "material name"));
        const std::uint16_t count = r.u16("material face count");
        r.needRecords(count, 2, "material face");
        out_.u16(count);
        for (unsigned i = 0; i < count; ++i) {
            const std::uint16_t face = r.u16();
            if (face >= faces)
                failLoad("%s: material group entry %u names face %u, but the array has %u", r.what().c_str(), i, face,
                         unsigned{faces});
            out_.u16(face);
        }
        out_.end();
    }

    ChunkWriter out_{ChunkHeads::threeDs};
};

}  // namespace

std::vector<std::uint8_t> checked3dsCopy(std::span<const std::uint8_t> file) { return Checker().run(file); }
