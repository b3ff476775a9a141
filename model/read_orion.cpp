// Orion msh: one mesh with one material, in fixed-size blocks after a 104-byte header;
// the texture name is found in the tail of the file.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "byte_reader.h"
#include "readers.h"
#include "scaled_geometry.h"

namespace {

constexpr std::size_t headerSize = 104;
constexpr float positionScale = 100.0f;

// The texture name in the tail: the zero-terminated string around the first ".dds",
// starting after the nearest zero byte before it (or at the start of the tail), with its
// last four characters removed. Empty when the tail holds no ".dds".
std::string textureNameInTail(std::span<const std::uint8_t> tail) {
    const std::string_view text(reinterpret_cast<const char*>(tail.data()), tail.size());
    const std::size_t found = text.find(".dds");
    if (found == std::string_view::npos) return {};
    const std::size_t zeroBefore = text.rfind('\0', found);
    const std::size_t start = zeroBefore == std::string_view::npos ? 0 : zeroBefore + 1;
    std::size_t end = text.find('\0', found);
    if (end == std::string_view::npos) end = text.size();
    return std::string(text.substr(start, end - start - 4));
}

}  // namespace

void readOrion(std::span<const std::uint8_t> file, ModelType, Model& model) {
    ByteReader r(file, 0, "orion mesh");
    r.need(headerSize, "header");
    r.seek(24);
    const std::uint32_t faceCount = r.u32("face count");
    const std::uint32_t vertexCount = r.u32("vertex count");
    r.seek(headerSize);
    // Positions, normals, texture coordinates (32 bytes a vertex) and 6 bytes a face.
    r.needRecords(vertexCount, 32, "vertex");
    r.needRecords(std::uint64_t{vertexCount} * 32 + std::uint64_t{faceCount} * 6, 1, "vertex and face byte");

    Mesh mesh;
    mesh.vertices.resize(vertexCount);
    mesh.normals.resize(vertexCount);
    readScaledPositionsAndNormals(r, mesh, positionScale);
    mesh.indices.resize(std::size_t{faceCount} * 3);
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Index a = r.u16(), b = r.u16(), c = r.u16();
        mesh.indices[t] = c;
        mesh.indices[t + 1] = b;
        mesh.indices[t + 2] = a;
    }
    for (Vertex& v : mesh.vertices) {
        v.u = r.f32();
        v.v = r.f32();
    }

    Material material;
    material.textureName = textureNameInTail(r.bytes(r.remaining(), "tail"));
    material.shaderName = "default";
    model.materials.push_back(std::move(material));
    mesh.materialIndex = 0;
    model.meshes.push_back(std::move(mesh));
}
