// The per-format checks behind checkImageFile. Each reads the file through a
// ByteReader and throws LoadFailure (failLoad) at the first fault.
#pragma once

#include <cstdint>

#include "byte_reader.h"
#include "image_check.h"

void checkDds(ByteReader& file);
void checkTga(ByteReader& file);
void checkPng(ByteReader& file);
void checkBmp(ByteReader& file);

// Fails unless 1 <= width, height <= maxImageSide and the pixel count is within limits.
void checkImageSize(const char* what, std::uint64_t width, std::uint64_t height, std::uint64_t depth = 1);
