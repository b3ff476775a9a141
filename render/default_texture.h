// Textures without texture objects: every material shares the GL's default texture,
// which holds one image at a time. A material's `texture` value is a texture
// identity instead of a texture object name:
//   0      no usable texture (not found, excluded, or not decodable at load);
//   1      the first material, in material order, whose texture loaded; its image is
//          put into the default texture at load;
//   i + 1  material i, whose texture was found and decoded at load.
// Materials that name the same texture share its identity (the load driver copies it).
// Drawing puts a material's image into the default texture whenever the identity it
// holds differs from the one the next mesh needs.
//
// Decoded images are kept in memory, ready for the GL, up to `ImageCache::limitBytes`
// in all. Images are kept in the order they are decoded; one that would pass the
// limit is not kept, and is read from its file and decoded again whenever it is put
// into the texture. Nothing is ever dropped from the cache.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "image_upload.h"
#include "model.h"
#include "texture.h"

inline constexpr std::size_t defaultImageCacheBytes = std::size_t{128} << 20;

struct ImageCache {
    std::size_t limitBytes = defaultImageCacheBytes;  // 0: nothing is kept
    std::size_t usedBytes = 0;
    std::unordered_map<std::uint32_t, TextureImage> images;  // by texture identity
};

struct DefaultTexture {
    BasePaths basePaths;
    std::uint32_t heldIdentity = 0;  // the identity whose image level 0 holds; 0: none yet
    ImageCache cache;
    std::uint32_t fileReads = 0;  // images read from their files and decoded after the load
};

// The texture loader of a model load (material number `index`): finds and decodes the
// texture, keeps the image, and puts the first one that loads into the default
// texture. Returns the identity, 0 when the texture is missing or not decodable.
std::uint32_t loadTextureIdentity(DefaultTexture& texture, const Material& material, std::uint32_t index);

// Puts the material's image into the default texture: from memory when it is kept,
// else from its file. True on success; on failure the texture keeps its image.
bool reloadTexture(DefaultTexture& texture, const Material& material);

// Makes the default texture hold the material's image, reloading only when the
// identity it holds differs.
void useTexture(DefaultTexture& texture, const Material& material);
