// 3ds Max ASCII scene export: one material with a sub-material per mesh, and one
// geometry object per mesh with its vertex, texture-vertex, face and normal lists.
//
// Axes (axis_maps.h): z up, counter-clockwise seen from the front, v upwards.
#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

namespace {

// " %f %f ...\n"
void putFloats(OutputFile& out, std::initializer_list<double> values) {
    // Each row of floats starts with a space after its keyword or index and ends its line.
    out.put(' ');
    out.fixedRow(values);
    out.put('\n');
}

// Writes a single top-level material whose sub-materials, one per mesh, are numbered like the
// meshes, so material id j on the faces of putGeometryObject picks sub-material j. Only the
// sub-material count, the names and the optional diffuse maps vary with the model.
void putMaterialList(OutputFile& out, const Model& model) {
    out.put("*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
            "\t\t*MATERIAL_NAME \"01 - Default\"\n"
            "\t\t*MATERIAL_CLASS \"Standard\"\n"
            "\t\t*MATERIAL_AMBIENT 0.5882 0.5882 0.5882\n"
            "\t\t*MATERIAL_DIFFUSE 0.5882 0.5882 0.5882\n"
            "\t\t*MATERIAL_SPECULAR 0.9000 0.9000 0.9000\n"
            "\t\t*MATERIAL_SHINE 0.1000\n"
            "\t\t*MATERIAL_SHINESTRENGTH 0.0000\n"
            "\t\t*MATERIAL_TRANSPARENCY 0.0000\n"
            "\t\t*MATERIAL_WIRESIZE 1.0000\n"
            "\t\t*MATERIAL_SHADING Blinn\n"
            "\t\t*MATERIAL_XP_FALLOFF 0.0000\n"
            "\t\t*MATERIAL_SELFILLUM 0.0000\n"
            "\t\t*MATERIAL_FALLOFF In\n"
            "\t\t*MATERIAL_XP_TYPE Filter\n"
            "\t\t*NUMSUBMTLS ");
    out.number(meshCount(model));
    out.put('\n');
    for (std::uint32_t i = 0; i < meshCount(model); ++i) {
        out.put("\t\t*SUBMATERIAL ");
        out.number(i);
        out.put(" {\n\t\t\t*MATERIAL_NAME \"Material #");
        out.number(i);
        out.put("\"\n"
                "\t\t\t*MATERIAL_CLASS \"Standard\"\n"
                "\t\t\t*MATERIAL_AMBIENT 0.5880 0.5880 0.5880\n"
                "\t\t\t*MATERIAL_DIFFUSE 0.5880 0.5880 0.5880\n"
                "\t\t\t*MATERIAL_SPECULAR 0.9000 0.9000 0.9000\n"
                "\t\t\t*MATERIAL_SHINE 0.1000\n"
                "\t\t\t*MATERIAL_SHINESTRENGTH 0.0000\n"
                "\t\t\t*MATERIAL_TRANSPARENCY 0.0000\n"
                "\t\t\t*MATERIAL_WIRESIZE 1.0000\n"
                "\t\t\t*MATERIAL_SHADING Blinn\n"
                "\t\t\t*MATERIAL_XP_FALLOFF 0.0000\n"
                "\t\t\t*MATERIAL_SELFILLUM 0.0000\n"
                "\t\t\t*MATERIAL_FALLOFF In\n"
                "\t\t\t*MATERIAL_XP_TYPE Filter\n");
        // An untextured sub-material has no diffuse map: a map needs a bitmap file.
        if (const std::string& texture = meshTextureName(model, model.meshes[i]); !texture.empty()) {
            out.put("*MAP_DIFFUSE {\n"
                    "\t\t\t\t*MAP_NAME \"Map #");
            // Map names count from 1 while sub-materials count from 0, so sub-material 0 carries
            // "Map #1"; the widening keeps i + 1 from wrapping.
            out.number(std::int64_t{i} + 1);
            out.put("\"\n"
                    "\t\t\t\t*MAP_CLASS \"Bitmap\"\n"
                    "\t\t\t\t*MAP_SUBNO 1\n"
                    "\t\t\t\t*MAP_AMOUNT 1.0000\n"
                    "\t\t\t\t*BITMAP \"");
            out.put(texture);
            out.put("\"\n"
                    "\t\t\t\t*MAP_TYPE Screen\n"
                    "\t\t\t\t*UVW_U_OFFSET 0.0000\n"
                    "\t\t\t\t*UVW_V_OFFSET 0.0000\n"
                    "\t\t\t\t*UVW_U_TILING 1.0000\n"
                    "\t\t\t\t*UVW_V_TILING 1.0000\n"
                    "\t\t\t\t*UVW_ANGLE 0.0000\n"
                    "\t\t\t\t*UVW_BLUR 1.0000\n"
                    "\t\t\t\t*UVW_BLUR_OFFSET 0.0000\n"
                    "\t\t\t\t*UVW_NOUSE_AMT 1.0000\n"
                    "\t\t\t\t*UVW_NOISE_SIZE 1.0000\n"
                    "\t\t\t\t*UVW_NOISE_LEVEL 1\n"
                    "\t\t\t\t*UVW_NOISE_PHASE 0.0000\n"
                    "\t\t\t\t*BITMAP_FILTER Pyramidal\n"
                    "\t\t\t}\n");
        }
        out.put("\t\t}\n");
    }
    out.put("\t}\n}\n");
}

// Writes mesh j as a node named "Object" plus j padded to two digits (3 gives Object03). Its
// transform is the identity, so the positions written below are the final ones, already in the ASE
// axes.
void putGeometryObject(OutputFile& out, const Mesh& mesh, std::uint32_t j) {
    out.put("*GEOMOBJECT {\n*NODE_NAME \"Object");
    out.zeroPadded(j, 2);
    out.put("\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Object");
    out.zeroPadded(j, 2);
    out.put("\"\n"
            "\t\t*INHERIT_POS 0 0 0\n"
            "\t\t*INHERIT_ROT 0 0 0\n"
            "\t\t*INHERIT_SCL 0 0 0\n"
            "\t\t*TM_ROW0 1.0000 0.0000 0.0000\n"
            "\t\t*TM_ROW1 0.0000 1.0000 0.0000\n"
            "\t\t*TM_ROW2 0.0000 0.0000 1.0000\n"
            "\t\t*TM_ROW3 0.0000 0.0000 0.0000\n"
            "\t\t*TM_POS 0.0000 0.0000 0.0000\n"
            "\t\t*TM_ROTAXIS 0.0000 0.0000 0.0000\n"
            "\t\t*TM_ROTANGLE 0.0000\n"
            "\t\t*TM_SCALE 1.0000 1.0000 1.0000\n"
            "\t\t*TM_SCALEAXIS 0.0000 0.0000 0.0000\n"
            "\t\t*TM_SCALEAXISANG 0.0000\n"
            "\t}\n"
            "\t*MESH {\n"
            "\t\t*TIMEVALUE 0\n"
            "\t\t*MESH_NUMVERTEX ");
    // Trailing indices that do not make a whole triangle are left out: 7 indices give 2 faces.
    const std::size_t faces = mesh.indices.size() / 3;
    out.number(vertexCount(mesh));
    out.put("\n\t\t*MESH_NUMFACES ");
    out.number(static_cast<std::int64_t>(faces));
    out.put("\n\t\t*MESH_VERTEX_LIST {\n");
    for (std::uint32_t k = 0; k < vertexCount(mesh); ++k) {
        // Positions go through the same ASE point map as the normals below.
        const auto p = mapPoint(axes::ase.points, mesh.vertices[k]);
        out.put("\t\t\t*MESH_VERTEX ");
        out.number(k);
        putFloats(out, {p[0], p[1], p[2]});
    }
    out.put("\t\t}\n\t\t*MESH_NUMTVERTEX ");
    out.number(indexCount(mesh));
    out.put("\n\t\t*MESH_TVERTLIST {\n");
    // There is one texture vertex per stored index rather than per vertex, so each triangle corner
    // has its own entry. Its u and v come from the vertex that the index names, with v remapped by
    // the ASE axis map.
    for (std::uint32_t p = 0; p < indexCount(mesh); ++p) {
        const Vertex& v = mesh.vertices[mesh.indices[p]];
        out.put("\t\t\t*MESH_TVERT ");
        out.number(p);
        putFloats(out, {v.u, mapV(axes::ase, v.v), 0.0});
    }
    out.put("\t\t}\n\t\t*MESH_FACE_LIST {\n");
    // The stored position of the c-th corner written of triangle f.
    const auto corner = [](std::size_t f, std::size_t c) { return cornerAt(axes::ase, 3 * f, c); };
    for (std::size_t f = 0; f < faces; ++f) {
        out.put("\t\t\t*MESH_FACE ");
        out.number(static_cast<std::int64_t>(f));
        out.put(": A: ");
        // A, B and C are vertex numbers read through cornerAt, so the winding follows the ASE
        // axes.
        out.number(mesh.indices[corner(f, 0)]);
        out.put(" B: ");
        out.number(mesh.indices[corner(f, 1)]);
        out.put(" C: ");
        out.number(mesh.indices[corner(f, 2)]);
        // Every edge is marked visible and every face sits in smoothing group 1; the material id
        // is the mesh number.
        out.put(" AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID ");
        out.number(j);
        out.put('\n');
    }
    out.put("\t\t}\n\t\t*MESH_NUMTVFACES ");
    out.number(static_cast<std::int64_t>(faces));
    out.put("\n*MESH_TFACELIST {\n");
    for (std::size_t f = 0; f < faces; ++f) {
        out.put("\t\t\t*MESH_TFACE ");
        out.number(static_cast<std::int64_t>(f));
        for (std::size_t c = 0; c < 3; ++c) {
            out.put(' ');
            // A texture face lists stored index positions, which are the texture vertex numbers
            // written above, in the same corner order as the face.
            out.number(static_cast<std::int64_t>(corner(f, c)));
        }
        out.put('\n');
    }
    out.put("\t\t}\n\t\t*MESH_NUMCVERTEX 0\n\t\t*MESH_NORMALS {\n");
    for (std::size_t f = 0; f < faces; ++f) {
        // The face normal is the normal of the triangle's first stored vertex, not one computed
        // from its corners.
        const auto first = mapPoint(axes::ase.points, mesh.normals[mesh.indices[3 * f]]);
        out.put("\t\t\t*MESH_FACENORMAL ");
        out.number(static_cast<std::int64_t>(f));
        putFloats(out, {first[0], first[1], first[2]});
        for (std::size_t c = 0; c < 3; ++c) {
            const Index i = mesh.indices[corner(f, c)];
            const auto n = mapPoint(axes::ase.points, mesh.normals[i]);
            out.put("\t\t\t\t*MESH_VERTEXNORMAL ");
            // Each vertex normal is labelled with its vertex number and taken from that vertex, so
            // a vertex shared by several faces repeats the same normal.
            out.number(i);
            putFloats(out, {n[0], n[1], n[2]});
        }
    }
    out.put("\t\t}\n"
            "\t}\n"
            "\t*PROP_MOTIONBLUR 0\n"
            "\t*PROP_CASTSHADOW 1\n"
            "\t*PROP_RECVSHADOW 1\n"
            "\t*WIREFRAME_COLOR 0.5000 0.5000 0.5000\n"
            "}\n");
}

}  // namespace

