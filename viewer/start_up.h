// What every viewer does on its way up: the initial GL state, the texture base paths
// from "Lumeno.cfg", and the start values of the viewer state.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "viewer_state.h"

// Reads the configuration file. When it cannot be opened the list is the default
// entry, after a warning box when `warnWhenMissing` is set.
BasePaths loadConfig(bool warnWhenMissing = true, const std::string& path = configFileName);

// Culling, depth test, hints, shading, clear colour, light model and shininess.
void initGlState();

// The window title for a model path.
std::string windowTitle(const std::string& modelPath);
