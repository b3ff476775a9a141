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
        out.records(mesh.indices.size() / 3, [&](TextBuffer& text, std::size_t t) {
            text.put(material);
            text.put('\n');
            for (int corner = 2; corner >= 0; --corner) {
                const Index i = mesh.indices[3 * t + static_cast<std::size_t>(corner)];
                const Vertex& v = mesh.vertices[i];
                const Normal& n = mesh.normals[i];
                text.put("0 ");
                text.fixedRow({v.x, v.z, -v.y, n.x, n.z, -n.y, v.u, 1.0 - double{v.v}});
                text.put('\n');
            }
        });
    }
    out.put("end\n");
    return out.close(error);
}
