// "%f" without printf: a value with six decimals, byte for byte what glibc's printf
// gives, from exact integer arithmetic on the binary mantissa and exponent.
#pragma once

#include <cstddef>
#include <cstdint>

// The most characters that formatFixed6 writes: "-", 309 integer digits of the largest
// double, the point and six decimals.
inline constexpr std::size_t fixed6Room = 317;

// Writes `value` as printf("%f", value) does into `out` (room for fixed6Room
// characters) and returns the end. Values from 2^64 up take the general conversion.
char* formatFixed6(char* out, double value);

// Decimal digits of n, as printf("%llu") gives them; at most 20 characters.
char* formatUnsigned(char* out, std::uint64_t n);
