// MilkShape 3D binary, version 4: every mesh in one vertex table and one triangle
// table, a group per mesh, a material per model material, no animation, no joints.
#include <algorithm>
#include <cstdio>

#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

namespace {

// MilkShape counts vertices and triangles in 16 bits and keeps 0xFFFF back. A triangle
// names its group in one unsigned byte, and a group its material in one signed byte
// whose -1 means none.
constexpr std::uint64_t maxVerticesOrTriangles = 65534;
constexpr std::uint64_t maxGroups = 256;
constexpr std::uint64_t maxMaterials = 128;

constexpr std::size_t nameField = 32;
constexpr std::size_t textureField = 128;

// Writes `text` into a zero-padded field of `size` bytes. A text that does not fit is
// cut to leave room for the terminator, and not inside a UTF-8 sequence.
void putField(OutputFile& out, std::string_view text, std::size_t size) {
    std::size_t length = std::min(text.size(), size - 1);
    if (length < text.size()) {
        const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
        std::size_t cut = length;
        while (cut > 0 && length - cut < 3 && continuation(cut)) --cut;
        if (!continuation(cut)) length = cut;
    }
    char field[textureField] = {};
    std::copy_n(text.data(), length, field);
    out.bytes(field, size);
}

std::string formatted(const char* format, std::uint32_t n) {
    char text[nameField];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Fails when a count does not fit its 16-bit field.
bool checkLimits(const std::string& path, const Model& model, std::string& error) {
    std::uint64_t vertices = 0, triangles = 0;
    for (const Mesh& mesh : model.meshes) {
        vertices += mesh.vertices.size();
        triangles += mesh.indices.size() / 3;
    }
    const struct {
        std::uint64_t count, limit;
        const char* what;
    } limits[] = {
        {vertices, maxVerticesOrTriangles, "vertices"},
        {triangles, maxVerticesOrTriangles, "triangles"},
        {model.meshes.size(), maxGroups, "meshes"},
        {model.materials.size(), maxMaterials, "materials"},
    };
    for (const auto& limit : limits) {
        if (limit.count > limit.limit) {
            error = "cannot write '" + path + "': the model has " + std::to_string(limit.count) + " " + limit.what +
                    ", MS3D holds at most " + std::to_string(limit.limit);
            return false;
        }
    }
    return true;
}

void putTriangle(OutputFile& out, const Mesh& mesh, std::size_t t, std::uint32_t base, std::uint32_t group) {
    Index corners[3];
    for (std::size_t c = 0; c < 3; ++c) corners[c] = mesh.indices[cornerAt(axes::ms3d, t, c)];
    out.u16(0);
    for (Index i : corners) out.u16(static_cast<std::uint16_t>(base + i));
    for (Index i : corners) {
        for (float f : mapPoint(axes::ms3d.points, mesh.normals[i])) out.f32(f);
    }
    for (Index i : corners) out.f32(mesh.vertices[i].u);
    for (Index i : corners) out.f32(static_cast<float>(mapV(axes::ms3d, mesh.vertices[i].v)));
    out.u8(0);
    out.u8(static_cast<std::uint8_t>(group));
}

}  // namespace

bool writeMs3d(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    if (!checkLimits(path, model, error)) return false;
    OutputFile out;
    if (!out.open(path, error)) return false;

    out.put("MS3D000000");
    out.u32(4);
    std::uint32_t vertexSum = 0, triangleSum = 0;
    for (const Mesh& mesh : model.meshes) {
        vertexSum += vertexCount(mesh);
        triangleSum += static_cast<std::uint32_t>(mesh.indices.size() / 3);
    }
    out.u16(static_cast<std::uint16_t>(vertexSum));
    for (const Mesh& mesh : model.meshes) {
        for (const Vertex& v : mesh.vertices) {
            out.u8(0);
            for (float f : mapPoint(axes::ms3d.points, v)) out.f32(f);
            out.u8(0xFF);  // no bone
            out.u8(0);
        }
    }

    out.u16(static_cast<std::uint16_t>(triangleSum));
    std::uint32_t base = 0;
    for (std::uint32_t j = 0; j < meshCount(model); ++j) {
        const Mesh& mesh = model.meshes[j];
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) putTriangle(out, mesh, t, base, j);
        base += vertexCount(mesh);
    }

    out.u16(static_cast<std::uint16_t>(meshCount(model)));
    std::uint32_t triangle = 0;
    for (std::uint32_t j = 0; j < meshCount(model); ++j) {
        const auto triangles = static_cast<std::uint16_t>(model.meshes[j].indices.size() / 3);
        out.u8(0);
        putField(out, formatted("Mesh%05u", j), nameField);
        out.u16(triangles);
        for (std::uint16_t t = 0; t < triangles; ++t) out.u16(static_cast<std::uint16_t>(triangle++));
        // A material index that names no material (only in models not made by a reader)
        // goes out as -1, no material.
        const std::uint32_t material = model.meshes[j].materialIndex;
        out.u8(material < materialCount(model) ? static_cast<std::uint8_t>(material) : 0xFF);
    }

    out.u16(static_cast<std::uint16_t>(materialCount(model)));
    for (std::uint32_t i = 0; i < materialCount(model); ++i) {
        putField(out, formatted("Material%03u", i), nameField);
        for (float value : {0.3f, 0.3f, 0.3f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f}) out.f32(value);  // ambient, diffuse
        for (int k = 0; k < 8; ++k) out.f32(0);                                               // specular, emissive
        out.f32(0);                                                                           // shininess
        out.f32(1);                                                                           // transparency
        out.u8(0);                                                                            // mode
        putField(out, model.materials[i].textureName, textureField);
        putField(out, {}, textureField);  // alpha map
    }

    out.f32(30);  // animation speed, frames per second
    out.f32(0);   // current time
    out.u32(30);  // total frames
    out.u16(0);   // joints
    return out.close(error);
}
