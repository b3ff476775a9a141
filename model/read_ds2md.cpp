// ds2md mesh lists: a counted list of mesh records, each with its own material. Records
// are not laid end to end: the next one is found by a search for the marker "note".
#include <cstring>
#include <string_view>

#include "byte_reader.h"
#include "readers.h"
#include "scaled_geometry.h"

namespace {

constexpr float positionScale = 10.0f;

// A string of an unsigned 16-bit length and that many bytes, without a terminator.
std::string lengthPrefixed(ByteReader& r) {
    const std::uint16_t length = r.u16("string length");
    const auto bytes = r.bytes(length, "string");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The file name in a texture path without its extension: what lies between the last
// backslash (or the start) and the last dot after it (or the end).
std::string textureNameOfPath(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name.substr(0, name.rfind('.')));
}

void readRecord(ByteReader& r, Model& model) {
    Material material;
    material.shaderName = lengthPrefixed(r);
    material.textureName = textureNameOfPath(lengthPrefixed(r));
    for (int i = 0; i < 4; ++i) lengthPrefixed(r);
    r.skip(33);

    Mesh mesh;
    readIndexList(r, mesh);

    const std::uint16_t vertexCount = r.u16("vertex count");
    r.needRecords(vertexCount, 32, "vertex");
    mesh.vertices.resize(vertexCount);
    mesh.normals.resize(vertexCount);
    readScaledPositionsAndNormals(r, mesh, positionScale);
    for (Vertex& v : mesh.vertices) {
        v.u = r.f32();
        v.v = r.f32();
    }

    mesh.materialIndex = static_cast<std::uint32_t>(model.materials.size());
    model.materials.push_back(std::move(material));
    model.meshes.push_back(std::move(mesh));
}

// Where the record after one that ended at `from` starts: find "note" from there, step
// back over three zero bytes, and start one byte before the third. The search stays
// inside [from, end of file); without a marker, or without three zero bytes between
// `from` and the marker, or without a byte before the third, there is no next record.
bool findNextRecord(std::span<const std::uint8_t> file, std::size_t from, std::size_t& start) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    const std::size_t marker = text.find("note", from);
    if (marker == std::string_view::npos) return false;
    int zeros = 0;
    for (std::size_t pos = marker; pos > from;) {
        --pos;
        if (file[pos] == 0 && ++zeros == 3) {
            if (pos == from) return false;
            start = pos - 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void readDs2md(std::span<const std::uint8_t> file, Model& model) {
    ByteReader r(file, 0, "ds2md");
    r.seek(16);
    lengthPrefixed(r);
    lengthPrefixed(r);
    const std::uint8_t meshCount = r.u8("mesh count");
    for (unsigned n = 0; n < meshCount; ++n) {
        if (n > 0) {
            std::size_t start = 0;
            if (!findNextRecord(file, r.pos(), start)) return;
            r.seek(start);
        }
        readRecord(r, model);
    }
}
