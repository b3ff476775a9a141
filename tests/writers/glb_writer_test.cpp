// The glTF binary writer in-process: orientation against the OBJ output, materials
// from the render flags, the layout of meshes and indices, and refusals. The same
// files go through the Khronos validator when it is installed.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "glb_reader.h"
#include "gltf_tools.h"
#include "writer_test_support.h"
#include "writers.h"

namespace {

struct Corner {
    float position[3], normal[3], uv[2];
};

// The triangles of an OBJ file as corners in file order, the texture coordinate
// turned back to a downward v.
std::vector<Corner> objCorners(const std::string& text) {
    std::vector<std::array<float, 3>> v, vn;
    std::vector<std::array<float, 2>> vt;
    std::vector<Corner> corners;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "v" || tag == "vn") {
            std::array<float, 3> p{};
            in >> p[0] >> p[1] >> p[2];
            (tag == "v" ? v : vn).push_back(p);
        } else if (tag == "vt") {
            std::array<float, 2> t{};
            in >> t[0] >> t[1];
            vt.push_back(t);
        } else if (tag == "f") {
            for (std::string corner; in >> corner;) {
                const std::size_t k = std::stoul(corner) - 1;  // the same number for v, vt and vn
                const float length = std::hypot(vn.at(k)[0], vn.at(k)[1], vn.at(k)[2]);
                corners.push_back({{v.at(k)[0], v.at(k)[1], v.at(k)[2]},
                                   {vn[k][0] / length, vn[k][1] / length, vn[k][2] / length},
                                   {vt.at(k)[0], 1 - vt.at(k)[1]}});
            }
        }
    }
    return corners;
}

std::vector<Corner> glbCorners(const Glb& glb) {
    std::vector<Corner> corners;
    for (const auto& mesh : glb.json.at("meshes")) {
        const auto& primitive = mesh.at("primitives").at(0);
        const auto& attributes = primitive.at("attributes");
        const auto positions = accessorValues<float>(glb, attributes.at("POSITION"));
        const auto normals = accessorValues<float>(glb, attributes.at("NORMAL"));
        const auto uvs = accessorValues<float>(glb, attributes.at("TEXCOORD_0"));
        for (std::uint32_t i : accessorValues<std::uint32_t>(glb, primitive.at("indices")))
            corners.push_back({{positions.at(3 * i), positions.at(3 * i + 1), positions.at(3 * i + 2)},
                               {normals.at(3 * i), normals.at(3 * i + 1), normals.at(3 * i + 2)},
                               {uvs.at(2 * i), uvs.at(2 * i + 1)}});
    }
    return corners;
}

Glb writtenGlb(const Model& model, std::span<const EmbeddedImage> images = {}, const std::string& name = "out.glb") {
    const std::string path = scratchDir() + "/" + name;
    std::string error;
    EXPECT_TRUE(writeGlb(path, model, images, error)) << error;
    return parseGlb(readBytes(path));
}

// The lopsided tetrahedron (0,0,0), (1,0,0), (0,2,0), (0,0,3) with its own texture
// coordinate at each corner and normals from its faces; and a second mesh with a
// normal that is not of unit length.
Model tetrahedron() {
    Mesh mesh = makeMesh({{0, 0, 0, 0.1f, 0.2f}, {1, 0, 0, 0.9f, 0.3f}, {0, 2, 0, 0.4f, 0.8f}, {0, 0, 3, 0.6f, 0.7f}},
                         {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
    computeFaceNormals(mesh);
    Mesh scaledNormal = makeMesh(rampVertices(3), {0, 1, 2}, 0, {{0, 3, 4}, {2, 0, 0}, {0, 0, -0.5f}});
    return makeModel({mesh, scaledNormal}, {makeMaterial("t")});
}

TEST(GlbWriter, OrientationIsTheObjOutputs) {
    const Model model = tetrahedron();
    std::string error;
    const std::string obj = scratchDir() + "/out.obj";
    ASSERT_TRUE(writeObj(obj, model, error)) << error;
    const std::vector<Corner> expected = objCorners(readText(obj));
    const std::vector<Corner> actual = glbCorners(writtenGlb(model));
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.size(), 15u);
    for (std::size_t c = 0; c < actual.size(); ++c) {
        SCOPED_TRACE(c);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[c].position[k], expected[c].position[k], 1e-6);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[c].normal[k], expected[c].normal[k], 1e-6);
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(actual[c].uv[k], expected[c].uv[k], 1e-6);
    }
}

