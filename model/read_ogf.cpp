// X-Ray OGF models, both header variants: the geometry, and for skeleton models the
// bones, their bind pose and each vertex's bone links.
//
// The top-level walk reads chunk heads in file order; a children chunk is entered and
// its children are read while their ids count up from 0. Inside a range, chunks are
// handled by id; everything not in the table is passed over by its size. The bone
// names and the IK data are remembered during the walk and read after it, so that
// broken skeleton data is recorded on the skeleton and never fails the load.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "byte_reader.h"
#include "chunk_range.h"
#include "readers.h"

namespace {

struct VertexLayout {
    std::uint32_t recordSize;
    std::uint32_t position, normal, uv;
    // Bones per vertex (0 for static vertices). One link is one 32-bit bone index at
    // `bones`; more links are 16-bit indices from offset 0 and links - 1 stored weights
    // at `weights`.
    std::uint32_t links, bones, weights;
};

// Layout of one vertex record by format code, or nullptr for a code not known.
const VertexLayout* vertexLayout(std::uint32_t format, ModelType type) {
    static constexpr VertexLayout plain{32, 0, 12, 24, 0, 0, 0};
    static constexpr VertexLayout skinned1v4{60, 0, 12, 48, 1, 56, 0};
    static constexpr VertexLayout skinned1v3{36, 0, 12, 24, 1, 32, 0};
    static constexpr VertexLayout skinned2{64, 4, 16, 56, 2, 0, 52};
    static constexpr VertexLayout skinned3{70, 6, 18, 62, 3, 0, 54};
    static constexpr VertexLayout skinned4{76, 8, 20, 68, 4, 0, 56};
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

// The bone links of one vertex record of `layout`, which has links > 0. The weight
// that the file leaves out is one minus the stored ones: for two links the stored
// weight is the second bone's, for three and four links the last bone's is left out.
// A bone named twice keeps one slot with the weights added.
SkinInfluence readInfluence(const std::uint8_t* record, const VertexLayout& layout, bool& wideIndex) {
    std::uint32_t bones[4] = {0, 0, 0, 0};
    float weights[4] = {1, 0, 0, 0};
    if (layout.links == 1) {
        bones[0] = loadU32(record + layout.bones);
    } else {
        for (std::uint32_t k = 0; k < layout.links; ++k)
            bones[k] = static_cast<std::uint32_t>(record[2 * k] | (record[2 * k + 1] << 8));
        float stored = 0;
        for (std::uint32_t k = 0; k + 1 < layout.links; ++k) {
            weights[k] = loadFloat(record + layout.weights + 4 * k);
            stored += weights[k];
        }
        if (layout.links == 2) {
            weights[1] = weights[0];
            weights[0] = 1 - stored;
        } else {
            weights[layout.links - 1] = 1 - stored;
        }
    }
    SkinInfluence influence;
    std::uint32_t used = 0;
    for (std::uint32_t k = 0; k < layout.links; ++k) {
        if (bones[k] > 0xFFFF) wideIndex = true;
        const auto joint = static_cast<std::uint16_t>(bones[k] > 0xFFFF ? 0xFFFF : bones[k]);
        std::uint32_t slot = 0;
        while (slot < used && influence.joints[slot] != joint) ++slot;
        if (slot == used) {
            influence.joints[used++] = joint;
            influence.weights[slot] = 0;
        }
        influence.weights[slot] += weights[k];
    }
    return influence;
}

enum class Role { header, texture, vertices, indices, windows, box, boneNames, ikData, ikDataUnversioned, skip };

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
        case 13: return Role::boneNames;
        case 16: return v4 ? Role::ikData : Role::skip;
        // Older 4-byte-header files: IK data without a version per bone (23, 25) and with one (28).
        case 23:
        case 25: return v4 ? Role::skip : Role::ikDataUnversioned;
        case 28: return v4 ? Role::skip : Role::ikData;
        default: return Role::skip;
    }
}

// Bytes of the IK data of one bone that come before its bind pose, after the game
// material name: the collision shape (type, flags, box, sphere, cylinder: 112 bytes),
// then the joint (type, three limits, spring, damping, flags, break force and torque:
// 72 bytes), and from version 1 on a friction value.
std::size_t ikBytesBeforeBindPose(std::uint32_t version) { return 112 + 72 + (version >= 1 ? 4 : 0); }


class OgfReader {
public:
    OgfReader(std::span<const std::uint8_t> file, ModelType type, Model& model)
        : file_(file), type_(type), model_(model) {}

