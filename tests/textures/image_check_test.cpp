// The checks that texture files pass before the image library decodes them: whole
// files of every layout are accepted, anything cut short or inconsistent is not.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "image_check.h"
#include "image_fixtures.h"
#include "samples_dir.h"

namespace {

// The sample PNG, read whole. Each test here that calls it starts with SKIP_WITHOUT_SAMPLES.
std::vector<std::uint8_t> samplePng() {
    std::ifstream in(LUMENO_SAMPLES_DIR "/3ds/test.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A header followed by dataBytes zero bytes of image data.
std::vector<std::uint8_t> dds(const DdsHeader& header, std::size_t dataBytes) {
    ChunkWriter w = ddsHeader(header);
    w.zeros(dataBytes);
    return w.bytes();
}

// A square DXT1 header setting only the fields the cases vary; every other field keeps DdsHeader's
// defaults.
DdsHeader dxt1Header(std::uint32_t side) {
    DdsHeader h;
    h.width = h.height = side;
    h.pixelFlags = 0x4;
    h.fourCc = dxt1;
    h.bits = 0;
    return h;
}

struct Case {
    const char* what;
    ImageType type;
    std::vector<std::uint8_t> file;
    bool accepted;
};

std::vector<Case> layoutCases() {
    // The sizes below follow from 8-byte DXT1 blocks of 4 x 4 pixels: an 8 x 8 image has 4 blocks,
    // so 32 bytes.
    DdsHeader noSizeFlags = dxt1Header(8);  // neither linear size nor pitch: the reader sizes the image
    DdsHeader zeroLinearSize = dxt1Header(8);
    zeroLinearSize.flags |= 0x80000;
    DdsHeader pitchOfCompressed = dxt1Header(8);  // pitch of 0 bits per pixel
    pitchOfCompressed.flags |= 0x8;
    pitchOfCompressed.linearSize = 16;
    // Levels 8, 4, 2 and 1 take 32 + 8 + 8 + 8 bytes, which is the data size given in the case.
    DdsHeader mipChain = dxt1Header(8);  // 8, 4, 2, 1: one block each but the first
    mipChain.flags |= 0x20000;
    mipChain.mipmaps = 4;
    DdsHeader cube = dxt1Header(4);
    cube.caps1 |= 0x8;
    // 0xFC00 sets the six bits 0x400 to 0x8000. 0x1C00 keeps the first three; 0x1400 keeps the
    // first and third, which leaves a gap at 0x800.
    cube.caps2 = 0x200 | 0xFC00;
    DdsHeader cubeWithoutFirstFace = cube;
    cubeWithoutFirstFace.caps2 &= ~0x400u;
    DdsHeader cubeOfThreeFaces = cube;  // +X, -X, +Y
    cubeOfThreeFaces.caps2 = 0x200 | 0x1C00;
    DdsHeader cubeWithAGap = cube;  // +X, +Y: the image library fails on it
    cubeWithAGap.caps2 = 0x200 | 0x1400;
    // A 4 x 4 x 4 volume: four slices of one block each, 32 bytes.
    DdsHeader volume = dxt1Header(4);
    volume.flags |= 0x800000;
    volume.depth = 4;
    volume.caps2 = 0x200000;
    DdsHeader depthWithoutVolume = volume;
    depthWithoutVolume.caps2 = 0;
    DdsHeader unknownCode = dxt1Header(4);
    unknownCode.fourCc = 0x12345678;
    DdsHeader twelveBits;
    twelveBits.bits = 12;

    ChunkWriter tgaWithIdAndMap;  // true colour with an identification field and an unused colour map
    // An 18-byte header: id length 3, colour map type 1, image type 2, a map of 2 entries of 24
    // bits, and a 1 x 1 image of 24 bits. Then come the 3-byte id, 6 map bytes and one pixel.
    tgaWithIdAndMap.u8(3).u8(1).u8(2).u16(0).u16(2).u8(24).u16(0).u16(0).u16(1).u16(1).u8(24).u8(0);
    tgaWithIdAndMap.text("id!").zeros(6).u8(1).u8(2).u8(3);

    ChunkWriter os2Bitmap;  // 12-byte header, 24 bits, 1 x 1
    // The data offset 26 = 14 + 12 covers the file header and the 12-byte header. One 24-bit pixel
    // follows, padded to a 4-byte row.
    os2Bitmap.u8('B').u8('M').u32(0).u32(0).u32(26).u32(12).u16(1).u16(1).u16(1).u16(24).u8(1).u8(2).u8(3).u8(0);
    ChunkWriter v5Bitmap;
    // Offset 138 = 14 + 124; the 124-byte header consists of its size field and 120 zero bytes.
    v5Bitmap.u8('B').u8('M').u32(0).u32(0).u32(138).u32(124).zeros(120);
    ChunkWriter topDown = bmpHeaders(54, 1, -2, 32, 0, 0);
    topDown.zeros(8);
    ChunkWriter bitFields = bmpHeaders(66, 1, 1, 32, 3, 0);
    bitFields.u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0);
    ChunkWriter rleJump = bmpHeaders(54 + 1024, 4, 4, 8, 1, 0);  // jump two right and one up, then a run
    // After the 1024-byte palette, 0 2 2 1 is the jump and 2 7 is a run of two pixels of index 7.
    // The run fills x 2 and 3 of row 1 in a width of 4, and 0 1 ends the bitmap.
    rleJump.zeros(1024).u8(0).u8(2).u8(2).u8(1).u8(2).u8(7).u8(0).u8(1);
    ChunkWriter rleJumpOut = bmpHeaders(54 + 1024, 4, 4, 8, 1, 0);
    // A jump 5 to the right from x 0, in an image 4 pixels wide, then the end of the bitmap.
    rleJumpOut.zeros(1024).u8(0).u8(2).u8(5).u8(0).u8(0).u8(1);

    std::vector<std::uint8_t> rleWithoutEnd = bmp8(true);
    rleWithoutEnd.resize(rleWithoutEnd.size() - 2);

    std::vector<std::uint8_t> ihdrNotFirst = samplePng();
    // A PNG's 8-byte signature and 4-byte length put the first chunk's type at offset 12; this
    // overwrites it with "tEXt".
    std::copy_n("tEXt", 4, ihdrNotFirst.begin() + 12);

    return {
        {"DDS sized by the reader", ImageType::dds, dds(noSizeFlags, 32), true},
        {"DDS with a zero linear size", ImageType::dds, dds(zeroLinearSize, 32), true},
        {"DDS pitch too small for its blocks", ImageType::dds, dds(pitchOfCompressed, 32), false},
        {"DDS mipmap chain", ImageType::dds, dds(mipChain, 32 + 8 + 8 + 8), true},
        {"DDS cube map", ImageType::dds, dds(cube, 6 * 8), true},
        {"DDS cube map without +X", ImageType::dds, dds(cubeWithoutFirstFace, 5 * 8), false},
        {"DDS cube map of three faces", ImageType::dds, dds(cubeOfThreeFaces, 3 * 8), true},
        {"DDS cube map with a gap in its faces", ImageType::dds, dds(cubeWithAGap, 2 * 8), false},
        {"DDS volume", ImageType::dds, dds(volume, 4 * 8), true},
        {"DDS depth without the volume mark", ImageType::dds, dds(depthWithoutVolume, 8), true},
        {"DDS unknown compression", ImageType::dds, dds(unknownCode, 64), false},
        {"DDS of 12 bits per pixel", ImageType::dds, dds(twelveBits, 64), false},
        {"TGA with identification and colour map", ImageType::tga, tgaWithIdAndMap.bytes(), true},
        {"BMP with OS/2 header", ImageType::bmp, os2Bitmap.bytes(), true},
        {"BMP with version 5 header", ImageType::bmp, v5Bitmap.bytes(), false},
        {"BMP top-down", ImageType::bmp, topDown.bytes(), true},
        {"BMP bit fields", ImageType::bmp, bitFields.bytes(), true},
        {"BMP RLE jump and run without end of line", ImageType::bmp, rleJump.bytes(), true},
        {"BMP RLE that places every pixel needs no end mark", ImageType::bmp, rleWithoutEnd, true},
        {"BMP RLE jump out of the image", ImageType::bmp, rleJumpOut.bytes(), false},
        {"PNG without IHDR first", ImageType::png, ihdrNotFirst, false},
        {"DDS named .dds holding a PNG", ImageType::dds, samplePng(), false},
    };
}

// Each case must give its expected result, and every refused case must also leave a reason in why.
TEST(ImageCheck, AcceptsEveryLayoutThatIsWholeAndRefusesInconsistentOnes) {
    SKIP_WITHOUT_SAMPLES();
    for (const Case& c : layoutCases()) {
        std::string why;
        EXPECT_EQ(checkImageFile(c.file, c.type, why), c.accepted) << c.what << ": " << why;
        if (!c.accepted) {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

// A file cut anywhere before its end is refused: the checks account for every byte
// that a header promises.
TEST(ImageCheck, RefusesEveryCutOfAWholeFile) {
    SKIP_WITHOUT_SAMPLES();
    const std::vector<std::pair<ImageType, std::vector<std::uint8_t>>> files = {
        {ImageType::tga, tgaPicture(24, false, false)}, {ImageType::tga, tgaPicture(32, true, true)},
        {ImageType::tga, tgaColourMapped()},           {ImageType::bmp, bmp24()},
        {ImageType::bmp, bmp8(false)},
        {ImageType::dds, ddsPicture()},                {ImageType::dds, ddsDxt1(8, 0x07E0, 4)},
        {ImageType::png, samplePng()},
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        const auto& [type, file] = files[f];
        std::string why;
        // The whole file must pass first, so every refusal below comes from the cut alone.
        ASSERT_TRUE(checkImageFile(file, type, why)) << "file " << f << ": " << why;
        // Every length from 0 up to one byte short of the whole file is tried; ASSERT stops at the
        // first cut that passes.
        for (std::size_t size = 0; size < file.size(); ++size)
            ASSERT_FALSE(checkImageFile(std::span(file).first(size), type, why)) << "file " << f << " cut to " << size;
    }
}

// Extensions match in any letter case, and only on the last path element.
TEST(ImageCheck, TellsTheTypeByExtension) {
    EXPECT_EQ(imageTypeOfPath("a/b/rock.DDS"), ImageType::dds);
    EXPECT_EQ(imageTypeOfPath("x.tga"), ImageType::tga);
    EXPECT_EQ(imageTypeOfPath("x.Png"), ImageType::png);
    EXPECT_EQ(imageTypeOfPath("x.bmp"), ImageType::bmp);
    EXPECT_EQ(imageTypeOfPath("textures.png/rock"), std::nullopt);
    EXPECT_EQ(imageTypeOfPath("rock.jpg"), std::nullopt);
}

}  // namespace
