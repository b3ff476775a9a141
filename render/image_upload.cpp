// Preparing the decoded pixels for the GL.
#include "image_upload.h"

#include <algorithm>
#include <cstring>

namespace {

bool hasBgraExtension() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The extensions string is null without a current context, which reads as no extension.
    return extensions && std::strstr(extensions, "EXT_bgra");
}

}  // namespace

// Example: 3000x1000 with a limit of 1024 gives 1500x500, then 750x250. For 4096x1 the steps give
// 2048x0 and then 1024x0, which the clamp turns into 1024x1. A limit below 1 keeps the size
// unchanged.
std::pair<int, int> fittedTextureSize(int width, int height, int maxSize) {
    if (maxSize < 1) return {width, height};
    while (width > maxSize || height > maxSize) {
        width /= 2;
        height /= 2;
    }
    return {std::max(width, 1), std::max(height, 1)};
}

std::optional<TextureImage> imageForUpload() {
    if (!convertToBytes()) return std::nullopt;
    const ImageLibrary& il = imageLibrary();
    TextureImage image;
    const ILint format = il.getInteger(IL_IMAGE_FORMAT);
    // Components are 3 only when the library reports exactly 3 bytes per pixel; every other count
    // is treated as 4.
    image.components = il.getInteger(IL_IMAGE_BYTES_PER_PIXEL) == 3 ? 3 : 4;
    image.transfer = image.components == 3 ? GL_RGB : GL_RGBA;
    if ((format == IL_BGR || format == IL_BGRA) && hasBgraExtension())
        image.transfer = image.components == 3 ? GL_BGR_EXT : GL_BGRA_EXT;

    il.enable(IL_ORIGIN_SET);
    il.originFunc(IL_ORIGIN_UPPER_LEFT);

    // If the query writes nothing, maxSize stays 0 and fittedTextureSize keeps the original size.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    image.width = il.getInteger(IL_IMAGE_WIDTH);
    image.height = il.getInteger(IL_IMAGE_HEIGHT);
    const auto [fittedWidth, fittedHeight] = fittedTextureSize(image.width, image.height, maxSize);
    if (fittedWidth != image.width || fittedHeight != image.height) {
        il.iluScale(static_cast<ILuint>(fittedWidth), static_cast<ILuint>(fittedHeight), 1);
        // The size is read back from the library after scaling, rather than taken from the
        // requested values.
        image.width = il.getInteger(IL_IMAGE_WIDTH);
        image.height = il.getInteger(IL_IMAGE_HEIGHT);
    }
    const ILubyte* data = il.getData();
    // The product is computed in size_t, so large sides do not overflow int; 512x512x4 gives
    // 1048576. The copy is refused when the library's data is shorter than this.
    const auto bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                       static_cast<std::size_t>(image.components);
    if (!data || image.width <= 0 || image.height <= 0 ||
        static_cast<std::size_t>(std::max(il.getInteger(IL_IMAGE_SIZE_OF_DATA), 0)) < bytes)
        return std::nullopt;
    image.pixels.assign(data, data + bytes);
    return image;
}

void defineTextureLevel0(const TextureImage& image) {
    // Rows are packed tightly.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows of an RGB image with an odd width are not a multiple of 4 bytes long (width 5 gives 15
    // bytes). Alignment 1 reads them packed, and the previous value is put back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, image.transfer, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
