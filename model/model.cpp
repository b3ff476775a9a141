/*
 * Gives each vertex of a mesh a flat face normal taken from its triangles. faceNormal returns the
 * unit cross product of two edges. computeFaceNormals writes that normal to all three corners of
 * each triangle.
 */
#include "model.h"

#include <cmath>
#include <cstring>

Vec3 faceNormal(Vec3 p0, Vec3 p1, Vec3 p2) {
    const Vec3 a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Vec3 b{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float lengthSquared = n.x * n.x + n.y * n.y + n.z * n.z;
    // Collinear or coincident points, overflow and NaN all yield the zero vector; the negated
    // comparison also catches NaN.
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return Vec3{};
    const float scale = 1.0f / std::sqrt(lengthSquared);
    return Vec3{n.x * scale, n.y * scale, n.z * scale};
}

// Bytewise, so 0.0f and -0.0f differ.
bool sameVertex(const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof(Vertex)) == 0; }

void computeFaceNormals(Mesh& mesh) {
    mesh.normals.assign(mesh.vertices.size(), Normal{});
    const std::size_t vertexTotal = mesh.vertices.size();
    const auto position = [&](Index i) {
        const Vertex& v = mesh.vertices[i];
        return Vec3{v.x, v.y, v.z};
    };
    // One or two trailing indices are ignored.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Index i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (i0 >= vertexTotal || i1 >= vertexTotal || i2 >= vertexTotal) continue;  // rejected by the load
        // Corners go in reversed, which negates the normal relative to index order.
        const Vec3 n = faceNormal(position(i2), position(i1), position(i0));
        // A shared vertex keeps the last triangle's normal; nothing is averaged.
        mesh.normals[i0] = n;
        mesh.normals[i1] = n;
        mesh.normals[i2] = n;
    }
}