    void read() {
        readTopLevel();
        finishSkeleton();
    }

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
            case Role::boneNames: boneNames_ = chunk; return;
            case Role::ikData: ikData_ = chunk; ikVersioned_ = true; return;
            case Role::ikDataUnversioned: ikData_ = chunk; ikVersioned_ = false; return;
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
        mesh->skin.clear();
        mesh->skinSpace = SkinSpace::model;
        if (!layout) return;
        if (layout->links > 0) {
            mesh->skin.resize(count);
            // One-link vertices of 4-byte-header files lie in their bone's space.
            if (layout->links == 1 && type_ != modeltype::ogf4) mesh->skinSpace = SkinSpace::bone;
        }
        const std::uint8_t* record = chunk.bytes(std::size_t{count} * layout->recordSize, "vertices").data();
        for (std::uint32_t i = 0; i < count; ++i, record += layout->recordSize) {
            const std::uint8_t* p = record + layout->position;
            const std::uint8_t* n = record + layout->normal;
            const std::uint8_t* t = record + layout->uv;
            mesh->vertices[i] = Vertex{loadFloat(p), -loadFloat(p + 4), loadFloat(p + 8), loadFloat(t), loadFloat(t + 4)};
            mesh->normals[i] = Normal{loadFloat(n), -loadFloat(n + 4), loadFloat(n + 8)};
            if (layout->links > 0) mesh->skin[i] = readInfluence(record, *layout, wideBoneIndex_);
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

    // After the walk: the bones from the remembered chunks, then each mesh's links.
    // A model without bone names is static and keeps no skin data.
    void finishSkeleton() {
        Skeleton& skeleton = model_.skeleton;
        if (!boneNames_) {
            for (Mesh& mesh : model_.meshes) {
                mesh.skin = {};
                mesh.skinSpace = SkinSpace::model;
            }
            return;
        }
        try {
            readBoneNames(*boneNames_);
            if (!ikData_) failLoad("the model names %zu bones but has no IK data, so no bind pose", skeleton.bones.size());
            readIkData(*ikData_);
            if (wideBoneIndex_) failLoad("a vertex names a bone beyond 65535");
        } catch (const LoadFailure& failure) {
            skeleton.error = failure.what();
        }
        resolveParents(skeleton);
        // A part of a rigid model whose vertices carry no links moves with the root bone.
        if (skeleton.bones.empty()) return;
        std::uint16_t root = 0;
        while (root < skeleton.bones.size() && skeleton.bones[root].parent >= 0) ++root;
        if (root == skeleton.bones.size()) root = 0;
        for (Mesh& mesh : model_.meshes)
            if (mesh.skin.empty()) {
                SkinInfluence rigid;
                rigid.joints[0] = root;
                rigid.weights[0] = 1;
                mesh.skin.assign(mesh.vertices.size(), rigid);
            }
    }

    // Bone count, then per bone its name, its parent's name and a 60-byte box.
    void readBoneNames(ByteReader& r) {
        std::vector<Bone>& bones = model_.skeleton.bones;
        const std::uint32_t count = r.u32("bone count");
        r.needRecords(count, 62, "bone");
        if (count > 0xFFFF) failLoad("%s: %u bones are more than vertices can name", r.what().c_str(), count);
        bones.reserve(count);
        for (std::uint32_t b = 0; b < count; ++b) {
            Bone bone;
            bone.name = r.cstring();
            bone.parentName = r.cstring();
            r.need(60, "bone box");
            for (float& f : bone.box.rotation) f = r.f32();
            bone.box.center = r.vec3();
            bone.box.halfSize = r.vec3();
            bones.push_back(std::move(bone));
        }
    }

    // Per bone, in the order of the bone names: (a version,) the game material name,
    // the fields of ikBytesBeforeBindPose, the bind rotation and position, then the
    // mass and the centre of mass.
    void readIkData(ByteReader& r) {
        for (Bone& bone : model_.skeleton.bones) {
            const std::uint32_t version = ikVersioned_ ? r.u32("IK data version") : 0;
            if (version > 1)
                failLoad("%s: bone '%s' has IK data version %u, which is not known", r.what().c_str(),
                         bone.name.c_str(), version);
            r.cstring();
            r.skip(ikBytesBeforeBindPose(version));
            bone.bindRotation = r.vec3("bind rotation");
            bone.bindPosition = r.vec3("bind position");
            r.skip(16);
        }
    }

    static void resolveParents(Skeleton& skeleton) {
        std::unordered_map<std::string_view, std::int32_t> byName;
        for (std::size_t b = 0; b < skeleton.bones.size(); ++b)
            byName.emplace(skeleton.bones[b].name, static_cast<std::int32_t>(b));
        for (Bone& bone : skeleton.bones) {
            const auto found = bone.parentName.empty() ? byName.end() : byName.find(bone.parentName);
            bone.parent = found == byName.end() ? -1 : found->second;
        }
    }

    std::span<const std::uint8_t> file_;
    ModelType type_;
    Model& model_;
    Mesh pending_;
    std::optional<ByteReader> boneNames_, ikData_;
    bool ikVersioned_ = true;
    bool wideBoneIndex_ = false;
};

}  // namespace

void readOgf(std::span<const std::uint8_t> file, ModelType type, Model& model) {
    OgfReader(file, type, model).read();
}
