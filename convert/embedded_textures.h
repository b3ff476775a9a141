// Textures for the glTF writer: found as the viewers find them, checked and decoded
// by the image library, and encoded as PNG to be stored inside the file. Only the
// glTF conversion links this; the other formats read no texture.
#pragma once

#include <cstdint>
#include <filesystem>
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
    // Every texture file found, for the check whether an output is up to date.
    std::vector<std::string> usedFiles;
};

class TextureCache;

// Load options under which loadModel fills `textures`: each distinct texture name is
// looked up under `basePaths`; what is found and decodes is stored as PNG, and the
// material's texture value is its image number + 1. A missing or broken texture gives
// a note and the value 0. Materials are classified as in the viewers, which gives the
// flags their alpha mode.
LoadOptions embeddedTextureOptions(const BasePaths& basePaths, EmbeddedTextures& textures);

// The same with the lookups and PNGs shared through `cache`. When the cache writes
// PNG files, the images refer to them by a URI relative to `outputFolder` (where the
// glTF file goes) and hold no bytes.
LoadOptions embeddedTextureOptions(TextureCache& cache, const std::filesystem::path& outputFolder,
                                   EmbeddedTextures& textures);

// Load options that only find the texture files (into textures.usedFiles): no image is
// decoded.
LoadOptions textureLookupOptions(TextureCache& cache, EmbeddedTextures& textures);

// The texture file at `path` decoded by the image library and encoded as PNG; the
// library is started on first use. The library has one current image per process:
// callers on several threads take turns.
bool textureFileAsPng(const std::string& path, std::vector<std::uint8_t>& png, std::string& why);

// Pixels (8-bit RGB or RGBA rows, the first row at the top unless `bottomUp`) as a
// whole PNG file; false only when memory runs out.
bool encodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, bool alpha, bool bottomUp,
               std::vector<std::uint8_t>& png);

// The image library's current image as a PNG file (8-bit RGB, or RGBA when the image
// has alpha), top row first. False, with `why`, when it cannot be converted.
bool encodeCurrentImageAsPng(std::vector<std::uint8_t>& png, std::string& why);
