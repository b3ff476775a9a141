// Structure and size checks of texture image files, run before the image library
// decodes them. The image library trusts the sizes in a file's header: a DDS whose
// header promises more data than the file holds is read out of bounds, huge
// dimensions crash it, and a PNG cut off before its image data hangs it. A file that
// passes these checks holds every byte that the header promises, within sane sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class ImageType { dds, tga, png, bmp };

// Largest width, height (and DDS depth) accepted, and the largest pixel count.
inline constexpr std::uint32_t maxImageSide = 16384;
inline constexpr std::uint64_t maxImagePixels = std::uint64_t{1} << 26;

// The image type told by a path's extension (letter case ignored).
std::optional<ImageType> imageTypeOfPath(const std::string& path);

// True when the file is a whole, sane image of this type; otherwise false and `why`
// says what is wrong.
bool checkImageFile(std::span<const std::uint8_t> file, ImageType type, std::string& why);
