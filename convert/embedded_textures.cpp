// embeddedTextureOptions and the PNG encoding of a decoded image (libpng).
#include "embedded_textures.h"

#include <IL/il.h>
#include <png.h>

#include <mutex>

#include "image_decode.h"
#include "texture_cache.h"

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

bool textureFileAsPng(const std::string& path, std::vector<std::uint8_t>& png, std::string& why) {
    static std::once_flag started;
    std::call_once(started, initImageLibrary);
    return loadImage(path, why) && encodeCurrentImageAsPng(png, why);
}

namespace {

// Where the images of one model come from: the texture file's PNG, or a reference to
// the PNG file written for it.
using ImageSource = std::function<bool(const std::string& path, EmbeddedImage& image, std::string& why)>;
using FindFile = std::function<bool(const std::string& name, std::string& path)>;

LoadOptions textureOptions(FindFile find, ImageSource source, EmbeddedTextures& textures) {
    LoadOptions options;
    options.classifyMaterials = true;
    options.loadTexture = [find = std::move(find), source = std::move(source), &textures](
                              const Material& material, std::uint32_t) -> std::uint32_t {
        const std::string& name = material.textureName;
        if (name.empty()) return 0;  // a material without a texture
        std::string path, why;
        if (!find(name, path)) {
            textures.notes.push_back("texture '" + name + "' left out: not found under the base paths");
            return 0;
        }
        if (const auto known = textures.imageOfPath.find(path); known != textures.imageOfPath.end())
            return known->second + 1;
        textures.usedFiles.push_back(path);
        EmbeddedImage image{name, {}, {}};
        if (!source(path, image, why)) {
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

}  // namespace

LoadOptions embeddedTextureOptions(const BasePaths& basePaths, EmbeddedTextures& textures) {
    return textureOptions(
        [basePaths](const std::string& name, std::string& path) { return findTextureFile(basePaths, name, path); },
        [](const std::string& path, EmbeddedImage& image, std::string& why) {
            return textureFileAsPng(path, image.png, why);
        },
        textures);
}

LoadOptions embeddedTextureOptions(TextureCache& cache, const std::filesystem::path& outputFolder,
                                   EmbeddedTextures& textures) {
    const auto find = [&cache](const std::string& name, std::string& path) { return cache.find(name, path); };
    if (cache.writesFiles()) {
        return textureOptions(
            find,
            [&cache, outputFolder](const std::string& path, EmbeddedImage& image, std::string& why) {
                if (!cache.publish(path, why)) return false;
                const auto absolute = [](const std::filesystem::path& p) {
                    std::error_code error;
                    return std::filesystem::weakly_canonical(std::filesystem::absolute(p), error);
                };
                image.uri = uriOfPath(absolute(cache.pngFileFor(path)).lexically_relative(absolute(outputFolder)));
                return true;
            },
            textures);
    }
    return textureOptions(
        find,
        [&cache](const std::string& path, EmbeddedImage& image, std::string& why) {
            const SharedPng png = cache.png(path, why);
            if (png) image.png = *png;
            return png != nullptr;
        },
        textures);
}

LoadOptions textureLookupOptions(TextureCache& cache, EmbeddedTextures& textures) {
    return textureOptions([&cache](const std::string& name, std::string& path) { return cache.find(name, path); },
                          [](const std::string&, EmbeddedImage&, std::string&) { return true; }, textures);
}
