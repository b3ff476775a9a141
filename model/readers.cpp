// Routines that several readers share.
#include "readers.h"

#include <cmath>
#include <cstring>

// Linear search over every material; a match needs both names equal, so the same texture under
// another shader gets its own entry. When nothing matches, index ends equal to the old size, which
// is exactly the position the appended material takes.
std::uint32_t findOrAddMaterial(Model& model, std::string textureName, std::string shaderName) {
    std::uint32_t index = 0;
    while (index < model.materials.size() &&
           !(model.materials[index].textureName == textureName && model.materials[index].shaderName == shaderName))
        ++index;
    if (index == model.materials.size()) {
        Material material;
        material.textureName = std::move(textureName);
        material.shaderName = std::move(shaderName);
        model.materials.push_back(std::move(material));
    }
    return index;
}

// Example: box (0,0,0) to (2,2,1) gives centre (1,1,0.5) and radius 0.5 * sqrt(4+4+1) = 1.5.
Sphere sphereAroundBox(Vec3 boxMin, Vec3 boxMax) {
    const float dx = boxMax.x - boxMin.x, dy = boxMax.y - boxMin.y, dz = boxMax.z - boxMin.z;
    return {Vec3{(boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f},
            0.5f * std::sqrt(dx * dx + dy * dy + dz * dz)};
}

void readIndexList(ByteReader& r, Mesh& mesh) {
    const std::uint32_t count = r.u32("index count");
    // Checked before the resize, so a count larger than the bytes left is rejected before the
    // indices are allocated.
    r.needRecords(count, 2, "index");
    const auto bytes = r.bytes(std::size_t{count} * 2, "indices");
    mesh.indices.resize(count);
    if (count != 0) std::memcpy(mesh.indices.data(), bytes.data(), bytes.size());  // data() may be null
}
