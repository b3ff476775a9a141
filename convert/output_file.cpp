#include "output_file.h"

#include <cerrno>

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

bool OutputFile::open(const std::string& path, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    used_ = 0;
    errorNumber_ = 0;
    return true;
}

void OutputFile::writeDirect(const void* data, std::size_t size) {
    if (size == 0 || errorNumber_ != 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) errorNumber_ = errno != 0 ? errno : EIO;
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
    if (errorNumber_ != 0) {
        error = "cannot write '" + path_ + "': " + std::strerror(errorNumber_);
        return false;
    }
    return true;
}

void OutputFile::zeroPadded(std::uint32_t value, int width) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto n = end - digits; n < width; ++n) put('0');
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string_view fileNameOf(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}
