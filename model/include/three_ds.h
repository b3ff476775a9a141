// 3DS input through lib3ds, for the viewer builds (the converter does not link it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model.h"

// Fills `model` from a whole 3DS file in memory: one material per lib3ds material and
// one mesh per lib3ds mesh, with the axes turned to the model frame (y = -z, z = y),
// v flipped and each face's winding reversed. Returns false with a reason when the file
// is corrupt or lib3ds cannot read it. Matches LoadOptions::read3ds.
bool read3ds(std::span<const std::uint8_t> file, Model& model, std::string& error);
