// Texture objects: uploadImage, loadTexture and the release of a model's textures.
#include <algorithm>

#include "texture.h"

// Returns 0 without generating a name when the conversion fails. Nearest filtering for the
// minification filter is needed because only level 0 is defined: GL's default minification filter
// uses mipmaps, and the texture would be incomplete without them. The new texture stays bound
// afterwards.
GLuint uploadImage() {
    const std::optional<TextureImage> image = imageForUpload();
    if (!image) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    defineTextureLevel0(*image);
    return name;
}

GLuint loadTexture(const BasePaths& basePaths, const std::string& textureName) {
    std::string path;
    if (!findTextureFile(basePaths, textureName, path) || !loadImage(path)) return 0;
    return uploadImage();
}

void releaseTextures(Model& model) {
    std::vector<GLuint> names;
    // Every material's texture is reset to 0, including those that had none.
    for (Material& material : model.materials) {
        if (material.texture != 0) names.push_back(material.texture);
        material.texture = 0;
    }
    // Materials that share a texture hold the same name, so duplicates are removed before the
    // names are deleted together.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}
