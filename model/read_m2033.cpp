// m2033 models: a mesh list whose children each hold a texture, a vertex and an index
// chunk; optionally preceded by a 64-byte header chunk.
#include <cstdio>
#include <cstring>

#include "byte_reader.h"
#include "chunk_range.h"
#include "readers.h"

namespace {

namespace chunk {
constexpr std::uint32_t texture = 2;
constexpr std::uint32_t vertices = 3;
constexpr std::uint32_t indices = 4;
}  // namespace chunk

constexpr std::size_t headerChunkSize = 64;
constexpr std::size_t vertexRecordSize = 32;

class M2033Reader {
public:
    M2033Reader(std::span<const std::uint8_t> file, Model& model) : file_(file), model_(model) {}

    void read(ModelType type) {
        // The header chunk and the mesh-list head, or the mesh-list head alone.
        std::size_t pos = type == modeltype::m2033Header ? 8 + headerChunkSize + 8 : 8;
        for (ChunkHead head; readChunkHead(file_, pos, head);) {
            readChild(head);
            const std::size_t end = head.dataPos + head.size;
            // A head with a size of 64 after a child is taken for another header chunk
            // with its mesh-list head and passed over.
            if (!fits(end, 8)) return;
            pos = loadU32(file_.data() + end + 4) == headerChunkSize ? end + 88 : end;
        }
    }

private:
    bool fits(std::size_t pos, std::size_t n) const { return pos <= file_.size() && file_.size() - pos >= n; }

    void readChild(const ChunkHead& head) {
        char where[48];
        std::snprintf(where, sizeof where, "child at offset %zu", head.headPos);
        ByteReader range(file_.subspan(head.dataPos, head.size), head.dataPos, where);
        forEachChunk(range, [&](std::uint32_t id, ByteReader& data) {
            switch (id) {
                case chunk::texture: readTexture(data); break;
                case chunk::vertices: readVertices(data); break;
                case chunk::indices: readIndices(data); break;
                default: break;
            }
        });
    }

    void readTexture(ByteReader& r) {
        std::string textureName = r.cstring();
        std::string shaderName = r.cstring();
        Mesh mesh;
        mesh.materialIndex = findOrAddMaterial(model_, std::move(textureName), std::move(shaderName));
        model_.meshes.push_back(std::move(mesh));
    }

    // Geometry before the first texture chunk has no mesh to go to and is passed over.
    Mesh* current() { return model_.meshes.empty() ? nullptr : &model_.meshes.back(); }

    void readVertices(ByteReader& r) {
        Mesh* mesh = current();
        if (!mesh) return;
        r.u32("vertex format");
        const std::uint32_t count = r.u32("vertex count");
        r.needRecords(count, vertexRecordSize, "vertex");
        const std::uint8_t* record = r.bytes(std::size_t{count} * vertexRecordSize, "vertices").data();
        mesh->vertices.resize(count);
        mesh->normals.assign(count, Normal{});
        for (Vertex& v : mesh->vertices) {
            v = Vertex{loadFloat(record), -loadFloat(record + 4), loadFloat(record + 8), loadFloat(record + 24),
                       loadFloat(record + 28)};
            record += vertexRecordSize;
        }
        mesh->sphereCenter = Vec3{};
        mesh->sphereRadius = 0;
    }

    void readIndices(ByteReader& r) {
        Mesh* mesh = current();
        if (!mesh) return;
        readIndexList(r, *mesh);
    }

    std::span<const std::uint8_t> file_;
    Model& model_;
};

}  // namespace

void readM2033(std::span<const std::uint8_t> file, ModelType type, Model& model) {
    M2033Reader(file, model).read(type);
}
