// The load report "object.log": the model's identity, centre and counts, whether each
// of the file's materials found its texture, and rough memory estimates.
#pragma once

#include <cstdint>
#include <string>

#include "model.h"
#include "texture.h"

// Creates or overwrites the report at `path`. The `skyMaterials` that the load appended
// at the end of the table (6 where the sky is on, 0 where it is off) are left out.
// False when the file cannot be written.
bool writeLoadReport(const Model& model, const BasePaths& basePaths, std::uint32_t skyMaterials,
                     const std::string& path = "object.log");
