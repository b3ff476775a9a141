#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "format_float.h"

namespace {

// Counts the values that formatFixed6 writes differently from snprintf("%f") and
// reports the first few.
class Comparison {
public:
    void check(double value) {
        char expected[512], actual[fixed6Room + 1];
        const int size = std::snprintf(expected, sizeof expected, "%f", value);
        const char* end = formatFixed6(actual, value);
        if (end - actual == size && std::memcmp(actual, expected, static_cast<std::size_t>(size)) == 0) return;
        if (++differences_ <= 5)
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value) << ": printf gives "
                          << expected << ", formatFixed6 gives " << std::string(static_cast<const char*>(actual), end);
    }
    void checkFloat(std::uint32_t bits) { check(double{std::bit_cast<float>(bits)}); }
    ~Comparison() { EXPECT_EQ(differences_, 0u); }

private:
    std::uint64_t differences_ = 0;
};

TEST(FormatFixed6, ChosenValuesAsPrintf) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Comparison compare;
    for (double v : {
             // Signs of zero and of values that round to zero.
             0.0, -0.0, 1e-7, -1e-7, -4.9e-7, double(-0.0000005f), double(std::numeric_limits<float>::denorm_min()),
             -std::numeric_limits<double>::denorm_min(),
             // Ties at the seventh decimal (exact in binary), to even both ways.
             0.0078125, 0.0234375, -0.0390625, 1.0000005, 0.9999995, 999999.9999995, 0.5, -12.25,
             // Carries through every digit, and the largest 64-bit whole numbers.
             9.9999995, 99999.9999999, 18446744073709549568.0, 18446744073709551616.0,
             // Large magnitudes, the general path.
             1e38, double(std::numeric_limits<float>::max()), -1e300, std::numeric_limits<double>::max(),
             // Doubles whose millionths need more than 64 bits.
             123456789012345.678, 4503599627370495.5, 1e-300,
             // Not numbers, as glibc prints them.
             inf, -inf, nan, -nan, std::bit_cast<double>(std::uint64_t{0x7FF0000000000001})})
        compare.check(v);
}

// Every float of three binades: where values round to 0 or 0.000001, where the
// sixth decimal is mostly exact, and the last binade with a fraction.
TEST(FormatFixed6, WholeBinadesAsPrintf) {
    Comparison compare;
    for (int binade : {-21, 0, 23}) {
        const auto first = static_cast<std::uint32_t>(binade + 127) << 23;
        for (std::uint32_t bits = first; bits < first + (1u << 23); ++bits) compare.checkFloat(bits);
    }
}

// Random bit patterns: floats (every exponent, NaN payloads, subnormals), the doubles
// that 1 - v gives for floats v, and arbitrary doubles.
TEST(FormatFixed6, RandomBitPatternsAsPrintf) {
    std::mt19937_64 random(20261212);
    Comparison compare;
    for (int i = 0; i < 16'000'000; ++i) compare.checkFloat(static_cast<std::uint32_t>(random()));
    for (int i = 0; i < 1'000'000; ++i)
        compare.check(1.0 - double{std::bit_cast<float>(static_cast<std::uint32_t>(random()))});
    for (int i = 0; i < 200'000; ++i) compare.check(std::bit_cast<double>(random()));
}

// Integers through both formatters: every digit count, the carries between the
// lanes of digitsBelow1e8, and random values.
TEST(FormatUnsigned, DigitsAsPrintf) {
    std::vector<std::uint64_t> values = {0, 1, 9, 10, 11, 99, 100, 101, 999, 1000, 9999, 10000, 10001, 99999, 100000,
                                         999999, 1000000, 9999999, 10000000, 12345678, 99999999, 100000000,
                                         4294967295u, 18446744073709551615u};
    std::mt19937_64 random(7);
    for (int i = 0; i < 1'000'000; ++i) values.push_back(random() % 100000000);
    for (std::uint64_t n : values) {
        char expected[32], actual[32];
        std::snprintf(expected, sizeof expected, "%llu", static_cast<unsigned long long>(n));
        ASSERT_EQ(std::string(actual, formatUnsigned(actual, n)), expected);
        if (n >= 100000000) continue;
        const Digits digits = digitsBelow1e8(static_cast<std::uint32_t>(n));
        std::memcpy(actual, &digits.text, 8);
        ASSERT_EQ(std::string(actual, static_cast<std::size_t>(digits.size)), expected);
    }
}

}  // namespace
