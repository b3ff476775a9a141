// Decoding image files and preparing the decoded pixels for the GL.
#include "image_upload.h"

#include <IL/il.h>
#include <IL/ilu.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image_check.h"
#include "unique_file.h"

namespace {

// Larger texture files are refused before they are read (the largest image that
// passes the checks needs far less).
constexpr std::uint64_t maxImageFileBytes = std::uint64_t{1} << 30;

bool readImageFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const UniqueFile file = openFile(path, "rb");
    struct stat info;
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (static_cast<std::uint64_t>(info.st_size) > maxImageFileBytes) return false;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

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
bool paletteIndicesValid() {
    const ILint colours = ilGetInteger(IL_PALETTE_NUM_COLS);
    const ILint size = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    const ILubyte* data = ilGetData();
    if (ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) != 1 || colours <= 0 || size <= 0 || !data) return false;
    return *std::max_element(data, data + size) < colours;
}

// Brings the current image to 8-bit RGB, RGBA, BGR or BGRA.
bool convertForUpload() {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const bool bytes = ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE;
    ILenum target;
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
        if (!paletteIndicesValid()) return false;
        const ILint paletteType = ilGetInteger(IL_PALETTE_TYPE);
        target = paletteType == IL_PAL_RGBA32 || paletteType == IL_PAL_BGRA32 ? IL_RGBA : IL_RGB;
        break;
    }
    default:
        return false;
    }
    return ilConvertImage(target, IL_UNSIGNED_BYTE) == IL_TRUE;
}

bool hasBgraExtension() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "EXT_bgra");
}

}  // namespace

std::pair<int, int> fittedTextureSize(int width, int height, int maxSize) {
    if (maxSize < 1) return {width, height};
    while (width > maxSize || height > maxSize) {
        width /= 2;
        height /= 2;
    }
    return {std::max(width, 1), std::max(height, 1)};
}

bool loadImage(const std::string& path) {
    const auto type = imageTypeOfPath(path);
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!type || !readImageFile(path, bytes) || !checkImageFile(bytes, *type, why)) return false;
    return ilLoadL(libraryType(*type), bytes.data(), static_cast<ILuint>(bytes.size())) == IL_TRUE;
}

std::optional<TextureImage> imageForUpload() {
    if (!convertForUpload()) return std::nullopt;
    TextureImage image;
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    image.components = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) == 3 ? 3 : 4;
    image.transfer = image.components == 3 ? GL_RGB : GL_RGBA;
    if ((format == IL_BGR || format == IL_BGRA) && hasBgraExtension())
        image.transfer = image.components == 3 ? GL_BGR_EXT : GL_BGRA_EXT;

    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    image.width = ilGetInteger(IL_IMAGE_WIDTH);
    image.height = ilGetInteger(IL_IMAGE_HEIGHT);
    const auto [fittedWidth, fittedHeight] = fittedTextureSize(image.width, image.height, maxSize);
    if (fittedWidth != image.width || fittedHeight != image.height) {
        iluScale(static_cast<ILuint>(fittedWidth), static_cast<ILuint>(fittedHeight), 1);
        image.width = ilGetInteger(IL_IMAGE_WIDTH);
        image.height = ilGetInteger(IL_IMAGE_HEIGHT);
    }
    const ILubyte* data = ilGetData();
    const auto bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                       static_cast<std::size_t>(image.components);
    if (!data || image.width <= 0 || image.height <= 0 ||
        static_cast<std::size_t>(std::max(ilGetInteger(IL_IMAGE_SIZE_OF_DATA), 0)) < bytes)
        return std::nullopt;
    image.pixels.assign(data, data + bytes);
    return image;
}

void defineTextureLevel0(const TextureImage& image) {
    // Rows are packed tightly.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, image.transfer, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void initImageLibrary() {
    ilInit();
    iluInit();
    iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    // In force before the first image is decoded, so every texture has its top row first.
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
}

void shutDownImageLibrary() { ilShutDown(); }
