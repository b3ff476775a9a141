// The commands' texture handling in the OpenGL 1.0 viewer: every material shares the
// default texture, and nothing is ever bound.
#include <GL/gl.h>

#include <algorithm>

#include "aux_frame.h"

namespace {

// The default texture takes the filters once, when any material has a texture.
void setFilters(const Model& model, int minFilter, int magFilter, bool skipNone) {
    const bool anyTexture =
        std::any_of(model.materials.begin(), model.materials.end(), [](const Material& m) { return m.texture != 0; });
    if (skipNone && !anyTexture) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

}  // namespace

const TextureCommands defaultTextureCommands{nullptr, setFilters, nullptr, GL_DECAL, false};
