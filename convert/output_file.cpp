#include "output_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// 2 when this process may run on more than one processor, else 1.
unsigned freeThreads() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return CPU_COUNT(&allowed) > 1 ? 2 : 1;
}

// Formatted text in memory, growing as it fills.
class TextBlock : public TextBuffer {
public:
    TextBlock() = default;
    std::string_view text() const { return {buffer_.get(), used_}; }
    void clear() { used_ = 0; }

private:
    void makeRoom(std::size_t size) override {
        const std::size_t grown = std::max({2 * capacity_, used_ + size, std::size_t{1} << 16});
        auto bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (used_ != 0) std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
};

// The permission bits that a plain create of a new file gives under the current umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    if (!file_) return;
    std::fclose(file_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

bool OutputFile::open(const std::string& path, std::string& error) {
    path_ = path;
    tempPath_.clear();
    finalPath_ = path;
    const auto fail = [&](int number) {
        error = "cannot create '" + path + "': " + std::strerror(number);
        return false;
    };
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe holds no file to keep: written directly.
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) return fail(errno);
    } else {
        // A link keeps pointing where it did: its target is what gets replaced.
        if (exists) {
            char resolved[PATH_MAX];
            if (::realpath(path.c_str(), resolved)) finalPath_ = resolved;
        }
        const auto cut = finalPath_.find_last_of('/');
        const std::string folder = cut == std::string::npos ? std::string() : finalPath_.substr(0, cut + 1);
        const std::string name = finalPath_.substr(cut == std::string::npos ? 0 : cut + 1);
        std::string temp = folder + "." + name.substr(0, 200) + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) return fail(errno);
        // The mode that the file would have had if it had been written in place.
        if (::fchmod(fd, exists ? existing.st_mode & 07777 : newFileMode()) != 0 ||
            !(file_ = ::fdopen(fd, "wb"))) {
            const int number = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(number);
        }
        tempPath_ = std::move(temp);
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    capacity_ = capacity;
    used_ = 0;
    threads_ = threadSetting_ != 0 ? threadSetting_.load() : freeThreads();
    errorNumber_ = 0;
    return true;
}

void OutputFile::writeDirect(const void* data, std::size_t size) {
    if (size == 0 || errorNumber_ != 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) errorNumber_ = errno != 0 ? errno : EIO;
}

void OutputFile::makeRoom(std::size_t size) {
    flush();
    if (size > capacity_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(size);
        capacity_ = size;
    }
}

void OutputFile::formatInBlocks(std::size_t count,
                                const std::function<void(TextBuffer&, std::size_t first, std::size_t last)>& format) {
    const std::size_t blocks = (count + blockRecords - 1) / blockRecords;
    const auto formatBlock = [&](TextBuffer& text, std::size_t block) {
        format(text, block * blockRecords, std::min(count, (block + 1) * blockRecords));
    };
    // This thread formats the even blocks straight into the file's buffer; a second
    // one formats the odd blocks into two blocks of memory in turn, which this thread
    // writes after the even block before each.
    TextBlock spare[2];
    std::mutex lock;
    std::condition_variable changed;
    std::size_t formatted = 0, written = 0;  // odd blocks so far, by each thread
    const auto waitUntil = [&](auto ready) {
        std::unique_lock held(lock);
        changed.wait(held, ready);
    };
    const auto advance = [&](std::size_t& counter) {
        {
            const std::lock_guard held(lock);
            ++counter;
        }
        changed.notify_all();
    };
    std::thread worker([&] {
        for (std::size_t block = 1, k = 0; block < blocks; block += 2, ++k) {
            waitUntil([&] { return k < written + 2; });
            spare[k % 2].clear();
            formatBlock(spare[k % 2], block);
            advance(formatted);
        }
    });
    for (std::size_t block = 0, k = 0; block < blocks; block += 2, ++k) {
        formatBlock(*this, block);
        if (block + 1 == blocks) break;
        waitUntil([&] { return k < formatted; });
        const std::string_view text = spare[k % 2].text();
        bytes(text.data(), text.size());
        advance(written);
    }
    worker.join();
}

void OutputFile::flush() {
    writeDirect(buffer_.get(), used_);
    used_ = 0;
}

bool OutputFile::close(std::string& error) {
    if (!file_) return false;
    flush();
    if (std::fflush(file_) != 0 && errorNumber_ == 0) errorNumber_ = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && errorNumber_ == 0) errorNumber_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (errorNumber_ == 0 && !tempPath_.empty() && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        errorNumber_ = errno;
    if (errorNumber_ != 0) {
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
        error = "cannot write '" + path_ + "': " + std::strerror(errorNumber_);
        return false;
    }
    return true;
}

std::string_view fileNameOf(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}
