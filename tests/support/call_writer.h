// A writer called with a string for its error: the context is made and emptied here,
// so a test reads like the call it checks.
#pragma once

#include <span>
#include <string>

#include "writers.h"

inline bool callWriter(Writer writer, const std::string& path, const Model& model, std::string& error,
                       std::span<const EmbeddedImage> images = {}) {
    WriteContext context{.images = images, .error = {}};
    const bool written = writer(path, model, context);
    error = std::move(context.error);
    return written;
}
