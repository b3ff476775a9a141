// findTextureFile: base path by base path, the candidates name.dds, .tga, .png and
// .bmp, each probed as written and then with letter case ignored; and the base paths
// read from the configuration file.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "find_texture.h"
#include "unique_file.h"

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.empty() ? "." : path.c_str(), &info) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entry of `directory` whose name equals `name` ignoring letter case; the first
// in byte order when several do.
bool findEntryIgnoringCase(const std::string& directory, const std::string& name, std::string& entry) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
    if (!dir) return false;
    const std::string wanted = lowerCase(name);
    bool found = false;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string candidate = e->d_name;
        if (lowerCase(candidate) == wanted && (!found || candidate < entry)) {
            entry = candidate;
            found = true;
        }
    }
    return found;
}

// The path as it exists on disk: each component that does not exist as written is
// replaced by the directory entry that matches it ignoring letter case.
bool resolveIgnoringCase(const std::string& path, std::string& resolved) {
    resolved = path.starts_with('/') ? "/" : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        const std::string directory = resolved;
        if (!resolved.empty() && !resolved.ends_with('/')) resolved += '/';
        if (component == "." || component == ".." || exists(resolved + component)) {
            resolved += component;
            continue;
        }
        std::string entry;
        if (!findEntryIgnoringCase(directory, component, entry)) return false;
        resolved += entry;
    }
    return true;
}

// Only a regular file counts: a directory would open here and then fail to load,
// hiding the candidates after it.
bool opensForReading(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Probes one candidate path as stored (with '\' separators) and sets `foundPath`.
bool probe(const std::string& candidate, std::string& foundPath) {
    std::string path = candidate;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (opensForReading(path)) {
        foundPath = path;
        return true;
    }
    std::string resolved;
    if (resolveIgnoringCase(path, resolved) && opensForReading(resolved)) {
        foundPath = resolved;
        return true;
    }
    return false;
}

}  // namespace

bool findTextureFile(const BasePaths& basePaths, const std::string& textureName, std::string& foundPath) {
    if (contains(textureName, "prop_fake") || contains(textureName, "_fuflo")) return false;
    const bool driveLetter = textureName.size() >= 2 && textureName[1] == ':';
    const std::size_t prefixCount = basePaths.empty() ? 1 : basePaths.size();
    for (std::size_t i = 0; i < prefixCount; ++i) {
        const std::string prefix = basePaths.empty() ? std::string() : basePaths[i];
        if (i > 0 && prefix.empty()) break;
        const std::string stem = prefix + textureName;
        if (probe((driveLetter ? textureName : stem) + ".dds", foundPath) || probe(stem + ".tga", foundPath) ||
            probe(stem + ".png", foundPath) || probe(stem + ".bmp", foundPath))
            return true;
    }
    return false;
}

bool findFileIgnoringCase(const std::string& path, std::string& foundPath) { return probe(path, foundPath); }

BasePaths parseConfigBlock(std::span<const std::uint8_t> block) {
    BasePaths paths;
    std::string entry;
    std::size_t i = 0;
    for (;;) {
        const bool atEnd = i >= block.size();
        const std::uint8_t c = atEnd ? 0 : block[i];
        const bool crlf = c == '\r' && i + 1 < block.size() && block[i + 1] == '\n';
        if (atEnd || c == 0 || c == '\n' || crlf) {
            if (entry.empty() && !paths.empty()) break;
            paths.push_back(std::move(entry));
            entry.clear();
            if (atEnd) break;
            i += crlf ? 2 : 1;
            continue;
        }
        entry += static_cast<char>(c);
        ++i;
    }
    return paths;
}

std::optional<BasePaths> readConfigFile(const std::string& path, std::size_t blockSize) {
    // A directory of that name opens but holds no configuration.
    struct stat info;
    const bool regular = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const UniqueFile file = regular ? openFile(path, "rb") : UniqueFile();
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> block(blockSize);
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    return parseConfigBlock({block.data(), got});
}
