// Valve SMD: a single-bone reference mesh.
#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

bool writeSmd(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    OutputFile out;
    if (!out.open(path, error)) return false;
    // The header declares one bone, "root", with parent -1, and a single frame at time 0 with zero
    // position and rotation, so every vertex line below binds to bone 0.
    out.put("version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n"
            "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\nend\ntriangles\n");
    for (const Mesh& mesh : model.meshes) {
        // Every triangle names a material; an untextured one gets a name of its own.
        const std::string& texture = meshTextureName(model, mesh);
        const std::string_view material = texture.empty() ? "untextured" : std::string_view(texture);
        // Only whole triples are written: with 7 indices, t takes 0 and 3, and index 6 is dropped.
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            out.put(material);
            out.put('\n');
            for (std::size_t c = 0; c < 3; ++c) {
                // The one stored index i picks the position, the normal and the UV, so all three
                // belong to the same vertex whatever corner order cornerAt gives.
                const Index i = mesh.indices[cornerAt(axes::smd, t, c)];
                const Vertex& v = mesh.vertices[i];
                const auto p = mapPoint(axes::smd.points, v);
                const auto q = mapPoint(axes::smd.points, mesh.normals[i]);
                out.put("0 ");
                // Each vertex line is bone 0, then position, normal, u, and v as mapped for SMD.
                out.fixedRow({p[0], p[1], p[2], q[0], q[1], q[2], v.u, mapV(axes::smd, v.v)});
                out.put('\n');
            }
        }
    }
    // Closes the triangles block.
    out.put("end\n");
    return out.close(error);
}
