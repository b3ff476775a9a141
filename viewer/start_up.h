// What every viewer does on its way up: the initial GL state, the texture base paths
// from "Lumeno.cfg", and the start values of the viewer state.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "viewer_state.h"

// The configuration block: its first 144 bytes count.
inline constexpr std::size_t configBlockSize = 144;
inline constexpr const char* configFileName = "Lumeno.cfg";
inline constexpr const char* defaultBasePath = "gamedata\\textures\\";

// The base paths in a configuration block. Entries are separated by NUL, LF or
// CR LF; the first entry always counts (even when empty), and the list ends at the
// next empty entry or at the end of the block.
BasePaths parseConfigBlock(std::span<const std::uint8_t> block);

// Reads the configuration file. When it cannot be opened the list is the default
// entry, after a warning box when `warnWhenMissing` is set.
BasePaths loadConfig(bool warnWhenMissing = true, const std::string& path = configFileName);

// Culling, depth test, hints, shading, clear colour, light model and shininess.
void initGlState();

// The window title for a model path.
std::string windowTitle(const std::string& modelPath);
