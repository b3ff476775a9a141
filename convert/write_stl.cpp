// ASCII STL: every mesh in one solid.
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
            out.fixedRow({n.x, -n.y, n.z});
            out.put("\n  outer loop\n");
            for (std::size_t c = 0; c < 3; ++c) {
                const Vertex& v = mesh.vertices[mesh.indices[t + c]];
                out.put("   vertex ");
                out.fixedRow({v.x, -v.y, v.z});
                out.put('\n');
            }
            out.put("  endloop\n endfacet\n");
        }
    }
    out.put("endsolid Object0000\n");
    return out.close(error);
}
