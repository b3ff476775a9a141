// "%f" without printf: a value with six decimals, byte for byte what glibc's printf
// gives, from exact integer arithmetic on the binary mantissa and exponent.
#pragma once

#include <bit>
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

// The decimal digits of n below 10^8, computed in a register for numbers that are
// written more than once: `text` holds the characters, the first in its lowest byte
// (as a little-endian store puts them), and `size` says how many there are.
struct Digits {
    std::uint64_t text;
    int size;
};
inline Digits digitsBelow1e8(std::uint32_t n) {
    static_assert(std::endian::native == std::endian::little, "the digits are laid out for a little-endian store");
    // Two groups of four digits, then four of two, then eight of one, each group in
    // a lane of its own; the multiplications divide every lane at once.
    const std::uint64_t fours = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000Full;
    const std::uint64_t ones = tens | ((twos - tens * 10) << 8);
    int size = 1;
    for (std::uint32_t bound = 10; size < 8 && n >= bound; bound *= 10) ++size;
    return {(ones + 0x3030303030303030ull) >> (8 * (8 - size)), size};
}
