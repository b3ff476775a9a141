// The converter's writers. Each writes the whole model to `path` and returns true, or
// returns false with a message that names the file and the system's reason.
#pragma once

#include <string>

#include "model.h"

using Writer = bool (*)(const std::string& path, const Model& model, std::string& error);

bool writeObj(const std::string& path, const Model& model, std::string& error);
bool writeSmd(const std::string& path, const Model& model, std::string& error);
bool writeDxf(const std::string& path, const Model& model, std::string& error);
bool writeStl(const std::string& path, const Model& model, std::string& error);

// Texture name of a mesh's material; empty when the index names no material.
const std::string& meshTextureName(const Model& model, const Mesh& mesh);

// The dump report of a loaded model, on standard output.
void printDump(const Model& model);
