/*
 * Checks the COLLADA writer and the escapeXml helper it relies on. written() writes a model
 * through callWriter into the scratch directory and returns the file's text. documentHead,
 * materialAndEffect and documentTail rebuild the document's fixed parts, so the first two tests
 * compare whole files. Later tests search for single lines, check escaping against a table, and,
 * when xmllint is installed, have it parse a document whose names carry markup, control bytes and
 * non-UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"
#include "xml_text.h"

namespace {

// Ends by opening library_images. One image per material follows, named file0, file1 and so on.
const char* const documentHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    "<asset>\n<contributor>\n<author>plexar</author>\n<authoring_tool>plexar</authoring_tool>\n</contributor>\n"
    "<unit meter=\"1.00\" name=\"meter\"/>\n<up_axis>Y_UP</up_axis>\n</asset>\n"
    "<library_images>\n";

// A single default material and effect. They are written even when the model has no materials, and
// every triangles element names "__default_", whatever the mesh's material number.
const char* const materialAndEffect =
    "</library_images>\n"
    "<library_materials>\n<material id=\"__default_ID\" name=\"__default_\">\n"
    "<instance_effect url=\"#__default_-effect\"/>\n"
    "</material>\n</library_materials>\n"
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
    "<library_geometries>\n";

// Closes the "Model" node that opens the visual scene, then the scene library, and instances
// "#defScene".
const char* const documentTail =
    "</node>\n</visual_scene>\n</library_visual_scenes>\n"
    "<scene>\n<instance_visual_scene url=\"#defScene\"/>\n</scene>\n"
    "</COLLADA>\n";

std::string written(const Model& model, const std::string& name = "out.dae") {
    const std::string path = scratchDir() + "/" + name;
    std::string error;
    EXPECT_TRUE(callWriter(writeDae, path, model, error)) << error;
    return readText(path);
}

// One mesh of three vertices and two materials, the second with markup in its name.
// Positions and normals go out as (x, -y, -z), texture coordinates as (u, 1 - v), the
// triangle (0, 1, 2) as (0, 2, 1).
TEST(DaeWriter, WritesTheWholeDocument) {
    // Worked values: (1, 2, 3) becomes 1 -2 -3. 0 becomes -0, printed as "-0.000000". uv (0.25,
    // 0.75) becomes 0.25 0.25. Each corner of the written triangle (0, 2, 1) repeats its index
    // three times in <p>, once for each of the offsets 0, 1 and 2.
    const Mesh mesh = makeMesh({{1, 2, 3, 0.25f, 0.75f}, {-1, 0.5f, 0, 1, 0}, {0, -2, 1.5f, 0.5f, 1}}, {0, 1, 2}, 1,
                               {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    const Model model = makeModel({mesh}, {makeMaterial("tex\\a"), makeMaterial("b&w <old>")});
    const std::string expected =
        std::string(documentHead) +
        "<image id=\"file0-image\" name=\"file0\">\n<init_from>tex\\a</init_from>\n</image>\n"
        "<image id=\"file1-image\" name=\"file1\">\n<init_from>b&amp;w &lt;old&gt;</init_from>\n</image>\n" +
        materialAndEffect +
        "<geometry id=\"mesh0-geometry\" name=\"mesh0-geometry\">\n<mesh>\n"
        "<source id=\"mesh0-positions\" name=\"position\">\n"
        "<float_array id=\"mesh0-positions-array\" count=\"9\">"
        "1.000000 -2.000000 -3.000000 -1.000000 -0.500000 -0.000000 0.000000 2.000000 -1.500000 </float_array>\n"
        "<technique_common>\n<accessor source=\"#mesh0-positions-array\" count=\"3\" stride=\"3\">\n"
        "<param name=\"X\" type=\"float\"/>\n<param name=\"Y\" type=\"float\"/>\n<param name=\"Z\" type=\"float\"/>\n"
        "</accessor>\n</technique_common>\n</source>\n"
        "<source id=\"mesh0-normals\" name=\"normal\">\n"
        "<float_array id=\"mesh0-normals-array\" count=\"9\">"
        "0.000000 -1.000000 -0.000000 0.000000 -0.000000 -1.000000 1.000000 -0.000000 -0.000000 </float_array>\n"
        "<technique_common>\n<accessor source=\"#mesh0-normals-array\" count=\"3\" stride=\"3\">\n"
        "<param name=\"X\" type=\"float\"/>\n<param name=\"Y\" type=\"float\"/>\n<param name=\"Z\" type=\"float\"/>\n"
        "</accessor>\n</technique_common>\n</source>\n"
        "<source id=\"mesh0-uv\" name=\"uv\">\n"
        "<float_array id=\"mesh0-uv-array\" count=\"6\">"
        "0.250000 0.250000 1.000000 1.000000 0.500000 0.000000 </float_array>\n"
        "<technique_common>\n<accessor source=\"#mesh0-uv-array\" count=\"3\" stride=\"2\">\n"
        "<param name=\"S\" type=\"float\"/>\n<param name=\"T\" type=\"float\"/>\n"
        "</accessor>\n</technique_common>\n</source>\n"
        "<vertices id=\"mesh0-vertices\">\n<input semantic=\"POSITION\" source=\"#mesh0-positions\"/>\n</vertices>\n"
        "<triangles material=\"__default_\" count=\"1\">\n"
        "<input semantic=\"VERTEX\" source=\"#mesh0-vertices\" offset=\"0\"/>\n"
        "<input semantic=\"NORMAL\" source=\"#mesh0-normals\" offset=\"1\"/>\n"
        "<input semantic=\"TEXCOORD\" source=\"#mesh0-uv\" offset=\"2\" set=\"0\"/>\n"
        "<p>0 0 0 2 2 2 1 1 1 </p>\n"
        "</triangles>\n</mesh>\n</geometry>\n"
        "</library_geometries>\n"
        "<library_nodes>\n"
        "<node id=\"Group_0\" name=\"Group_0\">\n<node id=\"mesh0\" name=\"mesh0\">\n"
        "<instance_geometry url=\"#mesh0-geometry\">\n"
        "<bind_material>\n<technique_common>\n"
        "<instance_material symbol=\"__default_\" target=\"#__default_ID\">"
        "<bind_vertex_input semantic=\"UVSET0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>\n"
        "</instance_material>\n</technique_common>\n"
        "</bind_material>\n</instance_geometry>\n</node>\n</node>\n"
        "</library_nodes>\n"
        "<library_visual_scenes>\n"
        "<visual_scene id=\"defScene\" name=\"defScene\">\n<node id=\"Model\" name=\"Model\">\n"
        "<node id=\"Group_0\" name=\"Group_0\">\n<node id=\"mesh0\" name=\"mesh0\">\n"
        "<instance_geometry url=\"#mesh0-geometry\">\n"
        "<bind_material>\n<technique_common>\n"
        "<instance_material symbol=\"__default_\" target=\"#__default_ID\"/></technique_common>\n"
        "</bind_material>\n</instance_geometry>\n</node>\n</node>\n" +
        documentTail;
    // The material's texture name is escaped in its <init_from>. The instance in library_nodes
    // binds UVSET0, while the one in the visual scene is an empty element.
    EXPECT_EQ(written(model), expected);
}

TEST(DaeWriter, EmptyModelKeepsTheDefaultMaterial) {
    // No materials means library_images stays empty. The default material, the effect and the
    // "Model" node are still written.
    EXPECT_EQ(written(makeModel({}, {})),
              std::string(documentHead) + materialAndEffect +
                  "</library_geometries>\n<library_nodes>\n</library_nodes>\n<library_visual_scenes>\n"
                  "<visual_scene id=\"defScene\" name=\"defScene\">\n<node id=\"Model\" name=\"Model\">\n" +
                  documentTail);
}

// A mesh without whole triangles keeps its sources; a partial triangle is left out.
TEST(DaeWriter, WritesWholeTrianglesOnly) {
    // The first mesh has two indices, so no whole triangle. The second has four: (3, 2, 1) is kept
    // and written 3 1 2, and the leftover 0 is dropped.
    const Model model = makeModel({makeMesh(rampVertices(4), {0, 1}), makeMesh(rampVertices(4), {3, 2, 1, 0})},
                                  {makeMaterial("t")});
    const std::string text = written(model);
    // Sources follow the vertex count, not the triangles: 4 vertices give 12 position floats, 12
    // normal floats and 8 uv floats.
    EXPECT_NE(text.find("<float_array id=\"mesh0-positions-array\" count=\"12\">"), std::string::npos);
    EXPECT_NE(text.find("<float_array id=\"mesh0-normals-array\" count=\"12\">"), std::string::npos);
    EXPECT_NE(text.find("<float_array id=\"mesh0-uv-array\" count=\"8\">"), std::string::npos);
    EXPECT_NE(text.find("<accessor source=\"#mesh0-uv-array\" count=\"4\" stride=\"2\">"), std::string::npos);
    EXPECT_NE(text.find("<triangles material=\"__default_\" count=\"0\">"), std::string::npos);
    EXPECT_NE(text.find("<p></p>"), std::string::npos);
    EXPECT_NE(text.find("<triangles material=\"__default_\" count=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<p>3 3 3 1 1 1 2 2 2 </p>"), std::string::npos);
}

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotCarry) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain\\name_01", "plain\\name_01"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"tab\there", "tab\there"},
        {std::string("nul\0x\x01\x1F", 7), "nul\uFFFDx\uFFFD\uFFFD"},
        {"\xD0\xB4\xD0\xBE\xD0\xBC", "\xD0\xB4\xD0\xBE\xD0\xBC"},  // UTF-8 Cyrillic
        {"\xE2\x82\xAC \xF0\x9F\x99\x82", "\xE2\x82\xAC \xF0\x9F\x99\x82"},
        {"\xE4\xEE\xEC", "\uFFFD\uFFFD\uFFFD"},  // windows-1251, not UTF-8
        {"cut\xD0", "cut\uFFFD"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xEF\xBF\xBE", "\uFFFD\uFFFD\uFFFD"},  // U+FFFE is no XML character
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    };
    // out is reused for every case. Each expectation holds only its own text, so escapeXml must
    // replace out rather than append to it.
    std::string out;
    for (const auto& c : cases) {
        escapeXml(c.in, out);
        // Tab passes through. Other control bytes, and every byte of a sequence that is not a
        // valid XML character in UTF-8, become one U+FFFD each. The four-byte value above U+10FFFF
        // therefore gives four.
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// Whatever a texture name holds, the document stays well-formed XML.
TEST(DaeWriter, DocumentIsWellFormedWhateverTheNames) {
    // Skipped when xmllint cannot be run, since only it judges whether the file is well-formed.
    if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    // Covers an ampersand, a tag, a CDATA terminator, both quotes, an embedded NUL with a control
    // byte, bytes that are not UTF-8, and valid UTF-8.
    const std::string names[] = {"wood&stone", "<b>", "a]]>b", "q\"'", std::string("c\0\x02", 3), "\xE4\xEE\xEC",
                                 "\xD0\xB4\xD0\xBE\xD0\xBC"};
    std::vector<Material> materials;
    for (const std::string& n : names) materials.push_back(makeMaterial(n));
    // The second mesh has vertices but no triangles, so it adds sources with an empty <p> to what
    // is checked.
    const Model model = makeModel({makeMesh(rampVertices(3), {0, 1, 2}), makeMesh(rampVertices(2), {})}, materials);
    const std::string dir = scratchDir();
    std::string error;
    ASSERT_TRUE(callWriter(writeDae, dir + "/names.dae", model, error)) << error;
    // With --noout, xmllint only parses and exits 0 when the document is well-formed.
    EXPECT_EQ(std::system(("xmllint --noout '" + dir + "/names.dae'").c_str()), 0);
}

}  // namespace
