// embeddedTextureOptions and the PNG encoding of a decoded image (libpng).
#include "embedded_textures.h"

#include <IL/il.h>
#include <png.h>

#include "image_decode.h"

bool encodeCurrentImageAsPng(std::vector<std::uint8_t>& png, std::string& why) {
    if (!convertToBytes()) {
        why = "the image library cannot convert its pixels";
        return false;
    }
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const bool alpha = format == IL_RGBA || format == IL_BGRA;
    if ((format == IL_BGR || format == IL_BGRA) && ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE) {
        why = "the image library cannot convert its pixels";
        return false;
    }
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILubyte* pixels = ilGetData();
    if (width <= 0 || height <= 0 || !pixels) {
        why = "the image library holds no pixels";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // A negative stride reads the rows from the last in memory: bottom-up images.
    const auto rowBytes = static_cast<png_int_32>(width * (alpha ? 4 : 3));
    const png_int_32 stride = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT ? -rowBytes : rowBytes;
    // Room for the largest PNG these pixels can give, so that they are compressed once.
    png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels, stride, nullptr)) {
        png.resize(size);
        return true;
    }
    why = std::string("PNG encoding failed: ") + image.message;
    png_image_free(&image);
    return false;
}

LoadOptions embeddedTextureOptions(const BasePaths& basePaths, EmbeddedTextures& textures) {
    LoadOptions options;
    options.classifyMaterials = true;
    options.loadTexture = [basePaths, &textures](const Material& material, std::uint32_t) -> std::uint32_t {
        const std::string& name = material.textureName;
        if (name.empty()) return 0;  // a material without a texture
        std::string path, why;
        if (!findTextureFile(basePaths, name, path)) {
            textures.notes.push_back("texture '" + name + "' left out: not found under the base paths");
            return 0;
        }
        if (const auto known = textures.imageOfPath.find(path); known != textures.imageOfPath.end())
            return known->second + 1;
        if (!textures.imageLibraryStarted) {
            initImageLibrary();
            textures.imageLibraryStarted = true;
        }
        EmbeddedImage image{name, {}};
        if (!loadImage(path, why) || !encodeCurrentImageAsPng(image.png, why)) {
            textures.notes.push_back("texture '" + name + "' left out: " + path + ": " + why);
            return 0;
        }
        const auto number = static_cast<std::uint32_t>(textures.images.size());
        textures.images.push_back(std::move(image));
        textures.imageOfPath.emplace(path, number);
        return number + 1;
    };
    return options;
}
