// Texture lookup, decoding and upload on an OSMesa context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "osmesa_context.h"
#include "image_fixtures.h"
#include "samples_dir.h"
#include "texture.h"

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders first, so a case can name a file several folders deep.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TexImage {
    int width = 0, height = 0;
    std::vector<Rgba> texels;  // top row first
};

// Reads mip level 0 back as RGBA bytes. A pack alignment of 1 keeps rows unpadded, so texel i is
// at row i / width, column i % width.
TexImage readTexture(GLuint name) {
    TexImage image;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.texels.resize(static_cast<std::size_t>(image.width) * image.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.texels.data());
    return image;
}

// Each test gets its own 8 × 8 GL context and an empty folder under the temp directory.
class TextureTest : public testing::Test {
protected:
    // The image library is initialised once for the whole suite, before any test loads a texture.
    static void SetUpTestSuite() { initImageLibrary(); }

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Naming the folder by process id and test name keeps parallel runs and tests apart. The
        // remove_all first clears anything left behind by an earlier run.
        dir_ = fs::temp_directory_path() /
               ("lumeno_texture_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The test folder with a trailing slash, which is the form the lookup prefixes take.
    std::string base() const { return dir_.string() + "/"; }

    OsMesaContext context_{8, 8};
    fs::path dir_;
};

TEST_F(TextureTest, FindsFilesInBasePathAndExtensionOrder) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // created under the test folder; a trailing '/' makes a folder
        std::vector<std::string> prefixes;  // appended to the test folder; "-" for an empty entry
        std::string name;
        const char* expected;  // found file under the test folder, or nullptr
    };
    // In the first case a/x.tga wins over b/x.dds, so base paths are searched in order and the
    // extension order applies only within one path. The second case shows .dds preferred over
    // .tga, .png and .bmp in one folder.
    const std::vector<Case> cases = {
        {"first base path wins over a better extension", {"a/x.tga", "b/x.dds"}, {"a/", "b/"}, "x", "a/x.tga"},
        {"extension order within a base path", {"a/y.bmp", "a/y.png", "a/y.tga", "a/y.dds"}, {"a/"}, "y", "a/y.dds"},
        {"second base path", {"b/z.png"}, {"a/", "b/"}, "z", "b/z.png"},
        {"an empty entry ends the list", {"b/w.bmp"}, {"a/", "-", "b/"}, "w", nullptr},
        {"names with prop_fake are excluded", {"a/prop_fake.dds"}, {"a/"}, "prop_fake", nullptr},
        {"names with _fuflo are excluded", {"a/wall_fuflo.tga"}, {"a/"}, "wall_fuflo", nullptr},
        {"backslashes separate directories", {"a/wood/board.tga"}, {"a\\"}, "wood\\board", "a/wood/board.tga"},
        {"letter case of directories and names is ignored", {"Game/Textures/Wood/Crate.TGA"}, {"game\\textures\\"},
         "wood\\CRATE", "Game/Textures/Wood/Crate.TGA"},
        {"a drive-letter name drops the prefix for .dds only", {"a/c:/tex/rock.dds", "a/c:/tex/rock.png"}, {"a/"},
         "c:\\tex\\rock", "a/c:/tex/rock.png"},
        {"nothing there", {"a/other.dds"}, {"a/"}, "missing", nullptr},
        {"a folder named like a candidate is passed over", {"a/d.dds/", "a/D.PNG/", "a/d.bmp"}, {"a/"}, "d",
         "a/d.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is wiped between cases so one case's files cannot satisfy the next; writeFile
        // and create_directories recreate it.
        fs::remove_all(dir_);
        for (const std::string file : c.files) {
            if (file.ends_with('/'))
                fs::create_directories(dir_ / file);
            else
                writeFile(dir_ / file, {1});
        }
        BasePaths prefixes;
        // Prefixes are made absolute under the test folder, except "-", which becomes an empty
        // entry.
        for (const std::string& p : c.prefixes) prefixes.push_back(p == "-" ? "" : base() + p);
        std::string found;
        const bool ok = findTextureFile(prefixes, c.name, found);
        // Success must match whether a file is expected. The returned path is the file's spelling
        // on disk, not the requested letter case.
        EXPECT_EQ(ok, c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(found, base() + c.expected);
        }
    }
}

