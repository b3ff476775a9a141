#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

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
    if (path.empty()) return fail(ENOENT);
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
    // The buffer here is the only one: each flush is one write to the system.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    used_ = 0;
    flushed_ = 0;
    writeBackFrom_ = 0;
    errorNumber_ = 0;
    return true;
}

void OutputFile::writeDirect(const void* data, std::size_t size) {
    if (size == 0 || errorNumber_ != 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) errorNumber_ = errno != 0 ? errno : EIO;
    flushed_ += size;
    startWriteBack();
}

// A file that replaces another is written out to the disk when it is renamed into
// place (ext4 does so, so that a crash leaves the old file or the new one, not an
// empty one), and the rename waits for that. Starting the write-out as the bytes come,
// a few MiB at a time, lets the disk work while the conversion goes on: an 18 MiB
// file's rename took 13 to 15 ms, now 5 to 7. A hint only: its failure changes nothing.
void OutputFile::startWriteBack() {
    constexpr std::uint64_t step = std::uint64_t{4} << 20;
    if (tempPath_.empty() || flushed_ - writeBackFrom_ < step) return;
    ::sync_file_range(::fileno(file_), static_cast<off_t>(writeBackFrom_), static_cast<off_t>(flushed_ - writeBackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    writeBackFrom_ = flushed_;
}

void OutputFile::patch(std::uint64_t offset, const void* data, std::size_t size) {
    if (errorNumber_ != 0) return;
    if (!patchable() || offset + size > this->size()) {
        errorNumber_ = EINVAL;
        return;
    }
    if (offset >= flushed_) {
        std::memcpy(buffer_.get() + (offset - flushed_), data, size);
        return;
    }
    flush();
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(::fileno(file_), bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errorNumber_ = n < 0 ? errno : EIO;
            return;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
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

void OutputFile::zeroPadded(std::uint32_t value, int width) {
    char digits[24];
    const char* end = formatUnsigned(digits, value);
    for (auto n = end - digits; n < width; ++n) put('0');
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string_view fileNameOf(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}
