// COLLADA 1.4.1: one geometry per mesh, one shared default material, an image per
// model material, and a visual scene that places every geometry once. Streamed from
// fixed templates in one pass.
//
// Axes (axis_maps.h): the document says y is up; counter-clockwise seen from the front,
// v upwards.
#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"
#include "xml_text.h"

namespace {

// Closes a float array and adds its accessor. Here count is the number of elements, one per
// vertex, and stride is the floats per element. The float_array count written by
// putFloatArrayStart is their product: 4 vertices give 12 floats of positions.
void putFloatArrayEnd(OutputFile& out, const char* source, std::uint32_t j, std::uint32_t count, const char* stride,
                      const char* params) {
    out.put("</float_array>\n<technique_common>\n<accessor source=\"#mesh");
    out.number(j);
    out.put(source);
    out.put("-array\" count=\"");
    out.number(count);
    out.put("\" stride=\"");
    out.put(stride);
    out.put("\">\n");
    out.put(params);
    out.put("</accessor>\n</technique_common>\n</source>\n");
}

// Opens source "mesh<j><source>" and its float array "mesh<j><source>-array". The values are
// written between this call and putFloatArrayEnd, so no array is buffered.
void putFloatArrayStart(OutputFile& out, const char* source, const char* name, std::uint32_t j, std::uint64_t count) {
    out.put("<source id=\"mesh");
    out.number(j);
    out.put(source);
    out.put("\" name=\"");
    out.put(name);
    out.put("\">\n<float_array id=\"mesh");
    out.number(j);
    out.put(source);
    out.put("-array\" count=\"");
    out.number(static_cast<std::int64_t>(count));
    out.put("\">");
}

// Every value is followed by a space, the last one included.
void putValues(OutputFile& out, std::initializer_list<double> values) {
    for (double value : values) {
        out.fixed(value);
        out.put(' ');
    }
}

constexpr const char* xyzParams =
    "<param name=\"X\" type=\"float\"/>\n<param name=\"Y\" type=\"float\"/>\n<param name=\"Z\" type=\"float\"/>\n";

// Writes positions, normals and texture coordinates as three arrays, one entry per stored vertex,
// in the COLLADA axes. The normals accessor announces the vertex count, so normals is expected to
// hold one entry per vertex.
void putGeometry(OutputFile& out, const Mesh& mesh, std::uint32_t j) {
    const std::uint32_t v = vertexCount(mesh);
    out.put("<geometry id=\"mesh");
    out.number(j);
    out.put("-geometry\" name=\"mesh");
    out.number(j);
    out.put("-geometry\">\n<mesh>\n");

    putFloatArrayStart(out, "-positions", "position", j, 3ull * v);
    for (const Vertex& p : mesh.vertices) {
        const auto q = mapPoint(axes::dae.points, p);
        putValues(out, {q[0], q[1], q[2]});
    }
    putFloatArrayEnd(out, "-positions", j, v, "3", xyzParams);

    putFloatArrayStart(out, "-normals", "normal", j, 3ull * v);
    for (const Normal& n : mesh.normals) {
        const auto q = mapPoint(axes::dae.points, n);
        putValues(out, {q[0], q[1], q[2]});
    }
    putFloatArrayEnd(out, "-normals", j, v, "3", xyzParams);

    putFloatArrayStart(out, "-uv", "uv", j, 2ull * v);
    // Only v is remapped by the axis map; u is written as stored.
    for (const Vertex& p : mesh.vertices) putValues(out, {p.u, mapV(axes::dae, p.v)});
    putFloatArrayEnd(out, "-uv", j, v, "2",
                     "<param name=\"S\" type=\"float\"/>\n<param name=\"T\" type=\"float\"/>\n");

    out.put("<vertices id=\"mesh");
    out.number(j);
    out.put("-vertices\">\n<input semantic=\"POSITION\" source=\"#mesh");
    out.number(j);
    // Every triangle uses the one material symbol that putNode binds to __default_ID.
    out.put("-positions\"/>\n</vertices>\n<triangles material=\"__default_\" count=\"");
    out.number(static_cast<std::int64_t>(mesh.indices.size() / 3));
    out.put("\">\n<input semantic=\"VERTEX\" source=\"#mesh");
    out.number(j);
    out.put("-vertices\" offset=\"0\"/>\n<input semantic=\"NORMAL\" source=\"#mesh");
    out.number(j);
    out.put("-normals\" offset=\"1\"/>\n<input semantic=\"TEXCOORD\" source=\"#mesh");
    out.number(j);
    out.put("-uv\" offset=\"2\" set=\"0\"/>\n<p>");
    // Whole triangles only, so that the list holds what the count announces.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Positions, normals and texture coordinates share one index per vertex, so each
            // corner writes its index once per input offset: corners 0, 1, 2 become "0 0 0 1 1 1 2
            // 2 2 ".
            for (int k = 0; k < 3; ++k) {
                // cornerAt picks the stored corner for written corner c, so the winding follows
                // the COLLADA axes.
                out.number(mesh.indices[cornerAt(axes::dae, t, c)]);
                out.put(' ');
            }
        }
    }
    out.put("</p>\n</triangles>\n</mesh>\n</geometry>\n");
}