// With no base paths, or only an empty one, the name is tried as given; here it is already an
// absolute path without an extension.
TEST_F(TextureTest, EmptyBaseListTriesTheBareName) {
    writeFile(dir_ / "bare.png", {1});
    std::string found;
    EXPECT_TRUE(findTextureFile({}, base() + "bare", found));
    EXPECT_EQ(found, base() + "bare.png");
    EXPECT_TRUE(findTextureFile({""}, base() + "bare", found));
}

TEST_F(TextureTest, FindsSampleTextureNamedInCapitals) {
    SKIP_WITHOUT_SAMPLES();
    // The sample 3DS file names its texture TEST.PNG; the file is test.png.
    std::string found;
    // The lookup must find the lower-case file on disk even though the requested name is in
    // capitals.
    ASSERT_TRUE(findTextureFile({LUMENO_SAMPLES_DIR "/3ds/"}, "TEST", found));
    EXPECT_EQ(found, LUMENO_SAMPLES_DIR "/3ds/test.png");
}

TEST_F(TextureTest, UploadsEveryFormatTopRowFirst) {
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        std::array<Rgba, 4> expected;
    };
    // Grey values expand to equal red, green and blue with full alpha.
    const auto grey = [](std::uint8_t v) { return Rgba{v, v, v, 255}; };
    const std::vector<Case> cases = {
        {"bottom_up.tga", tgaPicture(24, false, false), testPicture},
        {"top_down.tga", tgaPicture(32, true, false), testPicture},
        {"run_length.tga", tgaPicture(24, false, true), testPicture},
        {"grey.tga", tgaGrey(), {grey(0), grey(85), grey(170), grey(255)}},
        {"mapped.tga", tgaColourMapped(), testPicture},
        {"true_colour.bmp", bmp24(), testPicture},
        {"palette.bmp", bmp8(false), testPicture},
        {"palette_rle.bmp", bmp8(true), testPicture},
        {"argb.dds", ddsPicture(), testPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir_ / c.file, c.bytes);
        // The stem drops the extension, because the lookup adds candidate extensions itself.
        const std::string name = fs::path(c.file).stem().string();
        // A texture name of 0 means no texture, so this also checks that the file was found and
        // decoded.
        const GLuint texture = loadTexture({base()}, name);
        ASSERT_NE(texture, 0u);
        const TexImage image = readTexture(texture);
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        // Texel 0 is top-left and texel 3 is bottom-right whatever row order the file stores, so
        // bottom-up and top-down files must give the same array.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(image.texels[i], c.expected[i]) << "texel " << i;
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        // Checks that the loader left the bound texture's minifying filter at nearest.
        EXPECT_EQ(filter, GL_NEAREST);
        // Deleting each texture keeps the context from collecting one texture per case.
        glDeleteTextures(1, &texture);
    }
}

TEST_F(TextureTest, UploadsCompressedDdsAndSamplePng) {
    SKIP_WITHOUT_SAMPLES();
    // An 8 × 8 DXT1 image of one 5:6:5 colour with four levels (8, 4, 2, 1). Every decoded texel
    // of level 0 must be pure green.
    writeFile(dir_ / "green.dds", ddsDxt1(8, 0x07E0, 4));
    const TexImage green = readTexture(loadTexture({base()}, "green"));
    ASSERT_EQ(green.width, 8);
    for (const Rgba& t : green.texels) EXPECT_EQ(t, (Rgba{0, 255, 0, 255}));

    // The sample PNG must upload at its full 512 × 512.
    const TexImage sample = readTexture(loadTexture({LUMENO_SAMPLES_DIR "/3ds/"}, "test"));
    EXPECT_EQ(sample.width, 512);
    EXPECT_EQ(sample.height, 512);
}

