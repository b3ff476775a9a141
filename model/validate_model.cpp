// validateModel: the invariants a model's consumers rely on, checked in one pass.
#include <cmath>
#include <cstdint>
#include <limits>

#include "model.h"

namespace {

// The largest value a 32-bit unsigned count can hold, kept as 64 bits so that sizes and running
// totals compare against it without wrapping.
constexpr std::uint64_t maxCount = std::numeric_limits<std::uint32_t>::max();

// True only when all eight components of the vertex and its normal are finite; a single NaN or
// infinity in any of them fails the pair.
bool finite(const Vertex& v, const Normal& n) {
    for (float f : {v.x, v.y, v.z, v.u, v.v, n.x, n.y, n.z})
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

// Stops at the first broken rule, puts the reason in `why` and returns false; `why` is left
// untouched on success. The rules are checked mesh by mesh: counts fit in 32 bits, there is one
// normal per vertex, every index names a vertex, and, unless the options allow otherwise, all
// values are finite.
bool validateModel(const Model& model, std::string& why, const ValidateOptions& options) {
    if (model.meshes.size() > maxCount || model.materials.size() > maxCount) {
        why = "the model has more meshes or materials than a 32-bit count holds";
        return false;
    }
    // Running totals over the meshes seen so far. Two meshes of 3e9 vertices each fit on their
    // own, but the total passes maxCount at the second mesh.
    std::uint64_t vertices = 0, indices = 0;
    for (std::size_t k = 0; k < model.meshes.size(); ++k) {
        const Mesh& mesh = model.meshes[k];
        const std::string inMesh = " of mesh " + std::to_string(k);
        vertices += mesh.vertices.size();
        indices += mesh.indices.size();
        if (mesh.vertices.size() > maxCount || mesh.indices.size() > maxCount || vertices > maxCount ||
            indices > maxCount) {
            why = "the vertices or indices" + inMesh + " bring a count beyond what 32 bits hold";
            return false;
        }
        // This check runs before the finite check because finite() reads normals[i] for every
        // vertex index i.
        if (mesh.normals.size() != mesh.vertices.size()) {
            why = "mesh " + std::to_string(k) + " has " + std::to_string(mesh.normals.size()) + " normals for " +
                  std::to_string(mesh.vertices.size()) + " vertices";
            return false;
        }
        // Each index must be below the vertex count, so a mesh with no vertices accepts only an
        // empty index list.
        for (std::size_t p = 0; p < mesh.indices.size(); ++p) {
            if (mesh.indices[p] >= mesh.vertices.size()) {
                why = "index " + std::to_string(p) + inMesh + " names vertex " + std::to_string(mesh.indices[p]) +
                      ", the mesh has " + std::to_string(mesh.vertices.size());
                return false;
            }
        }
        // This skips only the finite check, so the count, normal and index checks still run for
        // every later mesh.
        if (options.allowNonFinite) continue;
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            if (!finite(mesh.vertices[i], mesh.normals[i])) {
                why = "vertex " + std::to_string(i) + inMesh + " holds a value that is not a finite number";
                return false;
            }
        }
    }
    return true;
}
