// Textures shared by the conversions of a folder run: each texture file is looked up,
// decoded and encoded as PNG once per run and handed to every model that uses it, from
// a cache bounded in bytes (the least recently used PNG goes first). With a textures
// folder, each texture is written there once as a PNG file instead, and the outputs
// refer to it. Safe to use from any number of threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "find_texture.h"

using SharedPng = std::shared_ptr<const std::vector<std::uint8_t>>;

class TextureCache {
public:
    static constexpr std::size_t defaultLimit = std::size_t{512} << 20;

    // `folder`: where PNG files are written; empty when the images are embedded.
    TextureCache(BasePaths basePaths, std::filesystem::path folder, std::size_t byteLimit = defaultLimit);

    const BasePaths& basePaths() const { return basePaths_; }
    bool writesFiles() const { return !folder_.empty(); }

    // The file that `name` is found as under the base paths, looked up once per name.
    bool find(const std::string& name, std::string& path);
    // The PNG of the texture file at `path`; null, with `why`, when it does not decode.
    SharedPng png(const std::string& path, std::string& why);
    // The PNG file in the textures folder that stands for the texture file at `path`.
    std::filesystem::path pngFileFor(const std::string& path) const;
    // Writes that PNG file unless it is already newer than `path`; once per run. False,
    // with `why`, when the texture does not decode or the file cannot be written.
    bool publish(const std::string& path, std::string& why);

    // What the cache holds now, in bytes of PNG data.
    std::size_t bytesHeld() const;

private:
    struct Entry {
        SharedPng png;
        std::list<std::string>::iterator age;
    };

    BasePaths basePaths_;
    std::filesystem::path folder_;
    std::size_t limit_;

    mutable std::mutex mutex_;                              // guards everything below
    std::unordered_map<std::string, std::string> foundAs_;  // name -> path, "" when not found
    std::unordered_map<std::string, Entry> pngs_;
    std::list<std::string> recent_;  // paths, most recently used first
    std::size_t held_ = 0;
    std::unordered_map<std::string, std::string> failures_;   // path -> why it does not decode
    std::map<std::filesystem::path, std::string> published_;  // PNG file -> texture path, "" on failure

    // The image library has one current image for the whole process.
    std::mutex decodeMutex_;
};

// A relative path as a URI reference: every byte but the unreserved ones and '/' is
// percent-encoded.
std::string uriOfPath(const std::filesystem::path& relative);
