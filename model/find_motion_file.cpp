// findMotionFile: the meshes folders a reference may be relative to, each probed by
// the texture lookup's file probe.
#include <algorithm>
#include <cctype>

#include "find_texture.h"
#include "motion_files.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The path up to and including the nearest folder above `path`'s last component whose
// name is `folder` (ignoring case); none when there is no such folder.
std::optional<std::string> nearestAncestorNamed(const std::string& path, std::string_view folder) {
    std::size_t end = path.size();
    // Drop the last component (the model file itself).
    while (end > 0 && !isSeparator(path[end - 1])) --end;
    while (end > 0) {
        while (end > 0 && isSeparator(path[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && !isSeparator(path[start - 1])) --start;
        if (equalsIgnoringCase(std::string_view(path).substr(start, end - start), folder))
            return path.substr(0, end);
        end = start;
    }
    return std::nullopt;
}

// The folder named `sibling` beside the last folder of `base`, when that folder is
// named `folder` (ignoring case).
std::optional<std::string> siblingOf(const std::string& base, std::string_view folder, std::string_view sibling) {
    std::size_t end = base.size();
    while (end > 0 && isSeparator(base[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !isSeparator(base[start - 1])) --start;
    if (end == start || !equalsIgnoringCase(std::string_view(base).substr(start, end - start), folder))
        return std::nullopt;
    return base.substr(0, start) + std::string(sibling);
}

}  // namespace

std::optional<std::string> findMotionFile(const std::string& modelPath, const std::string& reference,
                                          const std::vector<std::string>& basePaths) {
    std::vector<std::string> folders;
    if (auto meshes = nearestAncestorNamed(modelPath, "meshes")) folders.push_back(std::move(*meshes));
    const std::size_t prefixCount = basePaths.empty() ? 1 : basePaths.size();
    for (std::size_t i = 0; i < prefixCount; ++i) {
        const std::string base = basePaths.empty() ? std::string() : basePaths[i];
        if (i > 0 && base.empty()) break;
        if (auto meshes = siblingOf(base, "textures", "meshes")) folders.push_back(std::move(*meshes));
        folders.push_back(base.empty() || isSeparator(base.back()) ? base + "meshes" : base + "/meshes");
    }
    for (const std::string& folder : folders) {
        std::string found;
        if (findFileIgnoringCase(folder + "/" + reference + ".omf", found)) return found;
    }
    return std::nullopt;
}
