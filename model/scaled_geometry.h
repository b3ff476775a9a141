// Positions and normals stored as two blocks of `count` float triples, as the orion and
// ds2md meshes keep them.
#pragma once

#include "byte_reader.h"

// Reads the positions (divided by `scale`, y negated) and then the normals (y negated)
// of the mesh's vertices; the mesh must already hold `count` vertices and normals.
inline void readScaledPositionsAndNormals(ByteReader& r, Mesh& mesh, float scale) {
    r.needRecords(mesh.vertices.size(), 24, "position and normal");
    for (Vertex& v : mesh.vertices) {
        const Vec3 p = r.vec3();
        v.x = p.x / scale;
        v.y = -p.y / scale;
        v.z = p.z / scale;
    }
    for (Normal& n : mesh.normals) {
        n = r.vec3();
        n.y = -n.y;
    }
}
