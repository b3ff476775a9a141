// The glTF binary writer in-process: normals, materials from the render flags, the
// layout of meshes and indices, and refusals. The same
// files go through the Khronos validator when it is installed.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>

#include "glb_reader.h"
#include "gltf_tools.h"
#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

Glb writtenGlb(const Model& model, std::span<const EmbeddedImage> images = {}, const std::string& name = "out.glb") {
    const std::string path = scratchDir() + "/" + name;
    std::string error;
    EXPECT_TRUE(callWriter(writeGlb, path, model, error, images)) << error;
    return parseGlb(readBytes(path));
}

// Normals of any length, written as (x, -y, -z) of unit length; a zero normal (from
// a degenerate triangle) becomes +y. (Positions, winding and texture coordinates are
// checked against the OBJ output through assimp with the other formats.)
Model normalsModel() {
    return makeModel({makeMesh(rampVertices(4), {0, 1, 2, 0, 2, 3}, 0, {{0, 3, 4}, {2, 0, 0}, {0, 0, -0.5f}, {0, 0, 0}})},
                     {makeMaterial("t")});
}

TEST(GlbWriter, NormalsAreOfUnitLength) {
    const Glb glb = writtenGlb(normalsModel());
    const std::vector<float> expected = {0, -0.6f, -0.8f, 1, 0, 0, 0, 0, 1, 0, 1, 0};
    const std::vector<float> normals = accessorValues<float>(glb, 1);
    ASSERT_EQ(normals.size(), expected.size());
    for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(normals[i], expected[i], 1e-7) << i;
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

// An image with a URI is referenced: no buffer view, and the stored image after it
// still finds its own bytes.
TEST(GlbWriter, ImagesWithAUriAreReferencedNotStored) {
    const std::vector<EmbeddedImage> images = {{"a", {}, "../pngs/a%20b.png"}, {"c", onePixelPng()}};
    const Glb glb = writtenGlb(materialModel(), images);
    EXPECT_EQ(glb.json.at("images")[0], nlohmann::json::parse(R"({"name":"a","uri":"../pngs/a%20b.png"})"));
    EXPECT_EQ(embeddedImage(glb, 1).rgba, (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(glb.json.at("images")[1].at("bufferView"), glb.json.at("bufferViews").size() - 1);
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
        EXPECT_FALSE(callWriter(writeGlb, path, makeModel({mesh}, {makeMaterial("t")}), error));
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
        {"normals", normalsModel(), {}},
        {"materials", materialModel(), images},
        {"layout", layoutModel(), {}},
        {"empty", makeModel({}, {}), {}},
    };
    const std::string dir = scratchDir();
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name + ".glb";
        std::string error;
        ASSERT_TRUE(callWriter(writeGlb, path, c.model, error, c.images)) << error;
        const ProcessResult r = validateGltf(path);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
    }
}

}  // namespace
