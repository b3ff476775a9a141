// loadImage and convertToBytes: the checked read of an image file and its decoding.
#include "image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image_check.h"
#include "unique_file.h"

namespace {

// The library's table once initImageLibrary has started it; why it is not, else.
const ImageLibrary* started = nullptr;
// loadImage reports this until initImageLibrary succeeds. loadImageLibrary overwrites it with the
// loader's reason when loading fails.
std::string whyNotStarted = "the image library is not started";

// Larger texture files are refused before they are read (the largest image that
// passes the checks needs far less).
constexpr std::uint64_t maxImageFileBytes = std::uint64_t{1} << 30;

// The size comes from fstat on the opened handle, so it belongs to the file that is then read. The
// 2^30-byte limit is checked before the resize, so an oversized file is never allocated. A read
// shorter than the size counts as a failure.
bool readImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
    UniqueFile file = openFile(path, "rb");
    struct stat info;
    if (!file || ::fstat(::fileno(file.get()), &info) != 0) {
        // This is the errno left by whichever call failed, the open or the fstat.
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxImageFileBytes) {
        why = "larger than an image file can be";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        why = "cannot be read";
        return false;
    }
    return true;
}

// Tells loadL the type taken from the path, so the library decodes with that type. The value after
// the switch is only reached for a value outside the four enumerators.
ILenum libraryType(ImageType type) {
    switch (type) {
    case ImageType::dds:
        return IL_DDS;
    case ImageType::tga:
        return IL_TGA;
    case ImageType::png:
        return IL_PNG;
    case ImageType::bmp:
        return IL_BMP;
    }
    return IL_TYPE_UNKNOWN;
}

// Every colour index of the current image names an entry of its palette.
bool paletteIndicesValid(const ImageLibrary& il) {
    // Only images of one byte per pixel can pass. Any other depth, an empty palette, no data or a
    // non-positive size counts as invalid. The largest index byte must be below the colour count:
    // with 16 colours, a byte of 16 fails.
    const ILint colours = il.getInteger(IL_PALETTE_NUM_COLS);
    const ILint size = il.getInteger(IL_IMAGE_SIZE_OF_DATA);
    const ILubyte* data = il.getData();
    if (il.getInteger(IL_IMAGE_BYTES_PER_PIXEL) != 1 || colours <= 0 || size <= 0 || !data) return false;
    return *std::max_element(data, data + size) < colours;
}

}  // namespace

bool initImageLibrary(std::string& why) {
    // Once the library has started, later calls return true at once. After a failure, each call
    // asks loadImageLibrary again, which repeats its first answer.
    if (started) return true;
    const ImageLibrary* il = loadImageLibrary(whyNotStarted);
    if (!il) {
        why = whyNotStarted;
        return false;
    }
    il->init();
    il->iluInit();
    il->iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    // In force before the first image is decoded, so every texture has its top row first.
    il->enable(IL_ORIGIN_SET);
    il->originFunc(IL_ORIGIN_UPPER_LEFT);
    // started is set only after every setup call, so loadImage refuses images until the origin and
    // filter are in force.
    started = il;
    return true;
}

bool initImageLibrary() {
    std::string why;
    return initImageLibrary(why);
}

void shutDownImageLibrary() {
    // Afterwards loadImage fails again, with whatever whyNotStarted last held.
    if (started) started->shutDown();
    started = nullptr;
}

// This dereferences started, so it is only valid after initImageLibrary has succeeded.
const ImageLibrary& imageLibrary() { return *started; }

bool loadImage(const std::string& path, std::string& why) {
    const auto type = imageTypeOfPath(path);
    if (!type) {
        why = "not a .dds, .tga, .png or .bmp file";
        return false;
    }
    if (!started) {
        why = whyNotStarted;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // The whole file is read into memory and checked first. The library then decodes those same
    // bytes through loadL, so it only ever sees a file that passed the checks.
    if (!readImageFile(path, bytes, why) || !checkImageFile(bytes, *type, why)) return false;
    if (started->loadL(libraryType(*type), bytes.data(), static_cast<ILuint>(bytes.size())) != IL_TRUE) {
        why = "the image library cannot decode it";
        return false;
    }
    return true;
}

bool loadImage(const std::string& path) {
    std::string why;
    return loadImage(path, why);
}

bool convertToBytes() {
    const ImageLibrary& il = imageLibrary();
    const ILint format = il.getInteger(IL_IMAGE_FORMAT);
    const bool bytes = il.getInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE;
    ILenum target;
    // RGB, BGR, RGBA and BGRA images that are already bytes stay as they are. Otherwise they keep
    // their channel order and only the component type changes. Luminance becomes RGB,
    // luminance-alpha and alpha become RGBA, and any other format fails.
    switch (format) {
    case IL_RGB:
    case IL_BGR:
    case IL_RGBA:
    case IL_BGRA:
        if (bytes) return true;
        target = static_cast<ILenum>(format);
        break;
    case IL_LUMINANCE:
        target = IL_RGB;
        break;
    case IL_LUMINANCE_ALPHA:
    case IL_ALPHA:
        target = IL_RGBA;
        break;
    case IL_COLOUR_INDEX: {
        // A palette with an index beyond its colour count fails here, before any conversion is
        // asked for.
        if (!paletteIndicesValid(il)) return false;
        const ILint paletteType = il.getInteger(IL_PALETTE_TYPE);
        // Palette images gain an alpha channel only when the palette is 32-bit RGBA or BGRA.
        target = paletteType == IL_PAL_RGBA32 || paletteType == IL_PAL_BGRA32 ? IL_RGBA : IL_RGB;
        break;
    }
    default:
        return false;
    }
    return il.convertImage(target, IL_UNSIGNED_BYTE) == IL_TRUE;
}
