// Valve SMD: a single-bone reference mesh.
#include "output_file.h"
#include "writers.h"

bool writeSmd(const std::string& path, const Model& model, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.put("version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n"
            "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\nend\ntriangles\n");
    for (const Mesh& mesh : model.meshes) {
        // Every triangle names a material; an untextured one gets a name of its own.
        const std::string& texture = meshTextureName(model, mesh);
        const std::string_view material = texture.empty() ? "untextured" : std::string_view(texture);
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            out.put(material);
            out.put('\n');
            for (int corner = 2; corner >= 0; --corner) {
                const Index i = mesh.indices[t + static_cast<std::size_t>(corner)];
                const Vertex& v = mesh.vertices[i];
                const Normal& n = mesh.normals[i];
                out.put("0 ");
                out.fixedRow({v.x, v.z, -v.y, n.x, n.z, -n.y, v.u, 1.0 - double{v.v}});
                out.put('\n');
            }
        }
    }
    out.put("end\n");
    return out.close(error);
}
