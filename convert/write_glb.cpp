// glTF 2.0 binary (.glb): a JSON chunk that describes the scene and one binary chunk
// that holds every mesh's vertex data and indices, then the embedded PNG images.
//
// Orientation. The model's y axis points down and its texture coordinate v runs
// downwards (v = 0 is the top row of the image). glTF is right-handed with y up, its
// front faces wind counter-clockwise, and its v runs downwards as well. The map is the
// one of the OBJ output, which is right-handed with y up and counter-clockwise too:
// - positions and normals as (x, -y, -z): a half turn about the x axis, no mirror;
// - triangles as (i0, i2, i1), so the faces point the way the OBJ's do;
// - texture coordinates as stored (the OBJ writes 1 - v because its v runs upwards).
//
// Each model mesh becomes a node; a mesh with at least one whole triangle also gets a
// glTF mesh of one primitive, with POSITION, NORMAL, TEXCOORD_0 and indices.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "output_file.h"
#include "writers.h"
#include "xml_text.h"

namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t jsonChunkType = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunkType = 0x004E4942;  // "BIN\0"
constexpr std::uint64_t headerBytes = 12, chunkHeaderBytes = 8;

constexpr int arrayBuffer = 34962, elementArrayBuffer = 34963;
constexpr int floatComponent = 5126, unsignedShortComponent = 5123, unsignedIntComponent = 5125;

// Readers take 0xFFFF in a 16-bit index list as a primitive restart: a mesh whose
// indices can reach it gets 32-bit indices.
constexpr std::size_t maxVerticesFor16BitIndices = 0xFFFF;

// A fragment is visible from 0.5 / 255 on: the smallest non-zero 8-bit alpha passes,
// zero does not, as with the viewer's alpha test "greater than 0".
constexpr float alphaAboveZero = 0.5f / 255.0f;

std::uint64_t padded(std::uint64_t size) { return (size + 3) & ~std::uint64_t{3}; }

// Where one glTF mesh's data sits in the binary chunk.
struct MeshData {
    std::uint32_t modelMesh = 0;
    std::uint64_t vertexCount = 0, indexCount = 0;
    bool wideIndices = false;
    std::uint64_t positions = 0, normals = 0, texcoords = 0, indices = 0;  // byte offsets
    float min[3] = {}, max[3] = {};
};

// A float as the shortest decimal that gives back the same value as a double, so that
// a reader that compares in double precision finds exactly the float of the data.
void appendNumber(std::string& json, float value) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value)).ptr;
    json.append(text, end);
}

void appendNumber(std::string& json, std::uint64_t value) { json += std::to_string(value); }

std::string meshName(std::uint32_t k) {
    char name[16];
    std::snprintf(name, sizeof name, "Mesh%05u", k);
    return name;
}

// Fails when a vertex holds a value that JSON and glTF readers cannot take.
bool checkFinite(const std::string& path, const Mesh& mesh, std::uint32_t k, std::string& error) {
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        const Normal& n = mesh.normals[i];
        for (float f : {v.x, v.y, v.z, v.u, v.v, n.x, n.y, n.z}) {
            if (!std::isfinite(f)) {
                error = "cannot write '" + path + "': vertex " + std::to_string(i) + " of mesh " + std::to_string(k) +
                        " holds a value that is not a finite number";
                return false;
            }
        }
    }
    return true;
}

// The position as written: a half turn about x.
void glPosition(const Vertex& v, float out[3]) {
    out[0] = v.x;
    out[1] = -v.y;
    out[2] = -v.z;
}

// The normal as written, of unit length; a zero normal (from a degenerate triangle)
// becomes +y.
void glNormal(const Normal& n, float out[3]) {
    const double x = n.x, y = -double{n.y}, z = -double{n.z};
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0 || !std::isfinite(length)) {
        out[0] = 0;
        out[1] = 1;
        out[2] = 0;
        return;
    }
    out[0] = static_cast<float>(x / length);
    out[1] = static_cast<float>(y / length);
    out[2] = static_cast<float>(z / length);
}

void appendBufferView(std::string& json, std::uint64_t offset, std::uint64_t length, int target) {
    json += "{\"buffer\":0,\"byteOffset\":";
    appendNumber(json, offset);
    json += ",\"byteLength\":";
    appendNumber(json, length);
    if (target != 0) {
        json += ",\"target\":";
        json += std::to_string(target);
    }
    json += '}';
}

void appendAccessor(std::string& json, std::size_t bufferView, int component, std::uint64_t count,
                    const char* type) {
    json += "{\"bufferView\":";
    appendNumber(json, bufferView);
    json += ",\"componentType\":";
    json += std::to_string(component);
    json += ",\"count\":";
    appendNumber(json, count);
    json += ",\"type\":\"";
    json += type;
    json += '"';
}