// Each file is damaged so that the image library, left to itself, would read out
// of bounds, crash or hang; every one must leave its material untextured.
TEST_F(TextureTest, BrokenImagesGiveNoTexture) {
    SKIP_WITHOUT_SAMPLES();
    // Returns a copy of the bytes truncated to size.
    const auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Returns a copy with consecutive bytes overwritten from at; at() throws if the patch runs
    // past the end.
    const auto patch = [](std::vector<std::uint8_t> bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t v : values) bytes.at(at++) = v;
        return bytes;
    };
    // A DDS header followed by dataBytes zero bytes of image data.
    const auto dds = [](DdsHeader h, std::size_t dataBytes) {
        ChunkWriter w = ddsHeader(h);
        w.zeros(dataBytes);
        return w.bytes();
    };
    DdsHeader lyingLinearSize;  // DXT1 64 x 64 needs 2048 bytes; the header says 16
    lyingLinearSize.width = lyingLinearSize.height = 64;
    lyingLinearSize.flags |= 0x80000;
    lyingLinearSize.linearSize = 16;
    lyingLinearSize.pixelFlags = 0x4;
    lyingLinearSize.fourCc = dxt1;
    // The same DXT1 header at 200000 × 200000 without the linear-size flag, followed by far fewer
    // bytes than such an image needs.
    DdsHeader huge = lyingLinearSize;
    huge.width = huge.height = 200000;
    huge.flags &= ~0x80000u;
    DdsHeader manyLevels;  // mipmaps promised but absent
    manyLevels.flags |= 0x20000;
    manyLevels.mipmaps = 9;
    const std::vector<std::uint8_t> png = readFile(LUMENO_SAMPLES_DIR "/3ds/test.png");
    // The size check guards the cut and patch offsets below, which are fixed to this one file's
    // layout.
    ASSERT_EQ(png.size(), 23700u);  // IHDR at 8, IDATs at 54, 8258, 16462, IEND at 23688

    // Each case either stops a file short (cut) or overwrites a size, offset, index or run byte
    // (patch) so that the file no longer matches its own data.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"truncated.dds", cut(ddsPicture(), 130)},
        {"lying_linear_size.dds", dds(lyingLinearSize, 16)},
        {"huge.dds", dds(huge, 4096)},
        {"missing_mipmaps.dds", dds(manyLevels, 16)},
        {"header_only.dds", cut(ddsPicture(), 60)},
        {"before_image_data.png", cut(png, 54)},
        {"inside_image_data.png", cut(png, 10000)},
        {"without_iend.png", cut(png, 23688)},
        {"chunk_longer_than_file.png", patch(png, 8258, {0x00, 0x10, 0x00, 0x00})},
        {"huge.png", patch(png, 16, {0x00, 0x10, 0x00, 0x00})},
        {"truncated.tga", cut(tgaPicture(24, false, false), 25)},
        {"run_past_image.tga", patch(tgaPicture(24, false, true), 22, {0x83})},
        {"grey_palette.tga", patch(tgaPicture(24, false, false), 16, {8})},
        {"truncated.bmp", cut(bmp24(), 60)},
        {"data_offset_past_end.bmp", patch(bmp24(), 10, {0xFF, 0xFF, 0, 0})},
        {"index_beyond_palette.bmp", patch(bmp8(false), 70, {200})},
        {"rle_run_leaves_row.bmp", patch(bmp8(true), 70, {5})},
        {"negative_extreme_height.bmp", patch(bmp24(), 22, {0, 0, 0, 0x80})},
        {"empty.png", {}},
    };
    for (const auto& [file, bytes] : cases) {
        SCOPED_TRACE(file);
        writeFile(dir_ / file, bytes);
        // Every damaged file must give texture 0 rather than a partial texture.
        EXPECT_EQ(loadTexture({base()}, fs::path(file).stem().string()), 0u);
    }
}

// While either side exceeds the maximum, both sides are halved, and no side drops below 1. So 4096
// × 1024 at 1024 halves twice to 1024 × 256, 16384 × 1 at 8192 halves once to 8192 × 1, and a
// maximum of 0 leaves 640 × 480 unchanged.
TEST(TextureSize, HalvesBothSidesUntilBothFit) {
    struct Case {
        int width, height, maxSize, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {4096, 1024, 1024, 1024, 256}, {2048, 8192, 2048, 512, 2048}, {512, 256, 1024, 512, 256},
        {1024, 1024, 1024, 1024, 1024}, {16384, 1, 8192, 8192, 1},     {640, 480, 0, 640, 480},
    };
    for (const Case& c : cases) {
        const auto [w, h] = fittedTextureSize(c.width, c.height, c.maxSize);
        EXPECT_EQ(w, c.expectedWidth) << c.width << "x" << c.height << " max " << c.maxSize;
        EXPECT_EQ(h, c.expectedHeight) << c.width << "x" << c.height << " max " << c.maxSize;
    }
}

// Materials 0 and 1 share one texture name and material 2 has none. After releasing, the name is
// no longer a texture, GL reports no error and every material's texture is 0.
TEST_F(TextureTest, ReleasesEachTextureOnce) {
    Model model;
    model.materials.resize(3);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    ASSERT_TRUE(glIsTexture(name));
    model.materials[0].texture = model.materials[1].texture = name;
    releaseTextures(model);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const Material& m : model.materials) EXPECT_EQ(m.texture, 0u);
}

}  // namespace
