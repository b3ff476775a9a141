// The in-memory model shared by every reader, the viewers and the converter.
//
// A Model owns a flat table of meshes and a flat table of materials. A mesh is one
// indexed triangle list with one material; there is no scene graph. Every reader fills
// these records, loadModel finishes them (totals, textures, colours, flags, sky).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_bytes.h"

// One vertex: position then texture coordinate. The renderer hands the vertex array to
// OpenGL with a stride of 20 bytes, texture coordinates at offset 12.
struct Vertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 20, "Vertex must stay five packed floats");
static_assert(offsetof(Vertex, u) == 12, "texture coordinates must sit at offset 12");

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
// One normal per vertex, handed to OpenGL with a stride of 12 bytes.
using Normal = Vec3;
static_assert(sizeof(Normal) == 12, "a normal must stay three packed floats");

using Index = std::uint16_t;
static_assert(sizeof(Index) == 2, "indices are 16-bit");

// Render classes of a material, assigned at load in the viewer builds.
using MaterialFlags = std::uint8_t;
namespace materialflag {
inline constexpr MaterialFlags alphaTest = 1;
// Blended over what is behind by the texture's alpha. With unlitBlend as well: drawn
// unlit and added, weighted by alpha (glows).
inline constexpr MaterialFlags alphaBlend = 2;
// Drawn unlit, blended as premultiplied alpha (light planes, water).
inline constexpr MaterialFlags unlitBlend = 4;
inline constexpr MaterialFlags light = 8;
}  // namespace materialflag

// The kind of input that produced a model.
using ModelType = std::uint32_t;
namespace modeltype {
inline constexpr ModelType none = 0;
inline constexpr ModelType threeDs = 0x4D4D;
inline constexpr ModelType ogf4 = 0x4444;       // OGF with a 44-byte header chunk
inline constexpr ModelType ogf3 = 0x3333;       // OGF with a 4-byte header chunk
inline constexpr ModelType m2033Header = 0x0001;
inline constexpr ModelType m2033Plain = 0x0009;
inline constexpr ModelType orion101 = 0x0101;
inline constexpr ModelType orion102 = 0x0102;
inline constexpr ModelType editorObject = 0x7777;
inline constexpr ModelType ds2md = 0x5344000E;
inline constexpr ModelType dds = 0x20534444;
}  // namespace modeltype

