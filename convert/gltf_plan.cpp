// The glTF plan of a model: records in the order the JSON numbers them, and the
// streams that fill the binary chunk.
#include "gltf_plan.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "axis_maps.h"
#include "gltf_animation.h"
#include "gltf_skin.h"
#include "output_file.h"

namespace gltf {

namespace {

// Readers take 0xFFFF in a 16-bit index list as a primitive restart: a mesh whose
// indices can reach it gets 32-bit indices.
constexpr std::size_t maxVerticesFor16BitIndices = 0xFFFF;

// A fragment is visible from 0.5 / 255 on: the smallest non-zero 8-bit alpha passes,
// zero does not, as with the viewer's alpha test "greater than 0".
constexpr float alphaAboveZero = 0.5f / 255.0f;

template <class Record>
std::size_t append(std::vector<Record>& records, Record record) {
    records.push_back(std::move(record));
    return records.size() - 1;
}

std::string meshName(std::uint32_t k) {
    char name[16];
    std::snprintf(name, sizeof name, "Mesh%05u", k);
    return name;
}

// The normal as written, of unit length; a zero normal (from a degenerate triangle)
// becomes +y.
std::array<float, 3> unitNormal(const Normal& n) {
    const auto m = mapPoint(axes::glb.points, n);
    const double x = m[0], y = m[1], z = m[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0 || !std::isfinite(length)) return {0, 1, 0};
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// The render states of the viewers: any blending is BLEND; alpha test alone is MASK,
// at 0.5 for the plain alpha-tested class and above zero otherwise. Meshes of both
// kinds are drawn with culling off.
Material materialOf(const ::Material& material, std::uint32_t m, std::size_t textureCount) {
    Material out;
    out.name = "material" + std::to_string(m);
    if (material.texture >= 1 && material.texture <= textureCount) out.baseColorTexture = material.texture - 1;
    const MaterialFlags f = material.flags;
    const MaterialFlags blended = materialflag::alphaBlend | materialflag::unlitBlend;
    if (f & blended) {
        out.alphaMode = "BLEND";
    } else if (f & materialflag::alphaTest) {
        out.alphaMode = "MASK";
        if (f != materialflag::alphaTest) out.alphaCutoff = alphaAboveZero;
    }
    out.doubleSided = (f & (materialflag::alphaTest | blended)) != 0;
    return out;
}

// Calls f with each vertex's position as written: the mesh's own, or the one the bind
// pose gives a vertex kept in its bone's space.
template <class F>
void forEachPosition(const ::Mesh& mesh, const PlacedVertices* placed, F f) {
    if (placed)
        for (const Vec3& p : placed->positions) f(mapPoint(axes::glb.points, p));
    else
        for (const Vertex& v : mesh.vertices) f(mapPoint(axes::glb.points, v));
}

// Positions, normals, texture coordinates and indices of one model mesh, its
// positions and normals from `placed` when it is not null; returns the primitive that
// names them.
Primitive addMeshData(Plan& plan, const ::Mesh& mesh, std::uint64_t indexCount,
                      std::shared_ptr<const PlacedVertices> placed) {
    const std::uint64_t vertexCount = mesh.vertices.size();
    const bool wide = mesh.vertices.size() > maxVerticesFor16BitIndices;

    Accessor positions = accessor(0, floatComponent, vertexCount, "VEC3");
    positions.min.assign(3, std::numeric_limits<float>::infinity());
    positions.max.assign(3, -std::numeric_limits<float>::infinity());
    forEachPosition(mesh, placed.get(), [&](const std::array<float, 3>& p) {
        for (std::size_t c = 0; c < 3; ++c) {
            positions.min[c] = std::min(positions.min[c], p[c]);
            positions.max[c] = std::max(positions.max[c], p[c]);
        }
    });
    positions.bufferView = addBufferView(plan, 12 * vertexCount, arrayBuffer, [&mesh, placed](OutputFile& out) {
        forEachPosition(mesh, placed.get(), [&](const std::array<float, 3>& p) { out.bytes(p.data(), sizeof p); });
    });
    const std::size_t position = addAccessor(plan, std::move(positions));

    const std::size_t normalView = addBufferView(plan, 12 * vertexCount, arrayBuffer, [&mesh, placed](OutputFile& out) {
        for (const Normal& n : placed ? placed->normals : mesh.normals) {
            const auto g = unitNormal(n);
            out.bytes(g.data(), sizeof g);
        }
    });
    const std::size_t normal = addAccessor(plan, accessor(normalView, floatComponent, vertexCount, "VEC3"));

    const std::size_t uvView = addBufferView(plan, 8 * vertexCount, arrayBuffer, [&mesh](OutputFile& out) {
        for (const Vertex& v : mesh.vertices) {
            const float uv[2] = {v.u, static_cast<float>(mapV(axes::glb, v.v))};
            out.bytes(uv, sizeof uv);
        }
    });
    const std::size_t texcoord = addAccessor(plan, accessor(uvView, floatComponent, vertexCount, "VEC2"));

    const std::size_t indexView =
        addBufferView(plan, (wide ? 4 : 2) * indexCount, elementArrayBuffer, [&mesh, indexCount, wide](OutputFile& out) {
            for (std::size_t t = 0; t < indexCount; t += 3) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const Index i = mesh.indices[cornerAt(axes::glb, t, c)];
                    if (wide)
                        out.u32(i);
                    else
                        out.u16(i);
                }
            }
        });
    const std::size_t indices =
        addAccessor(plan, accessor(indexView, wide ? unsignedInt : unsignedShort, indexCount, "SCALAR"));

