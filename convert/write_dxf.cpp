// AutoCAD DXF: one layer per mesh, one 3DFACE per triangle, colour by material.
#include <algorithm>

#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

namespace {
// Colour number of a material: 1 to 255, never 0 or 256.
int layerColor(std::uint32_t materialIndex) {
    // Keeps the low eight bits and adds one, so index 3 gives colour 4, index 255 gives 256, which
    // the next line turns into 1, and index 0 gives 1.
    const int c = static_cast<int>(materialIndex & 0xFF) + 1;
    return c == 256 ? 1 : c;
}

void putCorner(OutputFile& out, int corner, const Vertex& v) {
    // Group codes by corner, then axis: the first corner uses 10, 20, 30 for x, y, z and the
    // fourth uses 13, 23, 33.
    static constexpr const char* codes[4][3] = {
        {" 10\n", " 20\n", " 30\n"}, {" 11\n", " 21\n", " 31\n"}, {" 12\n", " 22\n", " 32\n"}, {" 13\n", " 23\n", " 33\n"}};
    const auto values = mapPoint(axes::dxf.points, v);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        out.put(codes[corner][axis]);
        out.fixed(values[axis]);
        out.put('\n');
    }
}
}  // namespace

bool writeDxf(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.put("  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  70\n153\n");
    for (std::uint32_t i = 0; i < meshCount(model); ++i) {
        out.put("  0\nLAYER\n  2\nMesh");
        // A layer is named Mesh plus five digits, so mesh 7 gives Mesh00007; each 3DFACE below
        // names its layer the same way.
        out.zeroPadded(i, 5);
        out.put("\n 70\n0\n 62\n");
        out.number(layerColor(model.meshes[i].materialIndex));
        out.put("\n  6\nCONTINUOUS\n");
    }
    out.put("  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (std::uint32_t j = 0; j < meshCount(model); ++j) {
        const Mesh& mesh = model.meshes[j];
        // Stops before a trailing incomplete triangle: with 7 indices, only t = 0 and t = 3 run.
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            out.put("  0\n3DFACE\n  8\nMesh");
            out.zeroPadded(j, 5);
            out.put('\n');
            // A 3DFACE takes four corners; min clamps c = 3 to 2, so the fourth corner repeats the
            // third and the face is a triangle.
            for (int c = 0; c < 4; ++c)
                putCorner(out, c, mesh.vertices[mesh.indices[cornerAt(axes::dxf, t, std::size_t(std::min(c, 2)))]]);
        }
    }
    out.put("  0\nENDSEC\n  0\nEOF\n");
    return out.close(error);
}