bool writeAse(const std::string& path, const Model& model, WriteContext& context) {
    // A model that acceptModel refuses makes this return false before any file is opened.
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    OutputFile out;
    if (!out.open(path, error)) return false;
    // A fixed scene header; none of its values come from the model.
    out.put("*3DSMAX_ASCIIEXPORT200\n"
            "*COMMENT \"AsciiExport Version 2,00\"\n"
            "*SCENE {\n"
            "\t*SCENE_FILENAME \"model.ogf\"\n"
            "\t*SCENE_FIRSTFRAME 0\n"
            "\t*SCENE_LASTFRAME 100\n"
            "\t*SCENE_FRAMESPEED 30\n"
            "\t*SCENE_TICKSPERFRAME 160\n"
            "\t*SCENE_BACKGROUND_STATIC 0.0000 0.0000 0.0000\n"
            "\t*SCENE_AMBIENT_STATIC 0.0000 0.0000 0.0000\n"
            "}\n");
    putMaterialList(out, model);
    // Meshes are written in model order, so geometry object j uses sub-material j of the list
    // above.
    for (std::uint32_t j = 0; j < meshCount(model); ++j) putGeometryObject(out, model.meshes[j], j);
    // The result comes from closing the file, with error set when the close fails.
    return out.close(error);
}