// The bones that move one vertex of a skinned mesh: up to four bone indices into
// Skeleton::bones, each with its weight. Slots left unused hold bone 0 and weight 0;
// a bone named twice by the file appears once, with the weights added. A slot may name
// a bone with weight 0 (the file's second link at weight 0): every named bone is kept,
// so that checkSkeleton sees it.
struct SkinInfluence {
    std::uint16_t joints[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

// Where a skinned mesh keeps its positions.
enum class SkinSpace : std::uint8_t {
    model,  // in the model's space, bound by the skeleton's bind pose
    bone    // relative to the one bone of each vertex (one-link vertices of 4-byte-header files)
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<Normal> normals;  // same length as vertices
    std::vector<Index> indices;   // triangle list into vertices
    // Parallel to vertices for the meshes of a model with a skeleton; empty otherwise.
    // The viewers and the formats that carry no rig never look at it.
    std::vector<SkinInfluence> skin;
    SkinSpace skinSpace = SkinSpace::model;
    std::uint32_t materialIndex = 0;
    std::string surfaceName;  // only while an editor object is read
    Vec3 boxMin, boxMax, sphereCenter;
    float sphereRadius = 0;
    std::uint8_t visibility = 0;  // viewer builds: 2 never culled, 1 drawn, 0 culled
};

struct Material {
    std::uint32_t texture = 0;  // texture object, texture identity, or 0 for none
    std::string textureName;    // without extension
    std::string shaderName;
    MaterialFlags flags = 0;
    std::uint8_t litColor[3] = {0, 0, 0};
    std::uint8_t unlitColor[3] = {0, 0, 0};
};

// A box in its bone's space, as the file stores it (file axes, y up): the rows of its
// rotation, its centre and its half extents.
struct OrientedBox {
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 center, halfSize;
};

// One bone of a skeleton model. The bind pose is kept as the file stores it, in the
// file's axes (y up, not negated); bindPose() in skeleton.h turns it into matrices in
// the model's axes.
struct Bone {
    std::string name;
    std::string parentName;  // empty for a root
    std::int32_t parent = -1;  // index of the bone named parentName, -1 for none found
    OrientedBox box;
    Vec3 bindRotation;  // Euler angles about x, y and z in radians
    Vec3 bindPosition;  // relative to the parent bone
};

// The rig of a skeleton model; no bones for a static model. Broken skeleton data never
// fails a load: the geometry stays as read, and `error` says what was wrong (then the
// bones may be missing or incomplete).
struct Skeleton {
    std::vector<Bone> bones;
    std::string error;
};

struct Model {
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    Skeleton skeleton;
    std::uint32_t vertexTotal = 0;
    std::uint32_t indexTotal = 0;
    ModelType type = modeltype::none;
    std::string name;
    Vec3 center;
};

inline std::uint32_t vertexCount(const Mesh& mesh) { return static_cast<std::uint32_t>(mesh.vertices.size()); }
inline std::uint32_t indexCount(const Mesh& mesh) { return static_cast<std::uint32_t>(mesh.indices.size()); }
inline std::uint32_t meshCount(const Model& model) { return static_cast<std::uint32_t>(model.meshes.size()); }
inline std::uint32_t materialCount(const Model& model) { return static_cast<std::uint32_t>(model.materials.size()); }

// Unit normal of the triangle p0, p1, p2: (p1 - p0) x (p2 - p0), normalised.
// A degenerate triangle gives (0, 0, 0).
Vec3 faceNormal(Vec3 p0, Vec3 p1, Vec3 p2);

// True when the two vertices are bit-for-bit identical in all five words.
bool sameVertex(const Vertex& a, const Vertex& b);

// Per-vertex normals from the faces, for readers whose files carry none: each
// triangle (i0, i1, i2) writes faceNormal(P[i2], P[i1], P[i0]) to its three corners,
// so a shared vertex keeps the normal of the last triangle in index order.
void computeFaceNormals(Mesh& mesh);

// Where a 3DS file is read. Only the viewer builds pass one (it needs lib3ds).
using ThreeDsReader = bool (*)(std::span<const std::uint8_t> file, Model& model, std::string& error);

// What differs between the programs that link the model library. The converter
// passes the defaults: no textures, no flags, no sky, no 3DS.
struct LoadOptions {
    // Called once per distinct texture name, and for each sky material; returns the
    // texture value (0 when nothing was found). `index` is the material's position.
    std::function<std::uint32_t(const Material& material, std::uint32_t index)> loadTexture;
    // Material flags from the names and the "never culled" visibility marks.
    bool classifyMaterials = false;
    // Six sky materials "sky\sky0" to "sky\sky5" appended after the file's own.
    bool appendSky = false;
    // Reader for files whose first word has 0x4D4D in its low half.
    ThreeDsReader read3ds = nullptr;
};

struct LoadResult {
    std::optional<Model> model;
    std::string error;  // why the load failed; empty on success
};

// The kind of model file that starts with `head` (its first eight bytes at least), as
// loadModel tells them apart: modeltype::threeDs for a 3DS file (read only with a 3DS
// reader), modeltype::none for an OGF-like header that loads as an empty model, and
// nothing for bytes that no reader takes.
std::optional<ModelType> detectModelType(std::span<const std::uint8_t> head);

// Loads one model file. On failure the result has no model and says why.
LoadResult loadModel(const std::string& path, const LoadOptions& options = {});
// The same, leaving the file's bytes in `bytes` for a caller that reads more from them
// (the motions of an animated model and its motion references).
LoadResult loadModel(const std::string& path, const LoadOptions& options, FileBytes& bytes);

// The same from bytes already in memory.
LoadResult loadModelFromMemory(std::span<const std::uint8_t> file, const LoadOptions& options = {});

// The whole file at `path` as loadModel reads it: a regular file of at most 512 MiB.
// False, with the reason in `error`, when it cannot be read.
bool readFileBytes(const std::string& path, FileBytes& bytes, std::string& error);

// What validateModel may let through.
struct ValidateOptions {
    // Accept positions, texture coordinates and normals that are NaN or infinite, for
    // consumers that store any float as it is.
    bool allowNonFinite = false;
};

// Checks what every consumer of a model relies on: each mesh has one normal per vertex
// and indices that name its own vertices, every count fits 32 bits, and (unless the
// options allow otherwise) every vertex and normal holds finite numbers. A model from
// loadModel keeps the structure; a file may still carry values that are not finite.
// False, with `why` naming the first mesh and record at fault, when a check fails.
bool validateModel(const Model& model, std::string& why, const ValidateOptions& options = {});
