#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "output_file.h"
#include "temp_dir.h"

namespace {

std::string printfFixed(double value) {
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Writes every value with OutputFile::fixed and compares the file with what
// snprintf gives, value by value.
void expectSameAsPrintf(const std::vector<double>& values) {
    TempDir dir;
    const std::string path = dir / "fixed.txt";
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(path, error)) << error;
    for (double v : values) {
        out.fixed(v);
        out.put('\n');
    }
    ASSERT_TRUE(out.close(error)) << error;
    const std::string text = readFile(path);
    std::size_t at = 0;
    for (double v : values) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(at, end - at), printfFixed(v))
            << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(v);
        at = end + 1;
    }
    EXPECT_EQ(at, text.size());
}

TEST(OutputFile, FixedMatchesPrintfOnAwkwardValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.5, -12.25,
        // Halfway cases at the sixth decimal: binary values that sit exactly on, or
        // just beside, the rounding boundary.
        0.0000005, 0.0000015, 0.0000025, 1.0000005, 2.5e-7, 4.999999e-7, 5.000001e-7, 0.1234565, 0.9999995,
        999999.9999995, double(0.1f), double(0.3f), double(1.0f / 3.0f), double(-0.0000005f),
        // Large and tiny.
        1e15, 123456789012345678.0, 1e38, double(std::numeric_limits<float>::max()), 1e300,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1e-300,
        std::numeric_limits<double>::denorm_min(), double(std::numeric_limits<float>::denorm_min()),
        // Not numbers.
        inf, -inf, nan, -nan};
    expectSameAsPrintf(values);
}

// Floats (what the writers print) and doubles from random bit patterns.
TEST(OutputFile, FixedMatchesPrintfOnRandomBitPatterns) {
    std::mt19937_64 random(20120701);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) values.push_back(double(std::bit_cast<float>(std::uint32_t(random()))));
    for (int i = 0; i < 2000; ++i) values.push_back(std::bit_cast<double>(random()));
    // Floats of an ordinary size, where the six decimals matter most.
    std::uniform_real_distribution<float> ordinary(-1000.0f, 1000.0f);
    for (int i = 0; i < 20000; ++i) values.push_back(double(ordinary(random)));
    expectSameAsPrintf(values);
}

TEST(OutputFile, IntegersAndPadding) {
    TempDir dir;
    const std::string path = dir / "numbers.txt";
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(path, error)) << error;
    out.number(0);
    out.put(' ');
    out.number(-42);
    out.put(' ');
    out.number(4294967295);
    out.put(' ');
    out.zeroPadded(7, 5);
    out.put(' ');
    out.zeroPadded(123456, 5);
    out.put(' ');
    out.zeroPadded(0, 3);
    ASSERT_TRUE(out.close(error)) << error;
    EXPECT_EQ(readFile(path), "0 -42 4294967295 00007 123456 000");
}

// More than one buffer's worth, mixed text and numbers: nothing lost at the seams.
TEST(OutputFile, LongOutputKeepsEveryByte) {
    TempDir dir;
    const std::string path = dir / "long.txt";
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(path, error)) << error;
    std::string expected;
    const std::string block(3000, 'x');
    for (int i = 0; i < 1000; ++i) {
        out.put(block);
        out.fixed(i * 0.5);
        out.u32(0x0A0D0A0Du);
        expected += block + printfFixed(i * 0.5) + "\r\n\r\n";
    }
    out.put(std::string(3 << 20, 'y'));  // larger than the buffer
    expected += std::string(3 << 20, 'y');
    ASSERT_TRUE(out.close(error)) << error;
    EXPECT_TRUE(readFile(path) == expected);
}

}  // namespace