// A real PNG of one pixel, for files that a validator will read.
std::vector<std::uint8_t> onePixelPng() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const std::uint8_t pixel[4] = {10, 20, 30, 40};
    std::vector<std::uint8_t> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixel, 0, nullptr));
    png.resize(size);
    return png;
}

struct MaterialCase {
    MaterialFlags flags;
    std::uint32_t texture;
    const char* alphaMode;  // nullptr: not written (opaque)
    double alphaCutoff;     // < 0: not written
    bool doubleSided;
    int baseColorTexture;  // -1: none
};

// The viewer's render states for each flag class (the names: default, trans, water,
// selflight, lightplanes, ...), and texture values in and out of the image table.
constexpr MaterialCase materialCases[] = {
    {0, 1, nullptr, -1, false, 0},        // opaque
    {8, 2, nullptr, -1, false, 1},        // light only: still the first pass
    {1, 1, "MASK", -1, true, 0},          // alpha test at 0.5, the default cutoff
    {9, 1, "MASK", 0.5 / 255, true, 0},   // alpha test above zero
    {3, 2, "BLEND", -1, true, 1},         // trans
    {5, 1, "BLEND", -1, true, 0},         // water
    {13, 1, "BLEND", -1, true, 0},        // lightplanes
    {15, 1, "BLEND", -1, true, 0},        // selflight
    {0, 0, nullptr, -1, false, -1},       // no texture
    {0, 3, nullptr, -1, false, -1},       // a value beyond the images
};

std::vector<EmbeddedImage> twoImages() { return {{"a\\b \"q\"\x01\xff", onePixelPng()}, {"c", onePixelPng()}}; }

Model materialModel() {
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    for (std::uint32_t m = 0; m < std::size(materialCases); ++m) {
        meshes.push_back(makeMesh(rampVertices(3), {0, 1, 2}, m));
        Material material = makeMaterial("t" + std::to_string(m));
        material.flags = materialCases[m].flags;
        material.texture = materialCases[m].texture;
        materials.push_back(material);
    }
    return makeModel(std::move(meshes), std::move(materials));
}

