// The one default texture: texture identities, the kept images and reloads.
#include "default_texture.h"

namespace {

// The size counted against the cache limit is the pixel buffer alone, width times height times
// components; a 256x256 RGB image counts 196608 bytes.
std::size_t imageBytes(const TextureImage& image) { return image.pixels.size(); }

// Keeps the image if it fits under the limit.
const TextureImage& keep(ImageCache& cache, std::uint32_t identity, TextureImage image, TextureImage& scratch) {
    // Returns a reference either into the map or into the caller's `scratch`, so the caller must
    // use the image before `scratch` goes away. Example: with a 128 MiB limit, 127 MiB used and a
    // 4 MiB image, 131 > 128, so the image lands in scratch and usedBytes stays at 127 MiB. An
    // identity that is already kept is not replaced.
    const std::size_t bytes = imageBytes(image);
    if (cache.usedBytes + bytes > cache.limitBytes || cache.images.contains(identity)) {
        scratch = std::move(image);
        return scratch;
    }
    cache.usedBytes += bytes;
    // References to unordered_map elements stay valid when later inserts rehash, so a returned
    // reference into the cache remains usable.
    return cache.images.emplace(identity, std::move(image)).first->second;
}

std::optional<TextureImage> decodeTexture(const BasePaths& basePaths, const std::string& name) {
    std::string path;
    // Finds the file and decodes it into the image library's current image, then converts that
    // image; any failing step gives nullopt.
    if (!findTextureFile(basePaths, name, path) || !loadImage(path)) return std::nullopt;
    return imageForUpload();
}

}  // namespace

std::uint32_t loadTextureIdentity(DefaultTexture& texture, const Material& material, std::uint32_t index) {
    std::optional<TextureImage> image = decodeTexture(texture.basePaths, material.textureName);
    if (!image) return 0;
    // Only the first material whose texture loads gets identity 1; heldIdentity is nonzero from
    // then on. Example: material 0 missing, material 2 loads first (1), material 3 next (4).
    const bool first = texture.heldIdentity == 0;
    const std::uint32_t identity = first ? 1 : index + 1;
    TextureImage scratch;
    const TextureImage& kept = keep(texture.cache, identity, std::move(*image), scratch);
    if (first) {
        defineTextureLevel0(kept);
        texture.heldIdentity = identity;
    }
    return identity;
}

bool reloadTexture(DefaultTexture& texture, const Material& material) {
    const std::uint32_t identity = material.texture;
    // Identity 0 means nothing loaded, so there is nothing to put into the texture.
    if (identity == 0) return false;
    if (const auto found = texture.cache.images.find(identity); found != texture.cache.images.end()) {
        defineTextureLevel0(found->second);
    } else {
        std::optional<TextureImage> image = decodeTexture(texture.basePaths, material.textureName);
        // Counted before the result is checked, so failed reads are counted too.
        ++texture.fileReads;
        if (!image) return false;
        TextureImage scratch;
        defineTextureLevel0(keep(texture.cache, identity, std::move(*image), scratch));
    }
    // Reached only on success; on failure heldIdentity keeps the previous identity.
    texture.heldIdentity = identity;
    return true;
}

void useTexture(DefaultTexture& texture, const Material& material) {
    // The result is ignored: after a failed reload heldIdentity still differs, so the next mesh
    // with this material tries again and reads the file again.
    if (material.texture != texture.heldIdentity) reloadTexture(texture, material);
}
