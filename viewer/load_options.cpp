#include "load_options.h"

#ifdef LUMENO_HAVE_3DS
#include "three_ds.h"
#endif

LoadOptions textureObjectLoadOptions(const BasePaths& basePaths) {
    LoadOptions options;
    options.loadTexture = [basePaths](const Material& material, std::uint32_t) -> std::uint32_t {
        return loadTexture(basePaths, material.textureName);
    };
    options.classifyMaterials = true;
    options.appendSky = true;
#ifdef LUMENO_HAVE_3DS
    options.read3ds = read3ds;
#endif
    return options;
}
