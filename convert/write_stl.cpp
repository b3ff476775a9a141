// ASCII STL: every mesh in one solid.
//
// Axes: STL has z up. A point goes out as (x, z, -y), the SMD table, so the model stands
// up and is not mirrored, and a triangle as (i0, i2, i1), counter-clockwise seen from
// outside as STL requires. The facet normal is the stored normal of corner i0, turned
// the same way.
#include "output_file.h"
#include "writers.h"

bool writeStl(const std::string& path, const Model& model, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.put("solid Object0000\n");
    for (const Mesh& mesh : model.meshes) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Normal& n = mesh.normals[mesh.indices[t]];
            out.put(" facet normal ");
            out.fixedRow({n.x, n.z, -n.y});
            out.put("\n  outer loop\n");
            for (std::size_t p : {t, t + 2, t + 1}) {
                const Vertex& v = mesh.vertices[mesh.indices[p]];
                out.put("   vertex ");
                out.fixedRow({v.x, v.z, -v.y});
                out.put('\n');
            }
            out.put("  endloop\n endfacet\n");
        }
    }
    out.put("endsolid Object0000\n");
    return out.close(error);
}
