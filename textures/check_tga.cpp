// TGA check: the header, the identification field and colour map that precede the
// pixels, and the pixels themselves; run-length packets are walked one by one and
// none may run past the image.
#include "image_check_internal.h"

namespace {

// Each run-length type is its plain type plus 8.
enum TgaType : std::uint8_t {
    colourMapped = 1,
    trueColour = 2,
    grey = 3,
    colourMappedRle = 9,
    trueColourRle = 10,
    greyRle = 11,
};

// The low 7 bits of a packet header hold the count minus 1, and the high bit marks a run: 0x85 is
// one 6-pixel value, so pixelBytes are skipped, while 0x05 is 6 literal pixels, 6 * pixelBytes.
void walkRunLengthPackets(ByteReader& file, std::uint64_t pixels, std::uint32_t pixelBytes) {
    std::uint64_t done = 0;
    while (done < pixels) {
        const std::uint8_t packet = file.u8("packet header");
        const std::uint32_t count = (packet & 0x7Fu) + 1;
        // Comparing against the pixels left, not done + count, cannot overflow; a packet may end
        // exactly at the last pixel.
        if (count > pixels - done)
            failLoad("TGA at offset %zu: packet of %u pixels runs past the image", file.fileOffset() - 1, count);
        file.skip(packet & 0x80u ? pixelBytes : count * pixelBytes);
        done += count;
    }
}

}  // namespace

void checkTga(ByteReader& file) {
    // The header is 18 bytes: the fields read here plus the colour map start and origin that are
    // skipped.
    const std::uint8_t idLength = file.u8("header");
    const std::uint8_t colourMapType = file.u8("header");
    const std::uint8_t type = file.u8("header");
    file.skip(2);  // first colour map entry
    const std::uint16_t colourMapLength = file.u16("header");
    const std::uint8_t colourMapEntryBits = file.u8("header");
    file.skip(4);  // origin
    const std::uint16_t width = file.u16("header");
    const std::uint16_t height = file.u16("header");
    const std::uint8_t bits = file.u8("header");
    const std::uint8_t descriptor = file.u8("header");

    checkImageSize("TGA", width, height);
    if (descriptor & 0x10) failLoad("TGA: reserved descriptor bit set");
    if (colourMapType > 1) failLoad("TGA: colour map type %u", colourMapType);
    switch (type) {
    case colourMapped:
    case colourMappedRle:
        if (bits != 8) failLoad("TGA: colour-mapped image with %u-bit indices", bits);
        if (colourMapType != 1 || colourMapLength == 0) failLoad("TGA: colour-mapped image without a colour map");
        if (colourMapEntryBits != 16 && colourMapEntryBits != 24 && colourMapEntryBits != 32)
            failLoad("TGA: %u-bit colour map entries", colourMapEntryBits);
        break;
    case trueColour:
    case trueColourRle:
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32) failLoad("TGA: true-colour image with %u bits", bits);
        break;
    case grey:
    case greyRle:
        if (bits != 8) failLoad("TGA: grey image with %u bits", bits);
        break;
    default:
        failLoad("TGA: image type %u is not supported", type);
    }

    file.skip(idLength);
    // Colour map entries take whole bytes, rounded up: 15 bits take 2, 24 bits take 3.
    if (colourMapType == 1) file.skip(std::size_t{colourMapLength} * ((colourMapEntryBits + 7u) / 8u));
    // 15-bit pixels are stored in 2 bytes.
    const std::uint32_t pixelBytes = (bits + 7u) / 8u;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // The types that pass the switch are 1, 2, 3, 9, 10 and 11, so 9 and above means run-length
    // data.
    if (type >= colourMappedRle)
        walkRunLengthPackets(file, pixels, pixelBytes);
    else
        file.skip(pixels * pixelBytes);
}