TEST(GlbWriter, MaterialsFollowTheRenderStates) {
    const auto images = twoImages();
    const Glb glb = writtenGlb(materialModel(), images);
    const auto& materials = glb.json.at("materials");
    ASSERT_EQ(materials.size(), std::size(materialCases));
    for (std::size_t m = 0; m < materials.size(); ++m) {
        const MaterialCase& c = materialCases[m];
        const auto& material = materials[m];
        SCOPED_TRACE(material.dump());
        const auto& pbr = material.at("pbrMetallicRoughness");
        EXPECT_EQ(pbr.at("metallicFactor"), 0);
        EXPECT_EQ(pbr.at("roughnessFactor"), 1);
        EXPECT_EQ(pbr.value("baseColorTexture", nlohmann::json{{"index", -1}}).at("index"), c.baseColorTexture);
        EXPECT_EQ(material.value("alphaMode", "(none)"), c.alphaMode ? c.alphaMode : "(none)");
        EXPECT_NEAR(material.value("alphaCutoff", -1.0), c.alphaCutoff, 1e-9);
        EXPECT_EQ(material.value("doubleSided", false), c.doubleSided);
    }
    // Two textures, one per image; names as JSON strings that keep what UTF-8 allows.
    EXPECT_EQ(glb.json.at("textures"), nlohmann::json::parse(R"([{"source":0},{"source":1}])"));
    EXPECT_EQ(glb.json.at("images")[0].at("name"), "a\\b \"q\"\x01\xEF\xBF\xBD");
    EXPECT_EQ(glb.json.at("images")[0].at("mimeType"), "image/png");
    EXPECT_EQ(embeddedImage(glb, 1).rgba, (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

// A mesh without a whole triangle (a node without a mesh), a mesh of 65,536 vertices
// whose last vertex needs a 32-bit index, a mesh with a stray index.
Model layoutModel() {
    Mesh wide = makeMesh(rampVertices(65536), {0, 65535, 1});
    wide.vertices[65535] = {-7, 8, -9, 0, 0};
    return makeModel({makeMesh(rampVertices(3), {0, 1}), wide, makeMesh(rampVertices(4), {0, 1, 2, 2, 3, 0, 1})},
                     {makeMaterial("t")});
}

TEST(GlbWriter, MeshesNodesAndIndices) {
    const Glb glb = writtenGlb(layoutModel());
    const auto& json = glb.json;
    EXPECT_EQ(json.at("scenes"), nlohmann::json::parse(R"([{"nodes":[0,1,2]}])"));
    EXPECT_EQ(json.at("nodes"),
              nlohmann::json::parse(R"([{"name":"Mesh00000"},{"name":"Mesh00001","mesh":0},{"name":"Mesh00002","mesh":1}])"));
    ASSERT_EQ(json.at("meshes").size(), 2u);

    const auto& wideIndices = json.at("accessors").at(json.at("meshes")[0].at("primitives")[0].at("indices").get<int>());
    EXPECT_EQ(wideIndices.at("componentType"), 5125);
    EXPECT_EQ(accessorValues<std::uint32_t>(glb, 3), (std::vector<std::uint32_t>{0, 1, 65535}));
    const auto& position = json.at("accessors")[0];
    EXPECT_EQ(position.at("min"), nlohmann::json::parse("[-7,-131068,-196602]"));
    EXPECT_EQ(position.at("max"), nlohmann::json::parse("[65534,-0.0,9]"));

    const auto& narrowIndices = json.at("accessors")[7];
    EXPECT_EQ(narrowIndices.at("componentType"), 5123);
    EXPECT_EQ(accessorValues<std::uint32_t>(glb, 7), (std::vector<std::uint32_t>{0, 2, 1, 2, 0, 3}));

    for (const auto& view : json.at("bufferViews")) EXPECT_EQ(view.at("byteOffset").get<std::size_t>() % 4, 0u);
    EXPECT_EQ(json.at("buffers")[0].at("byteLength"), glb.bin.size());
}

TEST(GlbWriter, ModelWithoutMeshesOrImagesHasNoBuffer) {
    const Glb glb = writtenGlb(makeModel({}, {makeMaterial("t")}));
    EXPECT_EQ(glb.json.at("scenes"), nlohmann::json::parse("[{}]"));
    EXPECT_FALSE(glb.json.contains("buffers"));
    EXPECT_FALSE(glb.json.contains("nodes"));
    EXPECT_TRUE(glb.bin.empty());
}

TEST(GlbWriter, RefusesValuesThatAreNotFiniteNumbers) {
    const float nan = std::nanf(""), inf = INFINITY;
    const Mesh cases[] = {
        makeMesh({{nan, 0, 0, 0, 0}, {}, {}}, {0, 1, 2}),
        makeMesh({{}, {0, 0, 0, 0, inf}, {}}, {0, 1, 2}),
        makeMesh({{}, {}, {}}, {}, 0, {{0, 0, 1}, {0, -inf, 0}, {0, 0, 1}}),
    };
    for (const Mesh& mesh : cases) {
        const std::string path = scratchDir() + "/out.glb";
        std::string error;
        EXPECT_FALSE(writeGlb(path, makeModel({mesh}, {makeMaterial("t")}), {}, error));
        EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// The files above, as the Khronos validator sees them: no error and no warning.
TEST(GltfValidator, AcceptsTheWritersEdgeCases) {
    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const auto images = twoImages();
    const struct {
        const char* name;
        Model model;
        std::span<const EmbeddedImage> images;
    } cases[] = {
        {"tetrahedron", tetrahedron(), {}},
        {"materials", materialModel(), images},
        {"layout", layoutModel(), {}},
        {"empty", makeModel({}, {}), {}},
    };
    const std::string dir = scratchDir();
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name + ".glb";
        std::string error;
        ASSERT_TRUE(writeGlb(path, c.model, c.images, error)) << error;
        const ProcessResult r = validateGltf(path);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
    }
}

}  // namespace