// The node pair of mesh j and its geometry instance; the library binds the texture
// coordinates, the scene only names the material.
void putNode(OutputFile& out, std::uint32_t j, bool inLibrary) {
    // An outer Group_j node wraps a mesh j node that instances "mesh<j>-geometry", the id
    // putGeometry gave that mesh.
    out.put("<node id=\"Group_");
    out.number(j);
    out.put("\" name=\"Group_");
    out.number(j);
    out.put("\">\n<node id=\"mesh");
    out.number(j);
    out.put("\" name=\"mesh");
    out.number(j);
    out.put("\">\n<instance_geometry url=\"#mesh");
    out.number(j);
    out.put("-geometry\">\n<bind_material>\n<technique_common>\n");
    if (inLibrary)
        out.put("<instance_material symbol=\"__default_\" target=\"#__default_ID\">"
                "<bind_vertex_input semantic=\"UVSET0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>\n"
                "</instance_material>\n");
    else
        out.put("<instance_material symbol=\"__default_\" target=\"#__default_ID\"/>");
    out.put("</technique_common>\n</bind_material>\n</instance_geometry>\n</node>\n</node>\n");
}

}  // namespace

bool writeDae(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    OutputFile out;
    if (!out.open(path, error)) return false;
    // The header fixes y as up and one unit as one meter; positions are only remapped by the axis
    // map, never scaled.
    out.put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
            "<asset>\n<contributor>\n<author>plexar</author>\n<authoring_tool>plexar</authoring_tool>\n"
            "</contributor>\n<unit meter=\"1.00\" name=\"meter\"/>\n<up_axis>Y_UP</up_axis>\n</asset>\n"
            "<library_images>\n");
    std::string escaped;
    // Images are numbered by material index, so a model whose material 1 has no texture writes
    // file0 and file2 but no file1.
    for (std::uint32_t i = 0; i < materialCount(model); ++i) {
        if (model.materials[i].textureName.empty()) continue;  // no image to name
        out.put("<image id=\"file");
        out.number(i);
        out.put("-image\" name=\"file");
        out.number(i);
        out.put("\">\n<init_from>");
        // Texture names are XML-escaped into one reused buffer before they go into init_from.
        escapeXml(model.materials[i].textureName, escaped);
        out.put(escaped);
        out.put("</init_from>\n</image>\n");
    }
    out.put("</library_images>\n"
            "<library_materials>\n<material id=\"__default_ID\" name=\"__default_\">\n"
            "<instance_effect url=\"#__default_-effect\"/>\n</material>\n</library_materials>\n"
            "<library_effects>\n<effect id=\"__default_-effect\" name=\"__default_-effect\">\n"
            "<profile_COMMON>\n<technique sid=\"COMMON\">\n<phong>\n"
            "<emission><color>0.000000 0.000000 0.000000 1</color></emission>\n"
            "<ambient><color>0.000000 0.000000 0.000000 1</color></ambient>\n"
            "<diffuse><color>0.700000 0.700000 0.700000 1</color></diffuse>\n"
            "<specular><color>0.330000 0.330000 0.330000 1</color></specular>\n"
            "<shininess><float>20.000000</float></shininess>\n"
            "<reflectivity><float>0.100000</float></reflectivity>\n"
            "<transparent><color>1 1 1 1</color></transparent>\n"
            "<transparency><float>0.000000</float></transparency>\n"
            "</phong>\n</technique>\n</profile_COMMON>\n</effect>\n</library_effects>\n"
            "<library_geometries>\n");
    // Each mesh appears three times, all keyed by the same j: its geometry here, a node in
    // library_nodes, and a node under the Model node of the visual scene.
    for (std::uint32_t j = 0; j < meshCount(model); ++j) putGeometry(out, model.meshes[j], j);
    out.put("</library_geometries>\n<library_nodes>\n");
    for (std::uint32_t j = 0; j < meshCount(model); ++j) putNode(out, j, true);
    out.put("</library_nodes>\n<library_visual_scenes>\n"
            "<visual_scene id=\"defScene\" name=\"defScene\">\n<node id=\"Model\" name=\"Model\">\n");
    for (std::uint32_t j = 0; j < meshCount(model); ++j) putNode(out, j, false);
    out.put("</node>\n</visual_scene>\n</library_visual_scenes>\n"
            "<scene>\n<instance_visual_scene url=\"#defScene\"/>\n</scene>\n</COLLADA>\n");
    // The result comes from closing the file, with error set when the close fails.
    return out.close(error);
}
