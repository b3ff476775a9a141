/*
 * Checks the model writers by writing a hand-built model to a temporary file and comparing what
 * lands there. It covers the exact OBJ, SMD, STL and DXF text, the bare frame each writer emits
 * for an empty model, the OBJ library line, the DXF colour rule, the error text when a file cannot
 * be written, and how untextured materials are handled. writeToText is the common path: it runs a
 * writer through callWriter, expects success with an empty error, and returns the file's text for
 * comparison. Each test writes into its own TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model.h"
#include "temp_dir.h"
#include "call_writer.h"
#include "writers.h"

namespace {

// Two meshes: the first has vertices but no whole triangle (two indices), the second
// has seven indices (two triangles and a remainder), a v of 0.25 and zero coordinates
// whose negation prints as -0.000000.
Model smallModel() {
    Model m;
    m.type = modeltype::ogf4;
    m.materials.resize(2);
    m.materials[0].textureName = "tex\\wood";
    m.materials[0].shaderName = "default";
    m.materials[1].textureName = "tex\\metal";
    m.materials[1].shaderName = "def_vertex";

    // Mesh a uses material 1 and has only two indices, so the OBJ text expects "# faces : 0" for
    // it and no other format writes a triangle from it.
    Mesh& a = m.meshes.emplace_back();
    a.materialIndex = 1;
    a.vertices = {{1, 2, 3, 0.5f, 0.5f}, {-1, -2, -3, 0, 1}};
    a.normals = {{0, 0, 1}, {0, 1, 0}};
    a.indices = {0, 1};

    // Mesh b's seven indices give triangles (0,1,2) and (0,2,3). The trailing index 1 is a
    // remainder that no format writes.
    Mesh& b = m.meshes.emplace_back();
    b.materialIndex = 0;
    b.vertices = {{0, 0, 0, 0, 0.25f}, {1.5f, 0, 0, 1, 0.25f}, {1.5f, 2, -0.5f, 1, 1}, {0, 2, -0.5f, 0, 1}};
    b.normals = {{0, -1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}};
    b.indices = {0, 1, 2, 0, 2, 3, 1};
    return m;
}

// Uses EXPECT rather than ASSERT, so a failing writer still lets the caller compare whatever text
// the file holds.
std::string writeToText(Writer writer, const Model& model, const std::string& path) {
    std::string error;
    EXPECT_TRUE(callWriter(writer, path, model, error)) << error;
    EXPECT_TRUE(error.empty());
    return readFile(path);
}

// The expected text shows the conversions. Y and z are negated, so (1,2,3) becomes 1 -2 -3, and v
// becomes 1 - v, so 0.25 becomes 0.75. Groups are named by material and objects by mesh index.
// Face indices are 1-based across the whole file, with the second and third corners swapped: b's
// triangle 0,1,2 sits after a's two vertices and becomes 3 5 4.
TEST(Writers, ObjExactText) {
    TempDir dir;
    EXPECT_EQ(writeToText(writeObj, smallModel(), dir / "out.obj"),
              R"(# This file uses meters as units for non-parametric coordinates.
# materials : 2
newmtl material0
 Ka 0.5000 0.5000 0.5000
 Kd 1.0000 1.0000 1.0000
 illum 1
 map_Ka tex\wood
 map_Kd tex\wood

newmtl material1
 Ka 0.5000 0.5000 0.5000
 Kd 1.0000 1.0000 1.0000
 illum 1
 map_Ka tex\metal
 map_Kd tex\metal

mtllib out.obj
# meshes : 2
g Group00001
usemtl material1
o Mesh00000
# vertices : 2
v 1.000000 -2.000000 -3.000000
v -1.000000 2.000000 3.000000
vn 0.000000 -0.000000 -1.000000
vn 0.000000 -1.000000 -0.000000
vt 0.500000 0.500000
vt 0.000000 0.000000
# faces : 0
# indices : 2
g Group00000
usemtl material0
o Mesh00001
# vertices : 4
v 0.000000 -0.000000 -0.000000
v 1.500000 -0.000000 -0.000000
v 1.500000 -2.000000 0.500000
v 0.000000 -2.000000 0.500000
vn 0.000000 1.000000 -0.000000
vn 0.000000 1.000000 -0.000000
vn 1.000000 -0.000000 -0.000000
vn 0.000000 -0.000000 1.000000
vt 0.000000 0.750000
vt 1.000000 0.750000
vt 1.000000 0.000000
vt 0.000000 0.000000
# faces : 2
# indices : 7
f 3/3/3 5/5/5 4/4/4
f 3/3/3 6/6/6 5/5/5
)");
}

// Only mesh b's triangles appear, each under its texture name. Their corners are written in
// reverse order, vertex 2 first, and positions as (x, z, -y): vertex 2 at (1.5, 2, -0.5) becomes
// 1.5 -0.5 -2.
TEST(Writers, SmdExactText) {
    TempDir dir;
    EXPECT_EQ(writeToText(writeSmd, smallModel(), dir / "out.smd"),
              R"(version 1
nodes
0 "root" -1
end
skeleton
time 0
0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000
end
triangles
tex\wood
0 1.500000 -0.500000 -2.000000 1.000000 0.000000 -0.000000 1.000000 0.000000
0 1.500000 0.000000 -0.000000 0.000000 0.000000 1.000000 1.000000 0.750000
0 0.000000 0.000000 -0.000000 0.000000 0.000000 1.000000 0.000000 0.750000
tex\wood
0 0.000000 -0.500000 -2.000000 0.000000 -1.000000 -0.000000 0.000000 0.000000
0 1.500000 -0.500000 -2.000000 1.000000 0.000000 -0.000000 1.000000 0.000000
0 0.000000 0.000000 -0.000000 0.000000 0.000000 1.000000 0.000000 0.750000
end
)");
}

// One solid with a facet for each triangle of mesh b. Corners come in the order 0, 2, 1, with the
// same (x, z, -y) positions as the SMD.
TEST(Writers, StlExactText) {
    TempDir dir;
    EXPECT_EQ(writeToText(writeStl, smallModel(), dir / "out.stl"),
              R"(solid Object0000
 facet normal 0.000000 0.000000 1.000000
  outer loop
   vertex 0.000000 0.000000 -0.000000
   vertex 1.500000 -0.500000 -2.000000
   vertex 1.500000 0.000000 -0.000000
  endloop
 endfacet
 facet normal 0.000000 0.000000 1.000000
  outer loop
   vertex 0.000000 0.000000 -0.000000
   vertex 0.000000 -0.500000 -2.000000
   vertex 1.500000 -0.500000 -2.000000
  endloop
 endfacet
endsolid Object0000
)");
}

// One layer per mesh, whose 62 colour is the material plus one: mesh 0 on material 1 gets 2. Then
// each triangle becomes a 3DFACE on its mesh's layer, with corners 2, 1, 0 and the third repeated
// as the fourth.
TEST(Writers, DxfExactText) {
    TempDir dir;
    EXPECT_EQ(writeToText(writeDxf, smallModel(), dir / "out.dxf"),
              "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  70\n153\n"
              "  0\nLAYER\n  2\nMesh00000\n 70\n0\n 62\n2\n  6\nCONTINUOUS\n"
              "  0\nLAYER\n  2\nMesh00001\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
              "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
              "  0\n3DFACE\n  8\nMesh00001\n"
              " 10\n1.500000\n 20\n-0.500000\n 30\n-2.000000\n"
              " 11\n1.500000\n 21\n0.000000\n 31\n-0.000000\n"
              " 12\n0.000000\n 22\n0.000000\n 32\n-0.000000\n"
              " 13\n0.000000\n 23\n0.000000\n 33\n-0.000000\n"
              "  0\n3DFACE\n  8\nMesh00001\n"
              " 10\n0.000000\n 20\n-0.500000\n 30\n-2.000000\n"
              " 11\n1.500000\n 21\n-0.500000\n 31\n-2.000000\n"
              " 12\n0.000000\n 22\n0.000000\n 32\n-0.000000\n"
              " 13\n0.000000\n 23\n0.000000\n 33\n-0.000000\n"
              "  0\nENDSEC\n  0\nEOF\n");
}

// A default Model still gets each format's frame: headers and end markers with no meshes,
// materials or faces.
TEST(Writers, EmptyModel) {
    struct Case {
        Writer writer;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {writeObj, "e.obj",
         "# This file uses meters as units for non-parametric coordinates.\n# materials : 0\nmtllib e.obj\n"
         "# meshes : 0\n"},
        {writeSmd, "e.smd",
         "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n"
         "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\nend\ntriangles\nend\n"},
        {writeStl, "e.stl", "solid Object0000\nendsolid Object0000\n"},
        {writeDxf, "e.dxf",
         "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  70\n153\n"
         "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n"},
    };
    TempDir dir;
    // The file name is streamed after a mismatch so the failing writer can be told apart.
    for (const Case& c : cases) EXPECT_EQ(writeToText(c.writer, Model{}, dir / c.name), c.text) << c.name;
}

// The library line names the file itself: the part after the last '/' or '\'.
TEST(Writers, ObjMaterialLibraryNamesTheFileItself) {
    struct Case {
        const char* path;  // relative to the scratch directory
        const char* line;
    };
    const Case cases[] = {
        {"plain.obj", "mtllib plain.obj\n"},
        {"sub/slash.obj", "mtllib slash.obj\n"},
        {"back\\slash.obj", "mtllib slash.obj\n"},      // a file whose name holds a backslash
        {"sub/mixed\\both.obj", "mtllib both.obj\n"},  // both separators
    };
    TempDir dir;
    // Only sub is created. On POSIX, "back\\slash.obj" is a single file in the scratch directory,
    // yet its mtllib line still drops everything up to the backslash.
    std::filesystem::create_directories(dir.path() / "sub");
    for (const Case& c : cases) {
        const std::string text = writeToText(writeObj, Model{}, dir / c.path);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.path << "\n" << text;
    }
}

// DXF colour numbers run from 1 to 255: the low eight bits of the material plus one,
// with 256 folded back to 1.
TEST(Writers, DxfLayerColourWraps) {
    // Each pair is a material and the colour the rule gives. 255 has low byte 255, and plus one
    // gives 256, folded to 1. 257 has low byte 1, giving 2. 0xFFFFFFFF has low byte 255, so it
    // also gives 1.
    const std::pair<std::uint32_t, const char*> cases[] = {{0, "1"},   {1, "2"},   {254, "255"},
                                                           {255, "1"}, {256, "1"}, {257, "2"},
                                                           {511, "1"}, {0xFFFFFFFF, "1"}};
    Model m;
    // Meshes with no vertices suffice, since only the layer table is inspected. Their order fixes
    // the order of the 62 codes in the text.
    for (const auto& [material, colour] : cases) m.meshes.emplace_back().materialIndex = material;
    TempDir dir;
    const std::string text = writeToText(writeDxf, m, dir / "c.dxf");
    std::size_t at = 0;
    for (const auto& [material, colour] : cases) {
        // Walks the 62 group codes in order. Skipping the four characters of " 62\n" lands on the
        // colour value, which is read up to its newline.
        at = text.find(" 62\n", at);
        ASSERT_NE(at, std::string::npos);
        at += 4;
        EXPECT_EQ(text.substr(at, text.find('\n', at) - at), colour) << "material " << material;
    }
}

TEST(Writers, FailureNamesTheFileAndTheReason) {
    struct Case {
        std::string path;
        const char* reason;
    };
    TempDir dir;
    // Three ways to fail: a path that is a directory, a path under a missing directory, and
    // /dev/full, which opens but refuses writes, so that error appears only when data is written
    // or flushed.
    const Case cases[] = {
        {dir.path().string(), "Is a directory"},
        {"/nonexistent-lumeno/x.obj", "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (Writer writer : {writeObj, writeSmd, writeStl, writeDxf}) {
        for (const Case& c : cases) {
            std::string error;
            EXPECT_FALSE(callWriter(writer, c.path, smallModel(), error)) << c.path;
            // The error must quote the path in single quotes and also contain the system's
            // description of the failure.
            EXPECT_NE(error.find("'" + c.path + "'"), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// A material without a texture name gets no empty texture statement: the formats that
// can leave it out do, SMD (whose triangles must name a material) names it "untextured".
TEST(Writers, UntexturedMaterialsWriteNoEmptyName) {
    Model model = smallModel();
    // Clearing material 1's texture leaves material 0 as the only textured one, which is why each
    // "once" string must appear exactly one time.
    model.materials[1].textureName.clear();
    model.meshes[0].indices = {0, 1, 0};  // a triangle on the untextured material
    const struct {
        Writer writer;
        const char* extension;
        std::vector<std::string> absent;
        std::string once;  // the textured material's statement
    } cases[] = {
        {writeObj, "obj", {"map_Ka \n", "map_Kd \n"}, " map_Kd tex\\wood\n"},
        {writeAse, "ase", {"*BITMAP \"\""}, "*MAP_DIFFUSE {\n"},
        {writeSmd, "smd", {"\n\n"}, "triangles\nuntextured\n"},
        {writeDae, "dae", {"<init_from></init_from>"}, "<image "},
    };
    // For SMD, mesh a comes first, so the first triangle block is named untextured, and "\n\n"
    // would mean an empty material line.
    TempDir dir;
    for (const auto& c : cases) {
        const std::string text = writeToText(c.writer, model, dir / (std::string("out.") + c.extension));
        for (const std::string& absent : c.absent) EXPECT_EQ(text.find(absent), std::string::npos) << c.extension;
        const std::size_t first = text.find(c.once);
        EXPECT_NE(first, std::string::npos) << c.extension;
        // A second search from first + 1 must find nothing, so the textured statement is written
        // exactly once.
        EXPECT_EQ(text.find(c.once, first + 1), std::string::npos) << c.extension;
    }
}

}  // namespace
