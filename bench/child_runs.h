// Child processes of the benchmarks, timed and with their peak memory: the program
// runs itself in a measuring mode that spawns the command (see measure below).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace benchruns {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Run {
    bool started = false;
    int exitCode = -1;
    double seconds = 0;
    double peakMiB = 0;
    std::string out, err;
};

// Measuring mode, `bench_... --measure report command...`: runs the command and
// writes "seconds peak-KiB exit-code" to `report`. The peak that wait4 reports for a
// child starts at the high-water mark of the process that forked it, so children are
// forked from this small, freshly started process and never from the benchmark itself,
// which holds the generated model.
inline int measure(char** argv) {
    const char* report = argv[0];
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return 127;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 127;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* out = std::fopen(report, "w");
    if (!out) return 127;
    std::fprintf(out, "%.6f %ld %d\n", seconds, usage.ru_maxrss, exitCode);
    return std::fclose(out) == 0 ? 0 : 127;
}

// Runs one command (searched on PATH) through the measuring mode, with its output in
// `logBase`.out and .err.
inline Run runChild(const std::vector<std::string>& command, const fs::path& logBase) {
    Run run;
    const std::string outPath = logBase.string() + ".out", errPath = logBase.string() + ".err";
    const std::string reportPath = logBase.string() + ".report";
    fs::remove(reportPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> full = {"/proc/self/exe", "--measure", reportPath};
    full.insert(full.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const std::string& a : full) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return run;
    long peakKiB = 0;
    std::ifstream report(reportPath);
    if (!(report >> run.seconds >> peakKiB >> run.exitCode)) return run;
    run.started = true;
    run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

// The fastest time and the largest peak of `repeats` runs; stops at the first run
// that fails to start.
inline Run best(const std::vector<std::string>& command, const fs::path& logBase, int repeats) {
    Run kept;
    for (int i = 0; i < repeats; ++i) {
        Run run = runChild(command, logBase);
        if (!run.started) return run;
        const double peak = std::max(kept.peakMiB, run.peakMiB);
        if (i == 0 || run.seconds < kept.seconds) kept = std::move(run);
        kept.peakMiB = peak;
    }
    return kept;
}

}  // namespace benchruns
