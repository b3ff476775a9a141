// Image files into the image library (image_decode.h), and the library's current
// image into the GL: the steps that every texture upload shares. Only OpenGL 1.0 calls are made here, so
// the viewer without texture objects links this and not texture.cpp.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image_decode.h"

// The width and height that are stored for an image of `width` x `height` when the GL
// accepts at most `maxSize`: both halved together while either is too big.
std::pair<int, int> fittedTextureSize(int width, int height, int maxSize);

// Pixels ready for glTexImage2D: 8-bit, rows packed tightly, top row first.
struct TextureImage {
    int width = 0;
    int height = 0;
    int components = 0;  // 3 (RGB or BGR) or 4 (RGBA or BGRA)
    GLenum transfer = 0;  // GL_RGB, GL_RGBA, or GL_BGR_EXT / GL_BGRA_EXT where the GL has them
    std::vector<std::uint8_t> pixels;
};

// The image library's current image as the GL will take it: palette, grey and 16-bit
// or float images converted to 8-bit RGB or RGBA, and an image larger than
// GL_MAX_TEXTURE_SIZE halved (both sides together) until it fits. None when the image
// cannot be converted (a palette index beyond its palette, for one). Needs a current
// GL context for the size limit and the extension string.
std::optional<TextureImage> imageForUpload();

// Defines level 0 of the texture now current on GL_TEXTURE_2D with the image; the
// number of components is the internal format.
void defineTextureLevel0(const TextureImage& image);
