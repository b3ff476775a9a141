// ASCII STL: every mesh in one solid.
#include "output_file.h"
#include "writers.h"

namespace {
void putTriple(OutputFile& out, float x, float y, float z) {
    out.fixed(x);
    out.put(' ');
    out.fixed(y);
    out.put(' ');
    out.fixed(z);
    out.put('\n');
}
}  // namespace

bool writeStl(const std::string& path, const Model& model, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.put("solid Object0000\n");
    for (const Mesh& mesh : model.meshes) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Normal& n = mesh.normals[mesh.indices[t]];
            out.put(" facet normal ");
            putTriple(out, n.x, -n.y, n.z);
            out.put("  outer loop\n");
            for (std::size_t c = 0; c < 3; ++c) {
                const Vertex& v = mesh.vertices[mesh.indices[t + c]];
                out.put("   vertex ");
                putTriple(out, v.x, -v.y, v.z);
            }
            out.put("  endloop\n endfacet\n");
        }
    }
    out.put("endsolid Object0000\n");
    return out.close(error);
}