void appendMaterial(std::string& json, const Material& material, std::uint32_t m, std::size_t imageCount) {
    json += "{\"name\":\"material" + std::to_string(m) + "\",\"pbrMetallicRoughness\":{";
    if (material.texture >= 1 && material.texture <= imageCount)
        json += "\"baseColorTexture\":{\"index\":" + std::to_string(material.texture - 1) + "},";
    json += "\"metallicFactor\":0,\"roughnessFactor\":1}";
    // The viewer's render states: any blending is BLEND; alpha test alone is MASK,
    // at 0.5 for the plain alpha-tested class and above zero otherwise. Meshes of
    // both kinds are drawn with culling off.
    const MaterialFlags f = material.flags;
    const MaterialFlags blended = materialflag::alphaBlend | materialflag::unlitBlend;
    if (f & blended) {
        json += ",\"alphaMode\":\"BLEND\"";
    } else if (f & materialflag::alphaTest) {
        json += ",\"alphaMode\":\"MASK\"";
        if (f != materialflag::alphaTest) {
            json += ",\"alphaCutoff\":";
            appendNumber(json, alphaAboveZero);
        }
    }
    if (f & (materialflag::alphaTest | blended)) json += ",\"doubleSided\":true";
    json += '}';
}

// Writes a sequence of JSON objects made by `item` for 0..count-1 as "key":[...].
template <class Item>
void appendArray(std::string& json, const char* key, std::size_t count, Item item) {
    if (count == 0) return;
    json += ",\"";
    json += key;
    json += "\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) json += ',';
        item(i);
    }
    json += ']';
}

}  // namespace

