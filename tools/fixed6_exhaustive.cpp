// fixed6_exhaustive: compares formatFixed6 with snprintf("%f") on every float, all
// 2^32 bit patterns, on as many threads as asked (default: every core). A one-off
// check, not part of the test suite: it takes tens of minutes.
//
//   fixed6_exhaustive [threads]
//
// Prints the first differences, then the count and the time; exit status 0 when there
// are none.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "format_float.h"

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
    if (threads == 0 || threads > 256) {
        std::fputs("usage: fixed6_exhaustive [threads]\n", stderr);
        return 2;
    }
    constexpr std::uint64_t patterns = std::uint64_t{1} << 32;
    constexpr std::uint64_t slice = std::uint64_t{1} << 20;  // patterns per unit of work
    std::atomic<std::uint64_t> next{0}, differences{0}, done{0};
    std::mutex printing;
    const auto start = std::chrono::steady_clock::now();

    const auto work = [&] {
        char expected[64], actual[fixed6Room];
        for (std::uint64_t first; (first = next.fetch_add(slice)) < patterns;) {
            for (std::uint64_t bits = first; bits < first + slice; ++bits) {
                const double value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
                const int size = std::snprintf(expected, sizeof expected, "%f", value);
                const char* end = formatFixed6(actual, value);
                if (end - actual == size && std::memcmp(actual, expected, static_cast<std::size_t>(size)) == 0)
                    continue;
                if (differences.fetch_add(1) < 20) {
                    const std::lock_guard lock(printing);
                    std::printf("0x%08llx: printf %s, formatFixed6 %.*s\n", static_cast<unsigned long long>(bits),
                                expected, static_cast<int>(end - actual), actual);
                }
            }
            const std::uint64_t finished = done.fetch_add(slice) + slice;
            if (finished % (patterns / 16) == 0) {
                const std::lock_guard lock(printing);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::printf("%3.0f%% after %.0f s\n", 100.0 * double(finished) / double(patterns), seconds);
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu bit patterns, %llu differences, %.0f s on %u threads\n",
                static_cast<unsigned long long>(patterns), static_cast<unsigned long long>(differences.load()),
                seconds, threads);
    return differences.load() == 0 ? 0 : 1;
}
