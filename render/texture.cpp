// Uploading textures: uploadImage, loadTexture, and the viewers' load options.
#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <cstring>

#include "texture.h"
#ifdef LUMENO_HAVE_3DS
#include "three_ds.h"
#endif

namespace {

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

GLuint uploadImage() {
    if (!convertToBytes()) return 0;
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const bool threeBytes = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) == 3;
    GLenum transfer = threeBytes ? GL_RGB : GL_RGBA;
    if ((format == IL_BGR || format == IL_BGRA) && hasBgraExtension()) transfer = threeBytes ? GL_BGR_EXT : GL_BGRA_EXT;

    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int width = ilGetInteger(IL_IMAGE_WIDTH);
    int height = ilGetInteger(IL_IMAGE_HEIGHT);
    const auto [fittedWidth, fittedHeight] = fittedTextureSize(width, height, maxSize);
    if (fittedWidth != width || fittedHeight != height) {
        iluScale(static_cast<ILuint>(fittedWidth), static_cast<ILuint>(fittedHeight), 1);
        width = ilGetInteger(IL_IMAGE_WIDTH);
        height = ilGetInteger(IL_IMAGE_HEIGHT);
    }

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // The image library packs its rows tightly.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, threeBytes ? GL_RGB : GL_RGBA, width, height, 0, transfer, GL_UNSIGNED_BYTE,
                 ilGetData());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return name;
}

GLuint loadTexture(const BasePaths& basePaths, const std::string& textureName) {
    std::string path;
    if (!findTextureFile(basePaths, textureName, path) || !loadImage(path)) return 0;
    return uploadImage();
}

LoadOptions viewerLoadOptions(const BasePaths& basePaths) {
    LoadOptions options;
    options.loadTexture = [basePaths](const Material& material, std::uint32_t) -> std::uint32_t {
        return loadTexture(basePaths, material.textureName);
    };
    options.classifyMaterials = true;
    options.appendSky = true;
#ifdef LUMENO_HAVE_3DS
    options.read3ds = read3ds;
#endif
    return options;
}

void releaseTextures(Model& model) {
    std::vector<GLuint> names;
    for (Material& material : model.materials) {
        if (material.texture != 0) names.push_back(material.texture);
        material.texture = 0;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}
