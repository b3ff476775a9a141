// X-Ray OGF version 4 with the static vertex format (position, normal, one texture
// coordinate pair): a single visual for one mesh, a hierarchy of child visuals for more.
// Axes (axis_maps.h): the OGF file's own coordinates and corner order. Every chunk size is known before its content
// is written; nothing seeks back.
#include <limits>

#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

namespace {

constexpr std::uint32_t headerId = 1, textureId = 2, vertexId = 3, indexId = 4, childrenId = 9,
                        descriptionId = 18;
constexpr std::uint32_t headerSize = 44;
constexpr std::uint32_t staticVertexFormat = 0x112;  // position, normal, one texture coordinate pair
constexpr std::uint8_t formatVersion = 4, singleVisual = 0, hierarchy = 1;

constexpr std::string_view sourceName = "test_level\\test_level.object";
constexpr std::string_view creator = "\\\\LUMENO-BUILD\\morvane";  // 22 characters
static_assert(creator.size() == 22);
constexpr std::uint64_t descriptionSize = sourceName.size() + 1 + 3 * (creator.size() + 1 + 4);

struct Names {
    std::string_view texture, shader;
};

// The texture and shader of a mesh's material; both empty when the index names none.
Names namesOf(const Model& model, const Mesh& mesh) {
    if (mesh.materialIndex >= model.materials.size()) return {};
    const Material& m = model.materials[mesh.materialIndex];
    return {m.textureName, m.shaderName};
}

std::uint64_t textureSize(Names names) { return names.texture.size() + names.shader.size() + 2; }
std::uint64_t vertexSize(const Mesh& mesh) { return 32ull * mesh.vertices.size() + 8; }
std::uint64_t indexSize(const Mesh& mesh) { return 2ull * mesh.indices.size() + 4; }

// Content size of one visual: its header, texture, vertex and index chunks with heads.
std::uint64_t visualSize(const Model& model, const Mesh& mesh) {
    return 4 * 8 + headerSize + textureSize(namesOf(model, mesh)) + vertexSize(mesh) + indexSize(mesh);
}

void putHead(OutputFile& out, std::uint32_t id, std::uint64_t size) {
    out.u32(id);
    out.u32(static_cast<std::uint32_t>(size));
}

void putPoint(OutputFile& out, const Vec3& v) {
    for (float f : mapPoint(axes::ogf.points, v)) out.f32(f);
}

void putHeaderStart(OutputFile& out, std::uint8_t kind) {
    putHead(out, headerId, headerSize);
    out.u8(formatVersion);
    out.u8(kind);
    out.u16(0);  // shader id
}

// The header, texture, vertex and index chunks of one mesh.
void putVisual(OutputFile& out, const Model& model, const Mesh& mesh) {
    putHeaderStart(out, singleVisual);
    putPoint(out, mesh.boxMin);
    putPoint(out, mesh.boxMax);
    putPoint(out, mesh.sphereCenter);
    out.f32(mesh.sphereRadius);

    const Names names = namesOf(model, mesh);
    putHead(out, textureId, textureSize(names));
    out.put(names.texture);
    out.put('\0');
    out.put(names.shader);
    out.put('\0');

    putHead(out, vertexId, vertexSize(mesh));
    out.u32(staticVertexFormat);
    out.u32(vertexCount(mesh));
    for (std::size_t k = 0; k < mesh.vertices.size(); ++k) {
        const Vertex& v = mesh.vertices[k];
        for (float f : mapPoint(axes::ogf.points, v)) out.f32(f);
        putPoint(out, mesh.normals[k]);
        out.f32(v.u);
        out.f32(static_cast<float>(mapV(axes::ogf, v.v)));
    }

    putHead(out, indexId, indexSize(mesh));
    out.u32(indexCount(mesh));
    // The corners go out in stored order, so the index list is copied whole.
    static_assert(axes::ogf.corners[0] == 0 && axes::ogf.corners[1] == 1 && axes::ogf.corners[2] == 2);
    if (!mesh.indices.empty()) out.bytes(mesh.indices.data(), mesh.indices.size() * sizeof(Index));
}

void putDescription(OutputFile& out) {
    putHead(out, descriptionId, descriptionSize);
    out.put(sourceName);
    out.put('\0');
    for (int k = 0; k < 3; ++k) {
        out.put(creator);
        out.put('\0');
        out.u32(0);  // time
    }
}

}  // namespace

bool writeOgf(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    if (model.meshes.empty()) {
        error = "cannot write '" + path + "': the model has no meshes, and an OGF model needs at least one";
        return false;
    }
    std::uint64_t childrenSize = 0;
    for (const Mesh& mesh : model.meshes) childrenSize += 8 + visualSize(model, mesh);
    if (childrenSize > std::numeric_limits<std::uint32_t>::max()) {
        error = "cannot write '" + path + "': the model is too large for the 32-bit chunk sizes of OGF";
        return false;
    }

    OutputFile out;
    if (!out.open(path, error)) return false;
    if (model.meshes.size() == 1) {
        putVisual(out, model, model.meshes[0]);
        return out.close(error);
    }
    putHeaderStart(out, hierarchy);
    for (int k = 0; k < 6; ++k) out.f32(0);  // no box of its own
    putPoint(out, model.center);
    out.f32(0);
    putDescription(out);
    putHead(out, childrenId, childrenSize);
    for (std::uint32_t j = 0; j < meshCount(model); ++j) {
        const Mesh& mesh = model.meshes[j];
        putHead(out, j, visualSize(model, mesh));
        putVisual(out, model, mesh);
    }
    return out.close(error);
}
