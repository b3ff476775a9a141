// The model check at every writer's entry.
#include "writers.h"

bool acceptModel(const std::string& path, const Model& model, WriteContext& context, const ValidateOptions& options) {
    std::string why;
    if (validateModel(model, why, options)) return true;
    context.error = "cannot write '" + path + "': " + why;
    return false;
}
