/*
 * Prints a double as printf's "%f" does by splitting its bits into an odd mantissa and a power of
 * two. Integers below 2^64 are printed directly. Fractions are scaled by 10^6 and rounded in 64-
 * or 128-bit integers. formatUnsigned writes the whole part, taking digits two at a time from the
 * pair table.
 */
#include "format_float.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace {

// The wide type of roundMillionths when mantissa * 10^6 needs more than 64 bits.
__extension__ typedef unsigned __int128 u128;

// Entry k, at offset 2k, holds the two characters of k from 00 to 99.
constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `pair` must be below 100.
char* putPair(char* out, std::uint32_t pair) {
    std::memcpy(out, digitPairs + 2 * pair, 2);
    return out + 2;
}

char* putText(char* out, const char* text, std::size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

// mantissa * 10^6 / 2^shift as whole units and millionths, rounded to nearest with
// ties to even, as glibc rounds in the default rounding mode. Wide holds
// mantissa * 10^6.
template <class Wide>
void roundMillionths(std::uint64_t mantissa, int shift, std::uint64_t& whole, std::uint32_t& fraction) {
    // With the mantissa below 2^44 this fits 64 bits, and below 2^53 it fits 128. shift is at
    // least 1, so `half` is defined.
    const Wide scaled = Wide{mantissa} * 1000000;
    Wide micros = scaled >> shift;
    const Wide rest = scaled & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (micros & 1) != 0)) ++micros;
    whole = static_cast<std::uint64_t>(micros / 1000000);
    fraction = static_cast<std::uint32_t>(micros % 1000000);
}

}  // namespace

// The digit count is found first so that digits can be written backwards from the end. The bound
// stops at 10^19 because 10^20 overflows.
char* formatUnsigned(char* out, std::uint64_t n) {
    int digits = 1;
    for (std::uint64_t bound = 10; digits < 20 && n >= bound; bound *= 10) ++digits;
    char* const end = out + digits;
    char* at = end;
    while (n >= 100) {
        at -= 2;
        std::memcpy(at, digitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10)
        std::memcpy(at - 2, digitPairs + 2 * n, 2);
    else
        at[-1] = static_cast<char>('0' + n);
    return end;
}

char* formatFixed6(char* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    // The exponent is biased; 0x7FF means infinity or NaN.
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        if (mantissa != 0) return negative ? putText(out, "-nan", 4) : putText(out, "nan", 3);
        return negative ? putText(out, "-inf", 4) : putText(out, "inf", 3);
    }
    // printf keeps the sign of negative zero and of values that round to zero.
    if (negative) *out++ = '-';
    if (biased == 0 && mantissa == 0) return putText(out, "0.000000", 8);
    if (biased != 0) mantissa |= std::uint64_t{1} << 52;
    // value = mantissa * 2^exponent, with the mantissa odd.
    int exponent = (biased != 0 ? biased : 1) - 1075;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;

    if (exponent >= 0) {
        // The integer would not fit 64 bits.
        if (std::bit_width(mantissa) + exponent > 64)
            return std::to_chars(out, out + fixed6Room, negative ? -value : value, std::chars_format::fixed, 6).ptr;
        return putText(formatUnsigned(out, mantissa << exponent), ".000000", 7);
    }
    const int shift = -exponent;
    std::uint64_t whole = 0;
    std::uint32_t fraction = 0;
    // For 2.5 the shift is 1: 5000000 >> 1 is 2500000 with no rest, giving whole 2 and fraction
    // 500000, so "2.500000". With shift 128 or more the value is below 2^-75, and whole and
    // fraction stay 0.
    if (mantissa < (std::uint64_t{1} << 44) && shift < 64)
        roundMillionths<std::uint64_t>(mantissa, shift, whole, fraction);  // every float below 2^24
    else if (shift < 128)
        roundMillionths<u128>(mantissa, shift, whole, fraction);  // below 2^73 before the shift
    out = formatUnsigned(out, whole);
    *out++ = '.';
    // The fraction, below 10^6, goes out as three pairs, keeping its leading zeros.
    out = putPair(out, fraction / 10000);
    out = putPair(out, fraction / 100 % 100);
    return putPair(out, fraction % 100);
}
