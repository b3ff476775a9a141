// Texture lookup, decoding and upload for the viewers.
//
// A material names its texture without extension; the file is looked for under each
// base path in turn as name.dds, .tga, .png and .bmp (find_texture.h). The image is
// checked, decoded by the image library, shrunk to what the GL accepts and uploaded
// as a texture object.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

#include "find_texture.h"
#include "image_upload.h"
#include "model.h"

// Turns the image library's current image into a texture object (left bound to
// GL_TEXTURE_2D, nearest filtering, no mipmaps), prepared by imageForUpload. Returns 0
// only when the image cannot be converted.
GLuint uploadImage();

// findTextureFile, loadImage and uploadImage in a row; 0 when nothing usable was found.
GLuint loadTexture(const BasePaths& basePaths, const std::string& textureName);

// Deletes the texture objects that the model's materials name and sets them to 0.
void releaseTextures(Model& model);
