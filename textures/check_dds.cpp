// DDS check: the header, the pixel format, and every level of every face that the
// image library will read, sized the way the library sizes them.
#include <bit>
#include <optional>

#include "image_check_internal.h"

namespace {

constexpr std::uint32_t headerFlagPitch = 0x8;
constexpr std::uint32_t headerFlagMipmapCount = 0x20000;
constexpr std::uint32_t headerFlagLinearSize = 0x80000;
constexpr std::uint32_t pixelFlagFourCc = 0x4;
constexpr std::uint32_t capsComplex = 0x8;
constexpr std::uint32_t caps2Cubemap = 0x200;
constexpr std::uint32_t caps2PositiveX = 0x400;
constexpr std::uint32_t caps2AllFaces = 0xFC00;
constexpr std::uint32_t caps2Volume = 0x200000;
constexpr std::uint32_t headerSize = 128;
constexpr std::uint32_t maxMipLevels = 32;

constexpr std::uint32_t fourCc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// How a pixel format is stored and how the image library sizes its levels.
struct DdsFormat {
    std::uint32_t blockBytes = 0;         // compressed: bytes per 4 x 4 block
    std::uint32_t pixelBytes = 0;         // otherwise: bytes per pixel in the file
    std::uint32_t libraryPixelBytes = 0;  // bytes per pixel when the library sizes a level itself
};

std::optional<DdsFormat> formatOf(std::uint32_t pixelFlags, std::uint32_t code, std::uint32_t bitCount) {
    if (pixelFlags & pixelFlagFourCc) {
        switch (code) {
        case fourCc('D', 'X', 'T', '1'):
        case fourCc('A', 'T', 'I', '1'):
            return DdsFormat{8, 0, 0};
        case fourCc('D', 'X', 'T', '2'):
        case fourCc('D', 'X', 'T', '3'):
        case fourCc('D', 'X', 'T', '4'):
        case fourCc('D', 'X', 'T', '5'):
        case fourCc('A', 'T', 'I', '2'):
        case fourCc('R', 'X', 'G', 'B'):
            return DdsFormat{16, 0, 0};
        case 36:   // A16B16G16R16
        case 113:  // A16B16G16R16F
        case 115:  // G32R32F
            return DdsFormat{0, 8, 8};
        case 111:  // R16F
            return DdsFormat{0, 2, 4};
        case 112:  // G16R16F
        case 114:  // R32F
            return DdsFormat{0, 4, 4};
        case 116:  // A32B32G32R32F
            return DdsFormat{0, 16, 16};
        default:
            return std::nullopt;
        }
    }
    if (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32)
        return DdsFormat{0, bitCount / 8, bitCount / 8};
    return std::nullopt;
}

struct Extent {
    std::uint64_t width, height, depth;
    Extent half() const {
        const auto halve = [](std::uint64_t v) { return v > 1 ? v / 2 : 1; };
        return {halve(width), halve(height), halve(depth)};
    }
};

// Bytes that the decoder consumes for one level.
std::uint64_t neededBytes(const DdsFormat& f, Extent e) {
    if (f.blockBytes) return ((e.width + 3) / 4) * ((e.height + 3) / 4) * e.depth * f.blockBytes;
    return e.width * e.height * e.depth * f.pixelBytes;
}

// Bytes that the library reads for a level whose size it works out itself.
std::uint64_t librarySizedBytes(const DdsFormat& f, Extent e) {
    if (f.blockBytes) return neededBytes(f, e);
    return e.width * e.height * e.depth * f.libraryPixelBytes;
}

// Bytes that the library reads for a level sized by the header's pitch.
std::uint64_t pitchSizedBytes(std::uint32_t bitCount, Extent e) { return (e.width * bitCount / 8) * e.height * e.depth; }

}  // namespace

