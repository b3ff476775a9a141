// Textures for the glTF writer: found as the viewers find them, checked and decoded
// by the image library, and encoded as PNG to be stored inside the file. Only the
// glTF conversion links this; the other formats read no texture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "find_texture.h"
#include "model.h"
#include "writers.h"

struct EmbeddedTextures {
    std::vector<EmbeddedImage> images;
    // One line per texture that was left out, naming it and saying why.
    std::vector<std::string> notes;
    // Image number of each file found, so that a file is stored once.
    std::map<std::string, std::uint32_t> imageOfPath;
    // The image library is started for the first texture file found.
    bool imageLibraryStarted = false;
};

// Load options under which loadModel fills `textures`: each distinct texture name is
// looked up under `basePaths`; what is found and decodes is stored as PNG, and the
// material's texture value is its image number + 1. A missing or broken texture gives
// a note and the value 0. Materials are classified as in the viewers, which gives the
// flags their alpha mode.
LoadOptions embeddedTextureOptions(const BasePaths& basePaths, EmbeddedTextures& textures);

// The image library's current image as a PNG file (8-bit RGB, or RGBA when the image
// has alpha), top row first. False, with `why`, when it cannot be converted.
bool encodeCurrentImageAsPng(std::vector<std::uint8_t>& png, std::string& why);
