// X-Ray OGF models, both header variants: static geometry only.
//
// The top-level walk reads chunk heads in file order; a children chunk is entered and
// its children are read while their ids count up from 0. Inside a range, chunks are
// handled by id; everything not in the table is passed over by its size.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "byte_reader.h"
#include "chunk_range.h"
#include "readers.h"

namespace {

struct VertexLayout {
    std::uint32_t recordSize;
    std::uint32_t position, normal, uv;
};

// Layout of one vertex record by format code, or nullptr for a code not known.
const VertexLayout* vertexLayout(std::uint32_t format, ModelType type) {
    static constexpr VertexLayout plain{32, 0, 12, 24};
    static constexpr VertexLayout skinned1v4{60, 0, 12, 48};
    static constexpr VertexLayout skinned1v3{36, 0, 12, 24};
    static constexpr VertexLayout skinned2{64, 4, 16, 56};
    static constexpr VertexLayout skinned3{70, 6, 18, 62};
    static constexpr VertexLayout skinned4{76, 8, 20, 68};
    const bool v4 = type == modeltype::ogf4;
    switch (format) {
        case 0x112: return &plain;
        case 1:
        case 0x12071980: return v4 ? &skinned1v4 : &skinned1v3;
        case 2:
        case 0x240E3300: return &skinned2;
        case 3: return v4 ? &skinned3 : nullptr;
        case 4: return v4 ? &skinned4 : nullptr;
        default: return nullptr;
    }
}

enum class Role { header, texture, vertices, indices, windows, box, skip };

Role roleOf(std::uint32_t id, ModelType type) {
    const bool v4 = type == modeltype::ogf4;
    switch (id) {
        case 1: return Role::header;
        case 2: return Role::texture;
        case 3: return v4 ? Role::vertices : Role::skip;
        case 4: return v4 ? Role::indices : Role::skip;
        case 6: return v4 ? Role::windows : Role::box;
        case 7: return v4 ? Role::skip : Role::vertices;
        case 8: return v4 ? Role::skip : Role::indices;
        default: return Role::skip;
    }
}


class OgfReader {
public:
    OgfReader(std::span<const std::uint8_t> file, ModelType type, Model& model)
        : file_(file), type_(type), model_(model) {}

    void readTopLevel() {
        walkTopLevel(
            file_, 0, type_ == modeltype::ogf4 ? 9 : 17, "children chunk", ChunkIds::decimal,
            [&](const Head& child, std::uint32_t number) {
                readRange(child.dataPos, child.size, "child " + std::to_string(number));
            },
            [&](const Head& head) {
                readRange(head.headPos, std::size_t{head.size} + 8, "top level");
                return true;
            });
    }

private:
    using Head = ChunkHead;

    // Reads the chunks that fill [start, start + length) exactly.
    void readRange(std::size_t start, std::size_t length, const std::string& where) {
        ByteReader range(file_.subspan(start, length), start, where);
        forEachChunk(range, [&](std::uint32_t id, ByteReader& chunk) {
            handle(roleOf(id, type_), chunk, chunk.fileOffset() == 8);
        }, ChunkIds::decimal);
    }

    void handle(Role role, ByteReader& chunk, bool atFileStart) {
        switch (role) {
            case Role::header: return readHeader(chunk, atFileStart);
            case Role::texture: return readTexture(chunk);
            case Role::vertices: return readVertices(chunk);
            case Role::indices: return readIndices(chunk);
            case Role::windows: return readWindows(chunk);
            case Role::box: return readBox(chunk);
            case Role::skip: return;
        }
    }

    // A header prepares the slot of the next mesh; the texture chunk opens it.
    void readHeader(ByteReader& chunk, bool atFileStart) {
        pending_ = Mesh{};
        if (type_ != modeltype::ogf4) {
            chunk.need(4, "header");
            return;
        }
        chunk.need(44, "header");
        chunk.skip(4);  // version, model kind, shader id
        pending_.boxMin = negateY(chunk.vec3("box minimum"));
        pending_.boxMax = negateY(chunk.vec3("box maximum"));
        chunk.skip(12);  // sphere centre, recomputed from the box
        pending_.sphereRadius = chunk.f32("sphere radius");
        pending_.sphereCenter = sphereAroundBox(pending_.boxMin, pending_.boxMax).center;
        if (atFileStart) model_.center = pending_.sphereCenter;
    }

