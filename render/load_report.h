// The load report "object.log": the model's identity, centre and counts, whether each
// of the file's materials found its texture, and rough memory estimates.
#pragma once

#include <string>

#include "model.h"
#include "texture.h"

// Creates or overwrites the report at `path`. The six sky materials at the end of the
// table are left out. False when the file cannot be written.
bool writeLoadReport(const Model& model, const BasePaths& basePaths, const std::string& path = "object.log");
