// The converter's writers. Every writer has one signature: it writes the whole model to
// `path` and returns true, or returns false with the context's error naming the file
// and the system's reason. A writer first checks the model (validateModel) and refuses
// one whose structure it cannot trust.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "model.h"

// An image stored inside a glTF binary.
struct EmbeddedImage {
    std::string name;               // the texture name it was found under
    std::vector<std::uint8_t> png;  // the whole PNG file; empty when the image is referenced
    std::string uri = {};           // when not empty, the file refers to the image here instead
};

// What a writer gets besides the destination and the model, and what it gives back.
struct WriteContext {
    // Images that a format stores inside its file (glTF binary). A material whose
    // texture value t is 1 to images.size() shows images[t - 1]; any other value means
    // no texture. The formats that name texture files ignore them.
    std::span<const EmbeddedImage> images;
    // Why the write failed; set when a writer returns false.
    std::string error;
    // Where the dump report goes.
    std::FILE* dumpOutput = stdout;
};

using Writer = bool (*)(const std::string& path, const Model& model, WriteContext& context);

bool writeObj(const std::string& path, const Model& model, WriteContext& context);
bool writeSmd(const std::string& path, const Model& model, WriteContext& context);
bool writeDxf(const std::string& path, const Model& model, WriteContext& context);
bool writeStl(const std::string& path, const Model& model, WriteContext& context);
bool writeAse(const std::string& path, const Model& model, WriteContext& context);
bool writeDae(const std::string& path, const Model& model, WriteContext& context);
// Fails without creating a file when a count exceeds MilkShape's 16-bit fields.
bool writeMs3d(const std::string& path, const Model& model, WriteContext& context);
// Fails without creating a file for a model without meshes.
bool writeOgf(const std::string& path, const Model& model, WriteContext& context);
bool writeLwo(const std::string& path, const Model& model, WriteContext& context);
// glTF 2.0 binary with the context's images; an image with a URI is referenced, not
// stored. Material flags give the alpha mode and the sidedness. Fails without creating
// a file when a vertex holds a value that is not a finite number or the file would
// exceed 4 GiB.
bool writeGlb(const std::string& path, const Model& model, WriteContext& context);
// The dump report on the context's dump output (standard output unless set); `path` is
// not used. Fails when the output does not take it.
bool writeDump(const std::string& path, const Model& model, WriteContext& context);

// The check at every writer's entry: validateModel with `options`. On failure the
// context's error says that `path` cannot be written and why.
bool acceptModel(const std::string& path, const Model& model, WriteContext& context,
                 const ValidateOptions& options = {.allowNonFinite = true});

// Texture name of a mesh's material; empty when the index names no material.
const std::string& meshTextureName(const Model& model, const Mesh& mesh);
