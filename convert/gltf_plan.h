// A glTF 2.0 document as plain records: what the JSON lists, in the order it lists it,
// and where the binary chunk takes each buffer view's bytes from. Each add function
// appends one record and returns its index, which is the number the JSON uses for it.
//
// The plan of a model comes from planGltf; gltfJson renders a plan as the JSON chunk;
// writeGlbFile frames both as a .glb file. The bytes of the binary chunk are not held in
// the plan: each buffer view carries the function that streams them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model.h"
#include "writers.h"

class OutputFile;

namespace gltf {

inline constexpr int arrayBuffer = 34962, elementArrayBuffer = 34963;
inline constexpr int unsignedByte = 5121, unsignedShort = 5123, unsignedInt = 5125, floatComponent = 5126;

// Each buffer view starts on a 4-byte boundary of the binary chunk.
constexpr std::uint64_t padded(std::uint64_t size) { return (size + 3) & ~std::uint64_t{3}; }

struct BufferView {
    std::uint64_t byteOffset = 0, byteLength = 0;
    std::uint32_t byteStride = 0;  // 0: tightly packed, not written
    int target = 0;                // 0: not written (images, animation data)
    // Streams exactly byteLength bytes.
    std::function<void(OutputFile&)> write;
};

// Element types: "SCALAR", "VEC2", "VEC3", "VEC4", "MAT4".
struct Accessor {
    std::size_t bufferView = 0;
    std::uint64_t byteOffset = 0;  // within the view; 0 is not written
    int componentType = floatComponent;
    bool normalized = false;
    std::uint64_t count = 0;
    const char* type = "SCALAR";
    std::vector<float> min, max;  // written when not empty
};

// An accessor of the whole view from its start, without bounds.
Accessor accessor(std::size_t bufferView, int componentType, std::uint64_t count, const char* type);

// An image stored in a buffer view, or referenced by a URI (then without view and type).
struct Image {
    std::string name;
    std::optional<std::size_t> bufferView;
    const char* mimeType = "image/png";  // with a buffer view only
    std::string uri = {};
};

// Filters and wrap modes as glTF numbers; 0 leaves one unwritten.
struct Sampler {
    int magFilter = 0, minFilter = 0, wrapS = 0, wrapT = 0;
};

struct Texture {
    std::size_t source = 0;
    std::optional<std::size_t> sampler;
};

struct Material {
    std::string name;
    std::optional<std::size_t> baseColorTexture;
    float metallicFactor = 0, roughnessFactor = 1;
    const char* alphaMode = nullptr;  // nullptr: OPAQUE, not written
    std::optional<float> alphaCutoff;
    bool doubleSided = false;
};

struct Primitive {
    std::vector<std::pair<std::string, std::size_t>> attributes;  // name, accessor; in order written
    std::optional<std::size_t> indices, material;
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
};

// A node's transform, when it has one, as translation and rotation (the parts that
// animation channels target); none: the identity.
struct Node {
    std::string name;
    std::optional<std::size_t> mesh, skin;
    std::vector<std::size_t> children;
    std::optional<std::array<float, 3>> translation;
    std::optional<std::array<float, 4>> rotation;  // unit quaternion x, y, z, w
};

struct Skin {
    std::optional<std::size_t> inverseBindMatrices;  // accessor of MAT4
    std::optional<std::size_t> skeleton;             // node
    std::vector<std::size_t> joints;                 // nodes
};

struct AnimationSampler {
    std::size_t input = 0, output = 0;   // accessors: key times, key values
    const char* interpolation = nullptr;  // nullptr: LINEAR, not written
};

struct AnimationChannel {
    std::size_t sampler = 0;
    std::size_t node = 0;
    const char* path = "rotation";  // "translation", "rotation", "scale" or "weights"
};

struct Animation {
    std::string name;
    std::vector<AnimationSampler> samplers;
    std::vector<AnimationChannel> channels;
    std::string extras;  // a JSON object, written as it is; empty: none
};

struct Scene {
    std::vector<std::size_t> nodes;
};

struct Plan {
    std::vector<BufferView> bufferViews;
    std::vector<Accessor> accessors;
    std::vector<Image> images;
    std::vector<Sampler> samplers;
    std::vector<Texture> textures;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    Scene scene;
    std::uint64_t binaryLength = 0;  // the binary chunk's content, padded
};

// Places a view of `byteLength` bytes at the next 4-byte boundary of the binary chunk.
std::size_t addBufferView(Plan& plan, std::uint64_t byteLength, int target, std::function<void(OutputFile&)> write);
std::size_t addAccessor(Plan& plan, Accessor accessor);
std::size_t addImage(Plan& plan, Image image);
std::size_t addSampler(Plan& plan, Sampler sampler);
std::size_t addTexture(Plan& plan, Texture texture);
std::size_t addMaterial(Plan& plan, Material material);
std::size_t addMesh(Plan& plan, Mesh mesh);
std::size_t addNode(Plan& plan, Node node);
std::size_t addSkin(Plan& plan, Skin skin);
std::size_t addAnimation(Plan& plan, Animation animation);

// The document of a model: per model mesh a node, and for a mesh with at least one
// whole triangle a glTF mesh of one primitive with POSITION, NORMAL, TEXCOORD_0 and
// indices; a material per model material; a texture and a PNG image per embedded
// image, stored in the binary chunk unless the image has a URI. A model with bones
// gets its rig (gltf_skin.h): each mesh with skin data adds JOINTS_0 and WEIGHTS_0 and
// its node takes the skin, and vertices kept in their bone's space are written where
// the bind pose places them. The model must pass validateModel and checkSkeleton;
// `model` and `images` must outlive the plan. With `motions` (which must outlive it
// too), each motion that moves a bone is an animation (gltf_animation.h).
Plan planGltf(const Model& model, std::span<const EmbeddedImage> images, const MotionSet* motions = nullptr);

// The JSON chunk of a plan, not yet padded: whole, or handed to `sink` a piece at a
// time, in order.
using JsonSink = std::function<void(std::string_view)>;
std::string gltfJson(const Plan& plan);
void writeGltfJson(const Plan& plan, const JsonSink& sink);

// A float in JSON as the chunk writes every float: the shortest decimal that reads back
// as the same value.
void appendJsonNumber(std::string& json, float value);

// The plan framed as a .glb file: header, JSON chunk, binary chunk. Fails, leaving a
// file at `path` as it was, when the file would exceed 4 GiB.
bool writeGlbFile(const std::string& path, const Plan& plan, std::string& error);

}  // namespace gltf
