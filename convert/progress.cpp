/*
 * Writes the folder run's report to one stream, with all state behind one mutex. Each public
 * method locks, updates the counts or the current name, and then either redraws the progress line
 * or prints a line of its own. The helpers named *Locked expect the mutex to be held already. A
 * message line first erases the progress line with a carriage return and erase-to-end-of-line,
 * prints itself, and then forces a redraw so the bar reappears below it. finish erases the bar for
 * good and prints the totals.
 */
#include "progress.h"

#include <algorithm>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

std::string clockTime(double seconds) {
    // Negative input counts as zero and fractions round to the nearest second, so 3724.6 becomes
    // 3725 and prints as "1:02:05", while 65 prints as "1:05" with the minutes unpadded.
    const auto whole = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

Progress::Progress(std::FILE* out, bool live) : out_(out), live_(live), start_(Clock::now()) {}

void Progress::setTotal(std::size_t total) {
    std::lock_guard lock(mutex_);
    total_ = total;
}

void Progress::skipped() {
    std::lock_guard lock(mutex_);
    // Skips are only counted: they add nothing to the done figure on the progress line and trigger
    // no redraw.
    ++counts_.skipped;
}

void Progress::started(const std::string& name) {
    std::lock_guard lock(mutex_);
    current_ = name;
    drawLocked(false);
}

void Progress::converted() {
    std::lock_guard lock(mutex_);
    ++counts_.converted;
    drawLocked(false);
}

void Progress::kept() {
    std::lock_guard lock(mutex_);
    ++counts_.kept;
    drawLocked(false);
}

void Progress::failed(const std::string& name, const std::string& why) {
    std::lock_guard lock(mutex_);
    ++counts_.failed;
    lineLocked("MORVANE: " + name + ": " + why);
}

void Progress::note(const std::string& line) {
    std::lock_guard lock(mutex_);
    lineLocked("MORVANE: " + line);
}

void Progress::finish(bool interrupted) {
    std::lock_guard lock(mutex_);
    // Erased first, so that the summary does not land after the progress text on the same row.
    clearLocked();
    if (interrupted) std::fputs("interrupted\n", out_);
    std::fprintf(out_, "converted %zu, kept %zu, failed %zu, skipped %zu, time %.1f s\n", counts_.converted,
                 counts_.kept, counts_.failed, counts_.skipped, secondsSince(start_));
    std::fflush(out_);
}

RunCounts Progress::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void Progress::lineLocked(const std::string& line) {
    clearLocked();
    std::fprintf(out_, "%s\n", line.c_str());
    // Forced, because the line just erased must come back even when the last draw was less than
    // 100 ms ago.
    drawLocked(true);
}

void Progress::clearLocked() {
    // There is nothing to erase when no line is shown, which is always the case when not live.
    if (!drawn_) return;
    std::fputs("\r\x1b[K", out_);
    drawn_ = false;
}

// At most ten redraws a second, whatever the rate of files.
void Progress::drawLocked(bool force) {
    if (!live_) return;
    const auto now = Clock::now();
    // The first draw and forced draws bypass the throttle.
    if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    // Done leaves out skipped files.
    const std::size_t done = counts_.converted + counts_.kept + counts_.failed;
    const double elapsed = secondsSince(start_);
    // Remaining time is the mean time per finished file times the files left: 10 done in 20 s out
    // of 50 gives 2 s × 40 = 80 s, shown as "1:20". The min keeps the unsigned subtraction from
    // wrapping when done exceeds the total, and "?" is shown until a file finishes.
    const std::string left =
        done == 0 ? "?" : clockTime(elapsed / double(done) * double(total_ - std::min(done, total_)));
    // The current name shortened from the left so that the line stays on one row.
    std::string name = current_;
    // Names over 40 bytes keep their last 37 bytes behind "...", giving 40. The cut then moves
    // right past UTF-8 continuation bytes (10xxxxxx), so no character is split, even if that makes
    // the name shorter.
    if (name.size() > 40) {
        std::size_t cut = name.size() - 37;
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            ++cut;  // whole UTF-8 characters
        name = "..." + name.substr(cut);
    }
    std::fprintf(out_, "\r\x1b[K[%zu/%zu] failed %zu  %s  elapsed %s, left %s", done, total_, counts_.failed,
                 name.c_str(), clockTime(elapsed).c_str(), left.c_str());
    std::fflush(out_);
    drawn_ = true;
}
