// Decoding texture image files with the image library (DevIL), without GL: the
// viewers upload what it decodes, the converter stores it as PNG.
#pragma once

#include <string>

#include "image_library.h"

// Loads and starts the image library and its utilities (bilinear scaling, upper-left
// origin: the top row of every decoded image comes first). False, with the reason,
// when the library cannot be loaded: every loadImage then fails with that reason.
bool initImageLibrary(std::string& why);
bool initImageLibrary();
void shutDownImageLibrary();
// The started library's functions, for the work on its current image that follows a
// loadImage that succeeded.
const ImageLibrary& imageLibrary();

// Reads an image file (.dds, .tga, .png or .bmp, told by the extension), checks its
// structure and sizes, and has the image library decode it into its current image.
// False, with the current image undefined and `why` saying what is wrong, when the
// file is missing, broken or refused.
bool loadImage(const std::string& path, std::string& why);
bool loadImage(const std::string& path);

// Brings the current image to 8-bit RGB, RGBA, BGR or BGRA: palette, grey, 16-bit and
// float images are converted. False when it cannot be (a palette index beyond its
// palette, for one).
bool convertToBytes();
