/*
 * Checks the bundled samples against the generator that writes them and against the code that
 * reads them. The first test compares every committed file byte for byte with what sampleFiles()
 * returns. The others load crate.ogf through loadModel: once resolving textures as a viewer does
 * from the base path in Lumeno.cfg, once checking triangle winding against the stored normals. The
 * last decodes both textures through the image library. Every path is taken relative to the sample
 * directory fixed at build time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image_decode.h"
#include "model.h"
#include "sample_files.h"

namespace {

// Root of the committed samples, given by a build definition; every sample path in this file is
// joined to it.
const std::filesystem::path samples = LUMENO_BUNDLED_SAMPLE_DIR;

// If the file cannot be opened, the stream iterator already equals the end iterator, so the result
// is an empty vector and the size check in the first test reports it.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns backslashes into forward slashes, so a texture name stored with backslashes matches the
// expected strings and still works as a filesystem path.
std::string withSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

TEST(Sample, CommittedFilesAreWhatTheGeneratorWrites) {
    for (const SampleFile& file : sampleFiles()) {
        SCOPED_TRACE(file.path);
        const std::vector<std::uint8_t> committed = readFile(samples / file.path);
        // Sizes are checked with ASSERT first, so std::mismatch below never reads past the end of
        // file.bytes.
        ASSERT_EQ(committed.size(), file.bytes.size()) << "rebuild the `sample` target and commit samples/";
        // The first iterator of the pair is committed.end() only when every byte agrees; otherwise
        // its distance from begin is the index of the first differing byte.
        const auto diff = std::mismatch(committed.begin(), committed.end(), file.bytes.begin());
        EXPECT_EQ(diff.first, committed.end()) << "first difference at byte " << (diff.first - committed.begin());
    }
}

// Loaded as a viewer loads it: textures looked up under the base path of Lumeno.cfg,
// trying .dds, .tga, .png, .bmp in turn, and material flags assigned.
TEST(Sample, CrateFindsItsTexturesAndHasAnOpaqueAndAnAlphaTestedMaterial) {
    const std::vector<std::uint8_t> config = readFile(samples / "Lumeno.cfg");
    // The config keeps the base path as a zero-terminated string; everything before the first zero
    // byte is used, or the whole file if there is none.
    const std::string base(config.begin(), std::find(config.begin(), config.end(), std::uint8_t{0}));
    std::vector<std::string> found;
    LoadOptions options;
    options.classifyMaterials = true;
    // Returns the path's position in found, counting from 1, as the texture handle, or 0 when no
    // extension matches; here crate_wood is found as .tga and gets 1, crate_grate as .dds and gets
    // 2.
    options.loadTexture = [&](const Material& material, std::uint32_t) -> std::uint32_t {
        for (const char* extension : {".dds", ".tga", ".png", ".bmp"}) {
            const std::string path = withSlashes(base + material.textureName + extension);
            if (std::filesystem::exists(samples / path)) {
                found.push_back(path);
                return static_cast<std::uint32_t>(found.size());
            }
        }
        return 0;
    };
    const LoadResult loaded = loadModel((samples / "crate.ogf").string(), options);
    ASSERT_TRUE(loaded.model) << loaded.error;
    const Model& model = *loaded.model;
    EXPECT_EQ(model.type, modeltype::ogf4);
    ASSERT_EQ(model.meshes.size(), 2u);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
    EXPECT_EQ(model.meshes[1].materialIndex, 1u);
    // The order shows that materials are visited by index and that the first extension present in
    // the list wins.
    EXPECT_EQ(found, (std::vector<std::string>{"gamedata/textures/crate/crate_wood.tga",
                                               "gamedata/textures/crate/crate_grate.dds"}));
    EXPECT_EQ(model.materials[0].flags, 0);
    EXPECT_EQ(model.materials[1].flags, materialflag::alphaTest);
}

// With back faces culled, a triangle whose winding disagrees with its normals would
// vanish from the outside.
TEST(Sample, EveryTriangleWindsTheWayItsNormalsFace) {
    const LoadResult loaded = loadModel((samples / "crate.ogf").string());
    ASSERT_TRUE(loaded.model) << loaded.error;
    for (const Mesh& mesh : loaded.model->meshes) {
        ASSERT_FALSE(mesh.indices.empty());
        // The condition t + 2 < size leaves out a trailing partial triangle; t / 3 is the triangle
        // number in the failure message.
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            auto at = [&](std::size_t k) {
                const Vertex& v = mesh.vertices[mesh.indices[t + k]];
                return Vec3{v.x, v.y, v.z};
            };
            // The corners go in reversed, 2, 1, 0, and every corner's normal must then agree with
            // the face normal to a dot product above 0.99.
            const Vec3 face = faceNormal(at(2), at(1), at(0));
            for (std::size_t k = 0; k < 3; ++k) {
                const Normal& n = mesh.normals[mesh.indices[t + k]];
                EXPECT_GT(face.x * n.x + face.y * n.y + face.z * n.z, 0.99f) << "triangle " << t / 3;
            }
        }
    }
}

// The image library reads both textures; the grate has see-through holes.
TEST(Sample, TexturesDecode) {
    const struct {
        const char* path;
        int bytesPerPixel;
        bool holes;
    } cases[] = {
        {"gamedata/textures/crate/crate_wood.tga", 3, false},
        {"gamedata/textures/crate/crate_grate.dds", 4, true},
    };
    std::string why;
    ASSERT_TRUE(initImageLibrary(why)) << why;
    const ImageLibrary& il = imageLibrary();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ILuint image = 0;
        il.genImages(1, &image);
        il.bindImage(image);
        ASSERT_TRUE(il.loadImage((samples / c.path).c_str()));
        EXPECT_EQ(il.getInteger(IL_IMAGE_WIDTH), 128);
        EXPECT_EQ(il.getInteger(IL_IMAGE_HEIGHT), 128);
        // ASSERT, because the alpha scan below reads 4 bytes per pixel and would overrun a 3-byte
        // image.
        ASSERT_EQ(il.getInteger(IL_IMAGE_BYTES_PER_PIXEL), c.bytesPerPixel);
        if (c.holes) {
            const ILubyte* pixels = il.getData();
            std::size_t clear = 0, solid = 0;
            // Starting at byte 3 and stepping by 4 visits only the alpha byte of each of the 16384
            // pixels.
            for (std::size_t i = 3; i < 128 * 128 * 4; i += 4) {
                clear += pixels[i] == 0;
                solid += pixels[i] == 255;
            }
            // Every alpha must be exactly 0 or 255, with more than 5461 clear (a third) and more
            // than 3276 solid (a fifth).
            EXPECT_EQ(clear + solid, 128u * 128u);
            EXPECT_GT(clear, 128u * 128u / 3);
            EXPECT_GT(solid, 128u * 128u / 5);
        }
        il.deleteImages(1, &image);
    }
    // Called once after the loop, matching the single initImageLibrary before it.
    shutDownImageLibrary();
}

}  // namespace
