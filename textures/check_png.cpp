// PNG check: the signature, then every chunk by its length up to IEND. The header
// chunk comes first with sane values, at least one image data chunk follows, and the
// file ends no earlier than the end of IEND.
#include <cstring>

#include "image_check_internal.h"

namespace {

std::uint32_t bigEndian32(ByteReader& file, const char* field) {
    // PNG integers are big-endian, so the first byte read is the most significant.
    const auto b = file.bytes(4, field);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
}

bool validDepth(std::uint8_t colourType, std::uint8_t depth) {
    // Colour types 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA; a palette allows at most 8
    // bits and the colour types with several channels need 8 or 16.
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// The reader covers exactly the 13 bytes of the header chunk: width, height, then five single
// bytes.
void checkHeaderChunk(ByteReader& chunk) {
    const std::uint32_t width = bigEndian32(chunk, "IHDR");
    const std::uint32_t height = bigEndian32(chunk, "IHDR");
    checkImageSize("PNG", width, height);
    const std::uint8_t depth = chunk.u8("IHDR");
    const std::uint8_t colourType = chunk.u8("IHDR");
    const std::uint8_t compression = chunk.u8("IHDR");
    const std::uint8_t filter = chunk.u8("IHDR");
    const std::uint8_t interlace = chunk.u8("IHDR");
    if (!validDepth(colourType, depth)) failLoad("PNG: colour type %u with bit depth %u", colourType, depth);
    if (compression != 0 || filter != 0 || interlace > 1)
        failLoad("PNG: compression %u, filter %u, interlace %u", compression, filter, interlace);
}

}  // namespace

void checkPng(ByteReader& file) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(file.bytes(8, "signature").data(), signature, 8) != 0) failLoad("PNG: no PNG signature");
    unsigned imageDataChunks = 0;
    for (bool first = true;; first = false) {
        const std::size_t at = file.fileOffset();
        const std::uint32_t length = bigEndian32(file, "chunk length");
        // PNG limits chunk lengths to 2^31 - 1; the offset reported is where the length field
        // starts.
        if (length > 0x7FFFFFFFu) failLoad("PNG at offset %zu: chunk length %u", at, length);
        const auto type = file.bytes(4, "chunk type");
        const std::string name(type.begin(), type.end());
        // The chunk data gets its own reader of exactly length bytes, with a name for error
        // messages.
        ByteReader data = file.sub(length, "PNG " + name + " chunk");
        file.skip(4);  // CRC, checked by the decoder
        // Fails when the first chunk is not IHDR, and also when IHDR shows up again later.
        if (first != (name == "IHDR")) failLoad("PNG at offset %zu: IHDR must come first, and once", at);
        if (name == "IHDR") {
            if (length != 13) failLoad("PNG: IHDR of %u bytes", length);
            checkHeaderChunk(data);
        } else if (name == "IDAT") {
            ++imageDataChunks;
        } else if (name == "IEND") {
            // Reading stops at IEND; whatever follows it is not examined.
            break;
        }
    }
    if (imageDataChunks == 0) failLoad("PNG: no image data (IDAT) before IEND");
}
