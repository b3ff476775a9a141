// printf-style formatting into a std::string, for overlay lines, titles and panels.
#pragma once

#include <string>

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
