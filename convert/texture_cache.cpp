/*
 * Keeps the per-run answers behind mutex_: name lookups, decoded PNGs, failures, and the PNG files
 * published to the textures folder. png and publish first check under mutex_, then take
 * decodeMutex_ and check again before doing the slow work, so each texture is decoded or written
 * by one thread while lookups of finished entries never wait for a decode. Decoded PNGs sit in
 * pngs_ with an iterator into recent_, which orders paths by use. A hit moves its path to the
 * front, and each insert evicts from the back until the byte total fits. Failures are remembered
 * by path and are shared between png and publish.
 */
#include "texture_cache.h"

#include <optional>

#include "embedded_textures.h"
#include "output_file.h"

namespace fs = std::filesystem;

TextureCache::TextureCache(BasePaths basePaths, fs::path folder, std::size_t byteLimit)
    : basePaths_(std::move(basePaths)), folder_(std::move(folder)), limit_(byteLimit) {}

bool TextureCache::find(const std::string& name, std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (const auto known = foundAs_.find(name); known != foundAs_.end()) {
            path = known->second;
            // A remembered miss is stored as an empty path, so it answers false without searching
            // again.
            return !path.empty();
        }
    }
    // The search runs outside the lock. Two threads asking for a new name at once may both search,
    // and emplace keeps whichever result is stored first.
    std::string found;
    if (!findTextureFile(basePaths_, name, found)) found.clear();
    std::lock_guard lock(mutex_);
    foundAs_.emplace(name, found);
    path = found;
    return !path.empty();
}

SharedPng TextureCache::png(const std::string& path, std::string& why) {
    // Returns the cached PNG and marks it most recently used, or sets why from a remembered
    // failure. why must be empty on entry, because a non-empty why is read as a failure.
    const auto lookUp = [&]() -> SharedPng {
        std::lock_guard lock(mutex_);
        if (const auto known = pngs_.find(path); known != pngs_.end()) {
            recent_.splice(recent_.begin(), recent_, known->second.age);
            return known->second.png;
        }
        if (const auto failed = failures_.find(path); failed != failures_.end()) why = failed->second;
        return nullptr;
    };
    if (SharedPng cached = lookUp(); cached || !why.empty()) return cached;
    // One decode at a time; a thread that waited here finds what the other one made.
    std::lock_guard decoding(decodeMutex_);
    if (SharedPng cached = lookUp(); cached || !why.empty()) return cached;
    auto made = std::make_shared<std::vector<std::uint8_t>>();
    if (!textureFileAsPng(path, *made, why)) {
        std::lock_guard lock(mutex_);
        // A failure is kept for the rest of the run, so later requests get the same why without
        // decoding again.
        failures_.emplace(path, why);
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    held_ += made->size();
    recent_.push_front(path);
    pngs_.emplace(path, Entry{made, recent_.begin()});
    // The PNG just made stays even when it alone is over the limit.
    while (held_ > limit_ && recent_.size() > 1) {
        // Evicting drops only the cache's own reference; a caller still holding a returned
        // SharedPng keeps those bytes alive. Example: with a 512 MiB limit and 500 MiB held, a 20
        // MiB PNG brings held_ to 520 MiB, and the oldest entries go until it is at most 512 MiB.
        const auto oldest = pngs_.find(recent_.back());
        held_ -= oldest->second.png->size();
        pngs_.erase(oldest);
        recent_.pop_back();
    }
    return made;
}

fs::path TextureCache::pngFileFor(const std::string& path) const {
    // The texture's own path without its root, "." and "..", so that it stays inside
    // the folder whatever the base paths are.
    fs::path inside;
    // Example: "/data/tex/../wood.dds" has the relative path "data/tex/../wood.dds". Dropping ".."
    // gives folder/data/tex/wood.png. Different texture paths can therefore map to one PNG file,
    // which publish detects.
    for (const fs::path& part : fs::path(path).relative_path())
        if (part != "." && part != ".." && !part.empty()) inside /= part;
    // A path with nothing left, such as "/", becomes texture.png.
    if (inside.empty()) inside = "texture";
    inside.replace_extension(".png");
    return folder_ / inside;
}

bool TextureCache::publish(const std::string& path, std::string& why) {
    const fs::path file = pngFileFor(path);
    // Answers from published_ alone. It gives true when this path already owns the file, and false
    // with why when another path owns it or the earlier attempt failed. It gives nullopt when the
    // file has not been tried yet.
    const auto answered = [&]() -> std::optional<bool> {
        std::lock_guard lock(mutex_);
        const auto done = published_.find(file);
        if (done == published_.end()) return std::nullopt;
        if (done->second == path) return true;
        if (!done->second.empty()) {
            why = "its PNG file '" + file.string() + "' is taken by '" + done->second + "'";
        } else {
            const auto failed = failures_.find(path);
            why = failed != failures_.end() ? failed->second : "cannot write '" + file.string() + "'";
        }
        return false;
    };
    if (const auto answer = answered()) return *answer;
    // Serialised with the decoding: each file is written by one thread, once.
    std::lock_guard writing(decodeMutex_);
    if (const auto answer = answered()) return *answer;
    std::error_code error;
    // An existing PNG newer than its source is reused without decoding; an error reading either
    // time counts as stale.
    const auto pngTime = fs::last_write_time(file, error);
    bool ok = false;
    if (!error) {
        const auto sourceTime = fs::last_write_time(path, error);
        ok = !error && pngTime > sourceTime;  // written by an earlier run and still current
    }
    if (!ok) {
        std::vector<std::uint8_t> png;
        OutputFile out;
        fs::create_directories(file.parent_path(), error);
        // The PNG is built in a local buffer rather than taken from the cache, and bytes are
        // written only after it decodes and the file opens.
        ok = textureFileAsPng(path, png, why) && out.open(file.string(), why);
        if (ok) {
            out.bytes(png.data(), png.size());
            ok = out.close(why);
        }
    }
    std::lock_guard lock(mutex_);
    // Recorded whether it succeeded or not, so the file is tried once per run; an empty owner
    // marks a failed attempt.
    published_.emplace(file, ok ? path : std::string());
    if (!ok) failures_.emplace(path, why);
    return ok;
}

std::size_t TextureCache::bytesHeld() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::string uriOfPath(const fs::path& relative) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri;
    // Bytes are encoded one at a time, so "my tex/ä.png" becomes "my%20tex/%C3%A4.png", with each
    // of the two UTF-8 bytes of ä escaped on its own.
    for (const char c : relative.generic_string()) {
        const auto b = static_cast<unsigned char>(c);
        // Only ASCII letters and digits pass; the byte check keeps isalnum from letting through
        // bytes at or above 0x80 under some locale.
        if (std::isalnum(b) != 0 && b < 0x80)
            uri += c;
        else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            uri += c;
        else
            uri += {'%', hex[b >> 4], hex[b & 15]};
    }
    return uri;
}