void checkDds(ByteReader& file) {
    if (file.size() < headerSize) failLoad("DDS: %zu bytes are too few for the 128-byte header", file.size());
    file.seek(0);
    if (file.u32("magic") != fourCc('D', 'D', 'S', ' ')) failLoad("DDS: no \"DDS \" magic");
    const std::uint32_t headerLength = file.u32();
    const std::uint32_t flags = file.u32();
    const std::uint32_t height = file.u32();
    const std::uint32_t width = file.u32();
    const std::uint32_t linearSize = file.u32();
    const std::uint32_t depthField = file.u32();
    const std::uint32_t mipField = file.u32();
    file.seek(76);
    const std::uint32_t pixelFormatLength = file.u32();
    const std::uint32_t pixelFlags = file.u32();
    const std::uint32_t code = file.u32();
    const std::uint32_t bitCount = file.u32();
    file.seek(108);
    const std::uint32_t caps1 = file.u32();
    const std::uint32_t caps2 = file.u32();

    if (headerLength != 124 && headerLength != fourCc('D', 'D', 'S', ' '))
        failLoad("DDS: header length %u is not 124", headerLength);
    if (pixelFormatLength != 32) failLoad("DDS: pixel format length %u is not 32", pixelFormatLength);
    const auto format = formatOf(pixelFlags, code, bitCount);
    if (!format) failLoad("DDS: pixel format (flags 0x%X, code 0x%08X, %u bits) is not supported", pixelFlags, code, bitCount);

    const bool cubemap = (caps1 & capsComplex) && (caps2 & caps2Cubemap);
    const std::uint64_t headerDepth = depthField ? depthField : 1;
    // A depth without the volume mark is ignored, except by cube maps.
    const std::uint64_t depth = cubemap || (caps2 & caps2Volume) ? headerDepth : 1;
    checkImageSize("DDS", width, height, depth);
    if (cubemap && !(caps2 & caps2PositiveX)) failLoad("DDS: cube map without its first (+X) face");
    // The library takes the faces in the order +X, -X, +Y, -Y, +Z, -Z and writes through
    // a null image for a set with a gap in it (+X and +Y without -X): only a first run.
    if (const std::uint32_t faceBits = (caps2 & caps2AllFaces) / caps2PositiveX; cubemap && (faceBits & (faceBits + 1)))
        failLoad("DDS: cube map faces (0x%X) are not a first run of +X, -X, +Y, -Y, +Z, -Z", caps2 & caps2AllFaces);
    const unsigned faces = cubemap ? static_cast<unsigned>(std::popcount(caps2 & caps2AllFaces)) : 1;

    const Extent top{width, height, depth};
    // The first level is read by the header's linear size unless the header gives
    // none; volumes are always sized by the library.
    bool linear = flags & headerFlagLinearSize;
    std::uint64_t firstLevelBytes = linearSize;
    if (!(flags & (headerFlagLinearSize | headerFlagPitch)) || linearSize == 0) {
        linear = true;
        firstLevelBytes = neededBytes(*format, Extent{width, height, headerDepth});
    }
    if (!cubemap && headerDepth > 1) {
        linear = true;
        firstLevelBytes = librarySizedBytes(*format, Extent{width, height, 1}) * depth;
    }
    if (!linear) {
        if (bitCount > 32) failLoad("DDS: pitch of %u bits per pixel", bitCount);
        firstLevelBytes = pitchSizedBytes(bitCount, top);
    }
    if (firstLevelBytes < neededBytes(*format, top))
        failLoad("DDS: the header gives %llu bytes for the image, which needs %llu",
                 static_cast<unsigned long long>(firstLevelBytes),
                 static_cast<unsigned long long>(neededBytes(*format, top)));

    const std::uint32_t levels = (flags & headerFlagMipmapCount) && mipField ? mipField : 1;
    if (levels > maxMipLevels) failLoad("DDS: %u mipmap levels", levels);
    std::uint64_t faceBytes = firstLevelBytes;
    Extent level = top;
    for (std::uint32_t i = 1; i < levels; ++i) {
        level = level.half();
        const std::uint64_t read = linear ? librarySizedBytes(*format, level) : pitchSizedBytes(bitCount, level);
        if (read < neededBytes(*format, level)) failLoad("DDS: mipmap level %u is sized too small", i);
        faceBytes += read;
    }
    const std::uint64_t promised = faceBytes * faces;
    if (promised > file.size() - headerSize)
        failLoad("DDS: the header promises %llu bytes of image data, the file holds %zu",
                 static_cast<unsigned long long>(promised), file.size() - headerSize);
}