    return {.attributes = {{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", texcoord}},
            .indices = indices,
            .material = mesh.materialIndex};
}

}  // namespace

Accessor accessor(std::size_t bufferView, int componentType, std::uint64_t count, const char* type) {
    return {.bufferView = bufferView, .componentType = componentType, .count = count, .type = type, .min = {}, .max = {}};
}

std::size_t addBufferView(Plan& plan, std::uint64_t byteLength, int target, std::function<void(OutputFile&)> write) {
    BufferView view{.byteOffset = plan.binaryLength, .byteLength = byteLength, .target = target, .write = std::move(write)};
    plan.binaryLength = padded(plan.binaryLength + byteLength);
    return append(plan.bufferViews, std::move(view));
}
std::size_t addAccessor(Plan& plan, Accessor accessor) { return append(plan.accessors, std::move(accessor)); }
std::size_t addImage(Plan& plan, Image image) { return append(plan.images, std::move(image)); }
std::size_t addSampler(Plan& plan, Sampler sampler) { return append(plan.samplers, sampler); }
std::size_t addTexture(Plan& plan, Texture texture) { return append(plan.textures, texture); }
std::size_t addMaterial(Plan& plan, Material material) { return append(plan.materials, std::move(material)); }
std::size_t addMesh(Plan& plan, Mesh mesh) { return append(plan.meshes, std::move(mesh)); }
std::size_t addNode(Plan& plan, Node node) { return append(plan.nodes, std::move(node)); }
std::size_t addSkin(Plan& plan, Skin skin) { return append(plan.skins, std::move(skin)); }
std::size_t addAnimation(Plan& plan, Animation animation) { return append(plan.animations, std::move(animation)); }

Plan planGltf(const Model& model, std::span<const EmbeddedImage> images, const MotionSet* motions) {
    Plan plan;
    const bool rigged = !model.skeleton.bones.empty();
    const BindPose pose = rigged ? bindPose(model.skeleton) : BindPose{};
    std::vector<std::size_t> skinnedNodes;
    for (std::uint32_t k = 0; k < meshCount(model); ++k) {
        const ::Mesh& mesh = model.meshes[k];
        Node node;
        node.name = meshName(k);
        const std::uint64_t indexCount = mesh.indices.size() / 3 * 3;  // whole triangles
        if (indexCount > 0) {
            const bool skinned = rigged && !mesh.skin.empty();
            Primitive primitive =
                addMeshData(plan, mesh, indexCount, skinned ? placeBoneSpaceVertices(mesh, pose) : nullptr);
            if (skinned) addSkinAttributes(plan, model, mesh, primitive);
            node.mesh = addMesh(plan, {node.name, {std::move(primitive)}});
            if (skinned) skinnedNodes.push_back(plan.nodes.size());
        }
        plan.scene.nodes.push_back(addNode(plan, std::move(node)));
    }
    // Skinned mesh nodes stay at the scene's root without a transform, as glTF asks.
    const SkinNodes rig = planSkin(plan, model);
    for (std::size_t node : skinnedNodes) plan.nodes[node].skin = rig.skin;
    if (motions) planAnimations(plan, model, *motions, rig.boneNodes);
    for (std::uint32_t m = 0; m < materialCount(model); ++m)
        addMaterial(plan, materialOf(model.materials[m], m, images.size()));
    // Texture i shows image i, so a material's texture value - 1 names both.
    for (const EmbeddedImage& image : images) {
        Texture texture;
        if (!image.uri.empty()) {
            texture.source =
                addImage(plan, {.name = image.name, .bufferView = {}, .mimeType = nullptr, .uri = image.uri});
        } else {
            const std::size_t view = addBufferView(plan, image.png.size(), 0, [&image](OutputFile& out) {
                out.bytes(image.png.data(), image.png.size());
            });
            texture.source = addImage(plan, {.name = image.name, .bufferView = view, .mimeType = "image/png"});
        }
        addTexture(plan, texture);
    }
    return plan;
}

}  // namespace gltf
