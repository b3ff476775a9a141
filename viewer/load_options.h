// How each viewer has its model loaded: which texture loader, whether the material
// flags are classified, whether the six sky materials are appended, and whether 3DS
// files are read. The model library takes these as LoadOptions.
#pragma once

#include <cstdint>

#include "model.h"
#include "texture.h"

// The GLUT, tk and PM viewers: texture objects through loadTexture under the base
// paths, classified materials, the sky, and 3DS input where the build has lib3ds.
LoadOptions textureObjectLoadOptions(const BasePaths& basePaths);

// How many sky materials a load with these options appends at the end of the table.
inline std::uint32_t appendedSkyMaterials(const LoadOptions& options) { return options.appendSky ? 6 : 0; }
