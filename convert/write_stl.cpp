// ASCII STL: every mesh in one solid.
//
// Axes (axis_maps.h): z up, counter-clockwise seen from outside as STL requires. The
// facet normal is the stored normal of corner i0, turned the same way.
#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

bool writeStl(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.put("solid Object0000\n");
    for (const Mesh& mesh : model.meshes) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const auto n = mapPoint(axes::stl.points, mesh.normals[mesh.indices[t]]);
            out.put(" facet normal ");
            out.fixedRow({n[0], n[1], n[2]});
            out.put("\n  outer loop\n");
            for (std::size_t c = 0; c < 3; ++c) {
                const auto p = mapPoint(axes::stl.points, mesh.vertices[mesh.indices[cornerAt(axes::stl, t, c)]]);
                out.put("   vertex ");
                out.fixedRow({p[0], p[1], p[2]});
                out.put('\n');
            }
            out.put("  endloop\n endfacet\n");
        }
    }
    out.put("endsolid Object0000\n");
    return out.close(error);
}
