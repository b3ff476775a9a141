// Where a material's texture file is: the base paths of "Lumeno.cfg" and the probe
// that tries name.dds, .tga, .png and .bmp under each of them. No GL and no image
// library here, so that the converter can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Texture directory prefixes from "Lumeno.cfg", each used verbatim (it carries its own
// trailing separator). The first entry is tried even when it is empty; an empty entry
// after it ends the list.
using BasePaths = std::vector<std::string>;

// The configuration block: its first 144 bytes count (260 in the aux viewer).
inline constexpr std::size_t configBlockSize = 144;
inline constexpr const char* configFileName = "Lumeno.cfg";
inline constexpr const char* defaultBasePath = "gamedata\\textures\\";

// The base paths in a configuration block. Entries are separated by NUL, LF or
// CR LF; the first entry always counts (even when empty), and the list ends at the
// next empty entry or at the end of the block.
BasePaths parseConfigBlock(std::span<const std::uint8_t> block);

// The base paths in the first `blockSize` bytes of a configuration file; none when it
// is not a regular file or cannot be opened.
std::optional<BasePaths> readConfigFile(const std::string& path = configFileName,
                                        std::size_t blockSize = configBlockSize);

// Finds the image file of a texture. On success `foundPath` is the file-system path
// of the file that was found (separators as '/', each component as it is on disk).
// A '\' in a base path or name separates directories, and a path that does not exist
// as written is matched component by component ignoring letter case.
bool findTextureFile(const BasePaths& basePaths, const std::string& textureName, std::string& foundPath);

// One file as findTextureFile probes each candidate: `path` with '\' or '/' separators,
// tried as written, then component by component ignoring letter case; only a regular
// file that opens counts. Other lookups (motion files) share it.
bool findFileIgnoringCase(const std::string& path, std::string& foundPath);
