// The converter's writers. Each writes the whole model to `path` and returns true, or
// returns false with a message that names the file and the system's reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "model.h"

using Writer = bool (*)(const std::string& path, const Model& model, std::string& error);

bool writeObj(const std::string& path, const Model& model, std::string& error);
bool writeSmd(const std::string& path, const Model& model, std::string& error);
bool writeDxf(const std::string& path, const Model& model, std::string& error);
bool writeStl(const std::string& path, const Model& model, std::string& error);
bool writeAse(const std::string& path, const Model& model, std::string& error);
bool writeDae(const std::string& path, const Model& model, std::string& error);
// Fails without creating a file when a count exceeds MilkShape's 16-bit fields.
bool writeMs3d(const std::string& path, const Model& model, std::string& error);
// Fails without creating a file for a model without meshes.
bool writeOgf(const std::string& path, const Model& model, std::string& error);
bool writeLwo(const std::string& path, const Model& model, std::string& error);

// An image stored inside a glTF binary.
struct EmbeddedImage {
    std::string name;               // the texture name it was found under
    std::vector<std::uint8_t> png;  // the whole PNG file
    std::string uri = {};           // when not empty, the file refers to the image here instead
};

// glTF 2.0 binary. A material whose texture value t is 1 to images.size() shows
// images[t - 1]; any other value means no texture. An image with a URI is referenced,
// not stored. Material flags give the alpha mode
// and the sidedness. Fails without creating a file when a vertex holds a value that
// is not a finite number or the file would exceed 4 GiB.
bool writeGlb(const std::string& path, const Model& model, std::span<const EmbeddedImage> images,
              std::string& error);

// Texture name of a mesh's material; empty when the index names no material.
const std::string& meshTextureName(const Model& model, const Mesh& mesh);

// The dump report of a loaded model, on standard output or `out`.
void printDump(const Model& model, std::FILE* out = stdout);
