/*
 * Checks the ASE writer by writing a model to a scratch file and comparing the text that comes
 * back. Each test builds a Model with makeMesh, makeMaterial and makeModel, and passes it through
 * written(), which calls the writer through callWriter and reads the file. The fixed pieces head,
 * subMaterial, nodeHead and nodeTail rebuild the constant parts of the expected document, so the
 * first test can compare the whole file byte for byte. The later tests either search for single
 * lines or parse positions, face corners and normals back out of the text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

// Scene block and the opening of the material list, up to the default material's own properties.
// The expected text then goes on with *NUMSUBMTLS, one subMaterial per mesh, and "\t}\n}\n" to
// close the material and the list.
const char* const head =
    "*3DSMAX_ASCIIEXPORT200\n"
    "*COMMENT \"AsciiExport Version 2,00\"\n"
    "*SCENE {\n"
    "\t*SCENE_FILENAME \"model.ogf\"\n"
    "\t*SCENE_FIRSTFRAME 0\n"
    "\t*SCENE_LASTFRAME 100\n"
    "\t*SCENE_FRAMESPEED 30\n"
    "\t*SCENE_TICKSPERFRAME 160\n"
    "\t*SCENE_BACKGROUND_STATIC 0.0000 0.0000 0.0000\n"
    "\t*SCENE_AMBIENT_STATIC 0.0000 0.0000 0.0000\n"
    "}\n"
    "*MATERIAL_LIST {\n"
    "*MATERIAL_COUNT 1\n"
    "\t*MATERIAL 0 {\n"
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
    "\t\t*MATERIAL_XP_TYPE Filter\n";

// Expected submaterial block for mesh i. Its name uses i, but its diffuse map is numbered i + 1,
// so submaterial 0 carries "Map #1". The bitmap name goes in as given, backslashes and all.
std::string subMaterial(int i, const std::string& bitmap) {
    const std::string n = std::to_string(i), map = std::to_string(i + 1);
    return "\t\t*SUBMATERIAL " + n + " {\n\t\t\t*MATERIAL_NAME \"Material #" + n +
           "\"\n"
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
           "\t\t\t*MATERIAL_XP_TYPE Filter\n"
           "*MAP_DIFFUSE {\n"
           "\t\t\t\t*MAP_NAME \"Map #" + map +
           "\"\n"
           "\t\t\t\t*MAP_CLASS \"Bitmap\"\n"
           "\t\t\t\t*MAP_SUBNO 1\n"
           "\t\t\t\t*MAP_AMOUNT 1.0000\n"
           "\t\t\t\t*BITMAP \"" + bitmap +
           "\"\n"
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
           "\t\t\t}\n"
           "\t\t}\n";
}

// Expected opening of a GEOMOBJECT. The name appears twice, once for the node and once inside
// NODE_TM, and the transform is always the identity. The mesh block follows, and nodeTail closes
// it.
std::string nodeHead(const std::string& name) {
    return "*GEOMOBJECT {\n*NODE_NAME \"" + name + "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"" + name +
           "\"\n"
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
           "\t}\n";
}

// Closes the mesh block with "\t}", then closes the object after its fixed property lines.
const char* const nodeTail =
    "\t}\n"
    "\t*PROP_MOTIONBLUR 0\n"
    "\t*PROP_CASTSHADOW 1\n"
    "\t*PROP_RECVSHADOW 1\n"
    "\t*WIREFRAME_COLOR 0.5000 0.5000 0.5000\n"
    "}\n";

// Writes to out.ase in the scratch directory and returns the file's text. A failed write is
// recorded as a test failure with the writer's message. The text is read anyway, so the comparison
// that follows fails as well.
std::string written(const Model& model) {
    const std::string path = scratchDir() + "/out.ase";
    std::string error;
    EXPECT_TRUE(callWriter(writeAse, path, model, error)) << error;
    return readText(path);
}

// Two meshes on one material: the first with a triangle (2, 0, 1), the second with a
// vertex and no triangles. Positions and normals go out as (x, z, -y), texture vertices
// one per face corner with v flipped, faces in the blank-separated form with their
// corners in OBJ's order (i0, i2, i1).
TEST(AseWriter, WritesTheWholeDocument) {
    // Each vertex is {x, y, z, u, v}. Then come the indices, the material number and one normal
    // per vertex. The face (2, 0, 1) is written as A:2 B:1 C:0. Its three texture vertices follow
    // index order (vertex 2, 0, 1 become tverts 0, 1, 2), so the texture face in the order (i0,
    // i2, i1) reads 0 2 1.
    Mesh first = makeMesh({{1, 2, 3, 0.25f, 0.75f}, {-1, 0.5f, 0, 1, 0}, {0, -2, 1.5f, 0.5f, 1}}, {2, 0, 1}, 0,
                          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    Mesh second = makeMesh({{4, 5, 6, 0, 0}}, {}, 0, {{0, 0, -1}});
    const Model model = makeModel({first, second}, {makeMaterial("tex\\a")});

    // Worked values: vertex 0 at (1, 2, 3) becomes 1 3 -2. Its uv (0.25, 0.75) becomes tvert 0.25
    // 0.25 because v turns into 1 - v. Vertex normals are listed in corner order A, B, C. The face
    // normal here equals the normal of corner A: vertex 2's (1, 0, 0), written 1 0 -0. A mesh
    // without faces still writes every list with its braces and zero counts.
    const std::string expected =
        std::string(head) + "\t\t*NUMSUBMTLS 2\n" + subMaterial(0, "tex\\a") + subMaterial(1, "tex\\a") + "\t}\n}\n" +
        nodeHead("Object00") +
        "\t*MESH {\n"
        "\t\t*TIMEVALUE 0\n"
        "\t\t*MESH_NUMVERTEX 3\n"
        "\t\t*MESH_NUMFACES 1\n"
        "\t\t*MESH_VERTEX_LIST {\n"
        "\t\t\t*MESH_VERTEX 0 1.000000 3.000000 -2.000000\n"
        "\t\t\t*MESH_VERTEX 1 -1.000000 0.000000 -0.500000\n"
        "\t\t\t*MESH_VERTEX 2 0.000000 1.500000 2.000000\n"
        "\t\t}\n"
        "\t\t*MESH_NUMTVERTEX 3\n"
        "\t\t*MESH_TVERTLIST {\n"
        "\t\t\t*MESH_TVERT 0 0.500000 0.000000 0.000000\n"
        "\t\t\t*MESH_TVERT 1 0.250000 0.250000 0.000000\n"
        "\t\t\t*MESH_TVERT 2 1.000000 1.000000 0.000000\n"
        "\t\t}\n"
        "\t\t*MESH_FACE_LIST {\n"
        "\t\t\t*MESH_FACE 0: A: 2 B: 1 C: 0 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n"
        "\t\t}\n"
        "\t\t*MESH_NUMTVFACES 1\n"
        "*MESH_TFACELIST {\n"
        "\t\t\t*MESH_TFACE 0 0 2 1\n"
        "\t\t}\n"
        "\t\t*MESH_NUMCVERTEX 0\n"
        "\t\t*MESH_NORMALS {\n"
        "\t\t\t*MESH_FACENORMAL 0 1.000000 0.000000 -0.000000\n"
        "\t\t\t\t*MESH_VERTEXNORMAL 2 1.000000 0.000000 -0.000000\n"
        "\t\t\t\t*MESH_VERTEXNORMAL 1 0.000000 1.000000 -0.000000\n"
        "\t\t\t\t*MESH_VERTEXNORMAL 0 0.000000 0.000000 -1.000000\n"
        "\t\t}\n" +
        nodeTail + nodeHead("Object01") +
        "\t*MESH {\n"
        "\t\t*TIMEVALUE 0\n"
        "\t\t*MESH_NUMVERTEX 1\n"
        "\t\t*MESH_NUMFACES 0\n"
        "\t\t*MESH_VERTEX_LIST {\n"
        "\t\t\t*MESH_VERTEX 0 4.000000 6.000000 -5.000000\n"
        "\t\t}\n"
        "\t\t*MESH_NUMTVERTEX 0\n"
        "\t\t*MESH_TVERTLIST {\n"
        "\t\t}\n"
        "\t\t*MESH_FACE_LIST {\n"
        "\t\t}\n"
        "\t\t*MESH_NUMTVFACES 0\n"
        "*MESH_TFACELIST {\n"
        "\t\t}\n"
        "\t\t*MESH_NUMCVERTEX 0\n"
        "\t\t*MESH_NORMALS {\n"
        "\t\t}\n" +
        nodeTail;
    // Whole-document comparison, so any change in spacing, number format or block order shows up
    // here.
    EXPECT_EQ(written(model), expected);
}

TEST(AseWriter, ModelWithoutMeshesHasOnlyTheMaterialList) {
    const Model model = makeModel({}, {makeMaterial("unused")});
    // With no meshes there is no submaterial and no GEOMOBJECT. The material list closes right
    // after head, even though the model has a material.
    EXPECT_EQ(written(model), std::string(head) + "\t\t*NUMSUBMTLS 0\n\t}\n}\n");
}

// Face numbers and texture-vertex numbers restart per object; the material id is the
// object's number; names widen past two digits.
TEST(AseWriter, NumbersFacesPerObject) {
    // 101 copies of a ten-vertex mesh, each with the two triangles (0, 1, 2) and (4, 7, 9). The
    // last copy is object 100, which checks that "Object" names go beyond two digits.
    std::vector<Mesh> meshes(101, makeMesh(rampVertices(10), {0, 1, 2, 4, 7, 9}));
    const std::string text = written(makeModel(meshes, {makeMaterial("t")}));
    EXPECT_NE(text.find("*NODE_NAME \"Object100\"\n"), std::string::npos);
    // Face 1 is (4, 7, 9), written in the order (i0, i2, i1). Its material id is 100, the object's
    // number, although the model has only one material.
    EXPECT_NE(text.find("\t\t\t*MESH_FACE 1: A: 4 B: 9 C: 7 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 100\n"),
              std::string::npos);
    // The second face owns texture vertices 3, 4 and 5, so its texture face in the order (i0, i2,
    // i1) reads 3 5 4.
    EXPECT_NE(text.find("\t\t\t*MESH_TFACE 1 3 5 4\n"), std::string::npos);
    // Texture vertex 5 belongs to the second face's third corner, vertex 9. The numbering restarts
    // in every object, so this line is found in each of them.
    EXPECT_NE(text.find("\t\t\t*MESH_TVERT 5 2.250000 2.250000 0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t*MESH_VERTEXNORMAL 9 0.000000 1.000000 -9.000000\n"), std::string::npos);
}

// The normals are turned with the positions: seen in the file's own axes, the face and
// vertex normals of a triangle lie on the side that its corners A, B, C run
// counter-clockwise around. (assimp rebuilds ASE normals itself, so only the file shows
// this.)
TEST(AseWriter, NormalsLieOnTheFrontOfTheirFace) {
    // In the model a triangle's front is the side where (p2 - p0) x (p1 - p0) points.
    const Vertex p[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 2, 3, 0, 0}};
    // Worked front: p2 - p0 = (0, 2, 3) and p1 - p0 = (1, 0, 0), whose cross product is (0, 3,
    // -2). Its length is the square root of 13, so this is the unit normal on the front side.
    const Normal front{0, 3.0f / std::sqrt(13.0f), -2.0f / std::sqrt(13.0f)};
    const std::string text = written(makeModel({makeMesh({p[0], p[1], p[2]}, {0, 1, 2}, 0, {front, front, front})},
                                               {makeMaterial("t")}));
    double position[3][3] = {};
    int corner[3] = {};
    std::vector<std::array<double, 3>> normals;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int k = 0;
        double x = 0, y = 0, z = 0;
        // The leading space in the format skips the tabs. "*MESH_VERTEX_LIST" and
        // "*MESH_VERTEXNORMAL" also start with "*MESH_VERTEX", but %d fails on their next
        // characters. The range check keeps k inside position.
        if (std::sscanf(line.c_str(), " *MESH_VERTEX %d %lf %lf %lf", &k, &x, &y, &z) == 4 && k >= 0 && k < 3) {
            position[k][0] = x, position[k][1] = y, position[k][2] = z;
        }
        // The return value is ignored. Only the face line fills corner, because on
        // "*MESH_FACE_LIST" and "*MESH_FACENORMAL" the literal "0" fails before any assignment.
        std::sscanf(line.c_str(), " *MESH_FACE 0: A: %d B: %d C: %d", &corner[0], &corner[1], &corner[2]);
        if (std::sscanf(line.c_str(), " *MESH_FACENORMAL %d %lf %lf %lf", &k, &x, &y, &z) == 4 ||
            std::sscanf(line.c_str(), " *MESH_VERTEXNORMAL %d %lf %lf %lf", &k, &x, &y, &z) == 4)
            normals.push_back({x, y, z});
    }
    const auto* a = position[corner[0]];
    const auto* b = position[corner[1]];
    const auto* c = position[corner[2]];
    // Edge vectors from corner A in the file's own axes. winding = AB x AC points to the side from
    // which A, B, C run counter-clockwise, by the right-hand rule.
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double winding[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                               ab[0] * ac[1] - ab[1] * ac[0]};
    // One face normal plus three vertex normals. A positive dot product with winding puts each of
    // them on that side.
    ASSERT_EQ(normals.size(), 4u);
    for (const auto& n : normals) EXPECT_GT(n[0] * winding[0] + n[1] * winding[1] + n[2] * winding[2], 0);
}

}  // namespace
