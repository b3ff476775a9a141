// BMP check: the file and information headers (Windows 40-byte or OS/2 12-byte), the
// palette, and the pixel rows at the data offset. Run-length data is walked command
// by command; no run, copy or jump may leave the image.
#include <cstdlib>

#include "image_check_internal.h"

namespace {

constexpr std::uint32_t fileHeaderSize = 14;
constexpr std::uint32_t compressionRle8 = 1;
constexpr std::uint32_t compressionRle4 = 2;
constexpr std::uint32_t compressionBitFields = 3;

// Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12
// bytes, and 1 pixel at 1 bit still takes 4.
std::uint64_t rowBytes(std::uint64_t width, std::uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// Reads two-byte commands while tracking the column x and row y; nothing is decoded, only
// positions are checked against width and height.
void walkRunLengthData(ByteReader& file, std::uint64_t width, std::uint64_t height, bool fourBit) {
    std::uint64_t x = 0, y = 0;
    for (;;) {
        // The image is complete after an end of line closes the last row, or when the last row is
        // full with no end of line after it.
        if (y == height || (y + 1 == height && x == width)) return;  // every pixel is placed
        const std::uint8_t count = file.u8("run-length command");
        const std::uint8_t value = file.u8("run-length command");
        if (count > 0) {
            // A run repeats one value count times and reads no further bytes; the offset minus 2
            // points at the command's first byte.
            if (x + count > width) failLoad("BMP at offset %zu: run of %u pixels leaves the row", file.fileOffset() - 2, count);
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // jump
            // A jump reads two more bytes, right then down, so the offset minus 4 points back at
            // the escape byte.
            x += file.u8("jump");
            y += file.u8("jump");
            if (x > width || y > height) failLoad("BMP at offset %zu: jump leaves the image", file.fileOffset() - 4);
        } else {  // copy of `value` pixels, padded to a 16-bit boundary
            if (x + value > width) failLoad("BMP at offset %zu: copy of %u pixels leaves the row", file.fileOffset() - 2, value);
            // At 4 bits two pixels share a byte, rounded up, and the copy is padded to even: 5
            // pixels give 3 bytes, skipped as 4; at 8 bits, 3 pixels skip 4 bytes.
            const std::size_t bytes = fourBit ? (value + 1u) / 2u : value;
            file.skip(bytes + (bytes & 1u));
            x += value;
        }
    }
}

// Moves the reader from the data offset over height padded rows; the pixel values themselves are
// not examined.
void checkRows(ByteReader& file, std::uint32_t dataOffset, std::uint64_t width, std::uint64_t height, std::uint32_t bits) {
    file.seek(dataOffset);
    file.skip(rowBytes(width, bits) * height);
}

// The 12-byte header holds 16-bit width and height and has no compression field, so rows are
// always uncompressed.
void checkOs2Bitmap(ByteReader& file, std::uint32_t dataOffset) {
    const std::uint16_t width = file.u16("header");
    const std::uint16_t height = file.u16("header");
    const std::uint16_t planes = file.u16("header");
    const std::uint16_t bits = file.u16("header");
    checkImageSize("BMP", width, height);
    if (planes != 1) failLoad("BMP: %u planes", planes);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) failLoad("BMP: %u bits per pixel", bits);
    // Palette entries here are 3 bytes, one per possible index: 8 bits give 256 entries, 768
    // bytes.
    if (bits <= 8) file.skip(3u << bits);  // palette
    // The palette must end no later than where the pixel data starts.
    if (dataOffset < file.pos()) failLoad("BMP: pixel data at %u overlaps the headers", dataOffset);
    checkRows(file, dataOffset, width, height, bits);
}

void checkWindowsBitmap(ByteReader& file, std::uint32_t dataOffset) {
    // Width and height are signed in the 40-byte header.
    const auto width = static_cast<std::int32_t>(file.u32("header"));
    const auto signedHeight = static_cast<std::int32_t>(file.u32("header"));
    const std::uint16_t planes = file.u16("header");
    const std::uint16_t bits = file.u16("header");
    const std::uint32_t compression = file.u32("header");
    file.skip(12);  // image size, resolution
    const std::uint32_t coloursUsed = file.u32("header");
    file.skip(4);  // important colours

    if (width < 1 || signedHeight == 0) failLoad("BMP: image of %d x %d pixels", width, signedHeight);
    // A negative height stores rows top-down; its absolute value is the row count.
    const std::uint64_t height = static_cast<std::uint64_t>(std::llabs(signedHeight));
    checkImageSize("BMP", static_cast<std::uint64_t>(width), height);
    if (planes != 1) failLoad("BMP: %u planes", planes);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        failLoad("BMP: %u bits per pixel", bits);
    // Compression 0 is none, 1 needs 8 bits, 2 needs 4 bits, and 3 (bit fields) needs 16 or 32;
    // anything above 3 is refused.
    if (compression > compressionBitFields || (compression == compressionRle8 && bits != 8) ||
        (compression == compressionRle4 && bits != 4) ||
        (compression == compressionBitFields && bits != 16 && bits != 32))
        failLoad("BMP: compression %u with %u bits per pixel", compression, bits);

    // Only 8-bit images honour the colours-used count, with 0 meaning 256; fewer bits always take
    // 2^bits entries, and 16 bits and more have none. Each entry takes 4 bytes.
    std::uint32_t paletteEntries = 0;
    if (bits == 8) {
        if (coloursUsed > 256) failLoad("BMP: %u palette colours", coloursUsed);
        paletteEntries = coloursUsed ? coloursUsed : 256;
    } else if (bits < 8) {
        paletteEntries = 1u << bits;
    }
    file.skip(std::size_t{paletteEntries} * 4);
    // Bit fields add three 4-byte masks after the 40-byte header, so the data may start no earlier
    // than 66 instead of 54.
    const std::uint32_t headersEnd = compression == compressionBitFields ? fileHeaderSize + 40 + 12 : fileHeaderSize + 40;
    if (dataOffset < headersEnd) failLoad("BMP: pixel data at %u overlaps the headers", dataOffset);

    if (compression == compressionRle8 || compression == compressionRle4) {
        file.seek(dataOffset);
        walkRunLengthData(file, static_cast<std::uint64_t>(width), height, compression == compressionRle4);
    } else {
        checkRows(file, dataOffset, static_cast<std::uint64_t>(width), height, bits);
    }
}

}  // namespace

void checkBmp(ByteReader& file) {
    // The second signature byte is read only if the first one is 'B'.
    if (file.u8("signature") != 'B' || file.u8("signature") != 'M') failLoad("BMP: no \"BM\" signature");
    file.skip(8);  // file size, reserved
    const std::uint32_t dataOffset = file.u32("data offset");
    const std::uint32_t infoSize = file.u32("header size");
    // The size of the information header picks the layout; it is read right after the 14-byte file
    // header.
    if (infoSize == 40)
        checkWindowsBitmap(file, dataOffset);
    else if (infoSize == 12)
        checkOs2Bitmap(file, dataOffset);
    else
        failLoad("BMP: %u-byte information header is not supported", infoSize);
}
