// Texture lookup, decoding and upload for the viewers.
//
// A material names its texture without extension; the file is looked for under each
// base path in turn as name.dds, .tga, .png and .bmp (find_texture.h). The image is
// checked and decoded by the image library (image_decode.h), shrunk to what the GL
// accepts and uploaded as a texture object.
#pragma once

#include <GL/gl.h>

#include <string>
#include <utility>
#include <vector>

#include "find_texture.h"
#include "image_decode.h"
#include "model.h"

// Turns the image library's current image into a texture object (left bound to
// GL_TEXTURE_2D, nearest filtering, no mipmaps). Palette, grey and 16-bit or float
// images are converted to 8-bit RGB or RGBA first; an image larger than
// GL_MAX_TEXTURE_SIZE is halved (both sides together) until it fits. Returns 0 only
// when the image cannot be converted (a palette index beyond its palette, for one).
GLuint uploadImage();

// findTextureFile, loadImage and uploadImage in a row; 0 when nothing usable was found.
GLuint loadTexture(const BasePaths& basePaths, const std::string& textureName);

// The width and height that uploadImage stores for an image of `width` x `height`
// when the GL accepts at most `maxSize`: both halved together while either is too big.
std::pair<int, int> fittedTextureSize(int width, int height, int maxSize);

// Load options of the GLUT, tk and PM viewers: textures through loadTexture under
// these base paths, material classification, the six sky materials, and 3DS input.
LoadOptions viewerLoadOptions(const BasePaths& basePaths);

// Deletes the texture objects that the model's materials name and sets them to 0.
void releaseTextures(Model& model);