bool writeGlb(const std::string& path, const Model& model, std::span<const EmbeddedImage> images,
              std::string& error) {
    // Layout of the binary chunk: per mesh positions, normals, texture coordinates and
    // indices, then the images, each part starting on a 4-byte boundary.
    std::vector<MeshData> meshes;
    std::vector<std::uint64_t> imageOffsets;
    std::uint64_t binSize = 0;
    for (std::uint32_t k = 0; k < meshCount(model); ++k) {
        const Mesh& mesh = model.meshes[k];
        if (!checkFinite(path, mesh, k, error)) return false;
        const std::uint64_t triangles = mesh.indices.size() / 3;
        if (triangles == 0) continue;
        MeshData data;
        data.modelMesh = k;
        data.vertexCount = mesh.vertices.size();
        data.indexCount = 3 * triangles;
        data.wideIndices = mesh.vertices.size() > maxVerticesFor16BitIndices;
        data.positions = binSize;
        data.normals = data.positions + 12 * data.vertexCount;
        data.texcoords = data.normals + 12 * data.vertexCount;
        data.indices = data.texcoords + 8 * data.vertexCount;
        binSize = padded(data.indices + (data.wideIndices ? 4 : 2) * data.indexCount);
        for (int c = 0; c < 3; ++c) {
            data.min[c] = std::numeric_limits<float>::infinity();
            data.max[c] = -std::numeric_limits<float>::infinity();
        }
        for (const Vertex& v : mesh.vertices) {
            float p[3];
            glPosition(v, p);
            for (int c = 0; c < 3; ++c) {
                data.min[c] = std::min(data.min[c], p[c]);
                data.max[c] = std::max(data.max[c], p[c]);
            }
        }
        meshes.push_back(data);
    }
    // Images stored in the file, by position in `images`; the others are referenced by URI.
    std::vector<std::size_t> stored;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i].uri.empty()) continue;
        stored.push_back(i);
        imageOffsets.push_back(binSize);
        binSize = padded(binSize + images[i].png.size());
    }

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"morvane\"},\"scene\":0,\"scenes\":[{";
    if (meshCount(model) > 0) {
        json += "\"nodes\":[";
        for (std::uint32_t k = 0; k < meshCount(model); ++k) {
            if (k > 0) json += ',';
            appendNumber(json, std::uint64_t{k});
        }
        json += ']';
    }
    json += "}]";
    std::size_t nextMesh = 0;
    appendArray(json, "nodes", meshCount(model), [&](std::size_t k) {
        json += "{\"name\":\"" + meshName(static_cast<std::uint32_t>(k)) + '"';
        if (nextMesh < meshes.size() && meshes[nextMesh].modelMesh == k) json += ",\"mesh\":" + std::to_string(nextMesh++);
        json += '}';
    });
    appendArray(json, "meshes", meshes.size(), [&](std::size_t i) {
        const std::size_t a = 4 * i;  // the mesh's first accessor; its buffer views are numbered alike
        json += "{\"name\":\"" + meshName(meshes[i].modelMesh) + "\",\"primitives\":[{\"attributes\":{\"POSITION\":" +
                std::to_string(a) + ",\"NORMAL\":" + std::to_string(a + 1) + ",\"TEXCOORD_0\":" +
                std::to_string(a + 2) + "},\"indices\":" + std::to_string(a + 3) + ",\"material\":" +
                std::to_string(model.meshes[meshes[i].modelMesh].materialIndex) + "}]}";
    });
    appendArray(json, "materials", materialCount(model), [&](std::size_t m) {
        appendMaterial(json, model.materials[m], static_cast<std::uint32_t>(m), images.size());
    });
    appendArray(json, "textures", images.size(),
                [&](std::size_t i) { json += "{\"source\":" + std::to_string(i) + '}'; });
    appendArray(json, "images", images.size(), [&](std::size_t i) {
        json += "{\"name\":\"";
        appendJsonString(images[i].name, json);
        if (!images[i].uri.empty()) {
            json += "\",\"uri\":\"";
            appendJsonString(images[i].uri, json);
            json += "\"}";
            return;
        }
        const auto view = std::find(stored.begin(), stored.end(), i) - stored.begin();
        json += "\",\"mimeType\":\"image/png\",\"bufferView\":" + std::to_string(4 * meshes.size() + std::size_t(view)) + '}';
    });
    appendArray(json, "accessors", 4 * meshes.size(), [&](std::size_t a) {
        const MeshData& data = meshes[a / 4];
        switch (a % 4) {
        case 0:
            appendAccessor(json, a, floatComponent, data.vertexCount, "VEC3");
            json += ",\"min\":[";
            for (int c = 0; c < 3; ++c) {
                if (c > 0) json += ',';
                appendNumber(json, data.min[c]);
            }
            json += "],\"max\":[";
            for (int c = 0; c < 3; ++c) {
                if (c > 0) json += ',';
                appendNumber(json, data.max[c]);
            }
            json += ']';
            break;
        case 1:
            appendAccessor(json, a, floatComponent, data.vertexCount, "VEC3");
            break;
        case 2:
            appendAccessor(json, a, floatComponent, data.vertexCount, "VEC2");
            break;
        case 3:
            appendAccessor(json, a, data.wideIndices ? unsignedIntComponent : unsignedShortComponent,
                           data.indexCount, "SCALAR");
            break;
        }
        json += '}';
    });
    appendArray(json, "bufferViews", 4 * meshes.size() + stored.size(), [&](std::size_t v) {
        if (v >= 4 * meshes.size()) {
            const std::size_t i = v - 4 * meshes.size();
            return appendBufferView(json, imageOffsets[i], images[stored[i]].png.size(), 0);
        }
        const MeshData& data = meshes[v / 4];
        switch (v % 4) {
        case 0:
            return appendBufferView(json, data.positions, 12 * data.vertexCount, arrayBuffer);
        case 1:
            return appendBufferView(json, data.normals, 12 * data.vertexCount, arrayBuffer);
        case 2:
            return appendBufferView(json, data.texcoords, 8 * data.vertexCount, arrayBuffer);
        default:
            return appendBufferView(json, data.indices, (data.wideIndices ? 4 : 2) * data.indexCount,
                                    elementArrayBuffer);
        }
    });
    if (binSize > 0) json += ",\"buffers\":[{\"byteLength\":" + std::to_string(binSize) + "}]";
    json += '}';
    json.resize(padded(json.size()), ' ');

    const std::uint64_t total = headerBytes + chunkHeaderBytes + json.size() + (binSize > 0 ? chunkHeaderBytes + binSize : 0);
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        error = "cannot write '" + path + "': the model needs " + std::to_string(total) +
                " bytes, a glTF binary holds at most 4 GiB";
        return false;
    }

    OutputFile out;
    if (!out.open(path, error)) return false;
    out.u32(glbMagic);
    out.u32(2);
    out.u32(static_cast<std::uint32_t>(total));
    out.u32(static_cast<std::uint32_t>(json.size()));
    out.u32(jsonChunkType);
    out.put(json);
    if (binSize > 0) {
        out.u32(static_cast<std::uint32_t>(binSize));
        out.u32(binChunkType);
    }
    std::uint64_t written = 0;
    const auto padTo = [&](std::uint64_t offset) {
        for (; written < offset; ++written) out.u8(0);
    };
    for (const MeshData& data : meshes) {
        const Mesh& mesh = model.meshes[data.modelMesh];
        for (const Vertex& v : mesh.vertices) {
            float p[3];
            glPosition(v, p);
            out.bytes(p, sizeof p);
        }
        for (const Normal& n : mesh.normals) {
            float g[3];
            glNormal(n, g);
            out.bytes(g, sizeof g);
        }
        for (const Vertex& v : mesh.vertices) {
            const float uv[2] = {v.u, v.v};
            out.bytes(uv, sizeof uv);
        }
        for (std::size_t t = 0; t < data.indexCount; t += 3) {
            const Index corners[3] = {mesh.indices[t], mesh.indices[t + 2], mesh.indices[t + 1]};
            if (data.wideIndices) {
                for (Index c : corners) out.u32(c);
            } else {
                out.bytes(corners, sizeof corners);
            }
        }
        written = data.indices + (data.wideIndices ? 4 : 2) * data.indexCount;
        padTo(padded(written));
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::vector<std::uint8_t>& png = images[stored[i]].png;
        out.bytes(png.data(), png.size());
        written = imageOffsets[i] + png.size();
        padTo(padded(written));
    }
    return out.close(error);
}
