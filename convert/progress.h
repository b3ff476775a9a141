// The folder mode's report on stderr: one line per failure, a progress line updated in
// place when stderr is a terminal, and the closing summary. Safe to call from any
// thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

struct RunCounts {
    std::size_t converted = 0, kept = 0, failed = 0, skipped = 0;
};

class Progress {
public:
    // `live`: draw the progress line (only for a terminal).
    Progress(std::FILE* out, bool live);

    void setTotal(std::size_t total);
    void skipped();
    void started(const std::string& name);
    void converted();
    void kept();
    // One line naming the file and the reason; counts as a failure.
    void failed(const std::string& name, const std::string& why);
    // A line of its own that does not count (a skipped link, a texture note).
    void note(const std::string& line);
    // Clears the progress line and prints the summary line.
    void finish(bool interrupted);

    RunCounts counts() const;

private:
    void drawLocked(bool force);
    void clearLocked();
    void lineLocked(const std::string& line);

    std::FILE* out_;
    bool live_;
    mutable std::mutex mutex_;
    RunCounts counts_;
    std::size_t total_ = 0;
    std::string current_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, lastDraw_;
};

// "1:05" style time of a number of seconds.
std::string clockTime(double seconds);