    void readTexture(ByteReader& chunk) {
        std::string textureName = chunk.cstring();
        std::string shaderName = chunk.cstring();
        Mesh mesh = std::move(pending_);
        pending_ = Mesh{};
        mesh.materialIndex = findOrAddMaterial(model_, std::move(textureName), std::move(shaderName));
        model_.meshes.push_back(std::move(mesh));
    }

    // Geometry chunks fill the mesh opened last; before the first texture chunk
    // there is none, and they are passed over.
    Mesh* current() { return model_.meshes.empty() ? nullptr : &model_.meshes.back(); }

    void readVertices(ByteReader& chunk) {
        Mesh* mesh = current();
        if (!mesh) return;
        const std::uint32_t format = chunk.u32("vertex format");
        const std::uint32_t count = chunk.u32("vertex count");
        const VertexLayout* layout = vertexLayout(format, type_);
        // An unknown format keeps its vertices zeroed; each record still takes a byte.
        chunk.needRecords(count, layout ? layout->recordSize : 1, "vertex");
        mesh->vertices.assign(count, Vertex{});
        mesh->normals.assign(count, Normal{});
        if (!layout) return;
        const std::uint8_t* record = chunk.bytes(std::size_t{count} * layout->recordSize, "vertices").data();
        for (std::uint32_t i = 0; i < count; ++i, record += layout->recordSize) {
            const std::uint8_t* p = record + layout->position;
            const std::uint8_t* n = record + layout->normal;
            const std::uint8_t* t = record + layout->uv;
            mesh->vertices[i] = Vertex{loadFloat(p), -loadFloat(p + 4), loadFloat(p + 8), loadFloat(t), loadFloat(t + 4)};
            mesh->normals[i] = Normal{loadFloat(n), -loadFloat(n + 4), loadFloat(n + 8)};
        }
    }

    void readIndices(ByteReader& chunk) {
        Mesh* mesh = current();
        if (!mesh) return;
        readIndexList(chunk, *mesh);
    }

    void readWindows(ByteReader& chunk) {
        Mesh* mesh = current();
        if (!mesh) return;
        chunk.skip(16);
        const std::uint32_t windows = chunk.u32("window count");
        chunk.needRecords(windows, 8, "window");
        if (windows == 0) return;
        const std::uint32_t offset = chunk.u32();
        const std::uint32_t triangles = chunk.u16();
        const std::size_t first = offset, count = std::size_t{triangles} * 3;
        if (first > mesh->indices.size() || count > mesh->indices.size() - first)
            failLoad("%s: the first window takes %zu indices from %zu, but the mesh has %zu", chunk.what().c_str(),
                     count, first, mesh->indices.size());
        mesh->indices.erase(mesh->indices.begin(), mesh->indices.begin() + static_cast<std::ptrdiff_t>(first));
        mesh->indices.resize(count);
    }

    void readBox(ByteReader& chunk) {
        Mesh* mesh = current();
        chunk.need(24, "box");
        const Vec3 boxMin = negateY(chunk.vec3());
        const Vec3 boxMax = negateY(chunk.vec3());
        if (!mesh) return;
        mesh->boxMin = boxMin;
        mesh->boxMax = boxMax;
        const Sphere sphere = sphereAroundBox(boxMin, boxMax);
        mesh->sphereCenter = sphere.center;
        mesh->sphereRadius = sphere.radius;
        if (model_.center.x == 0.0f) model_.center = mesh->sphereCenter;
    }

    std::span<const std::uint8_t> file_;
    ModelType type_;
    Model& model_;
    Mesh pending_;
};

}  // namespace

void readOgf(std::span<const std::uint8_t> file, ModelType type, Model& model) {
    OgfReader(file, type, model).readTopLevel();
}
