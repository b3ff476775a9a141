// The commands' texture handling in the viewers with texture objects and client arrays.
#include <GL/gl.h>

#include "commands.h"
#include "texture.h"

namespace {

void enterRenderMode(std::uint8_t renderMode) {
    switch (renderMode) {
    case 0:
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    case 1:
        glEnableClientState(GL_VERTEX_ARRAY);
        break;
    default:
        glDisableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    }
}

// Both filters of every material texture in turn (binding 0 reaches the default texture).
void setFilters(const Model& model, int minFilter, int magFilter, bool skipNone) {
    for (const Material& material : model.materials) {
        if (skipNone && material.texture == 0) continue;
        glBindTexture(GL_TEXTURE_2D, material.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    }
}

}  // namespace

const TextureCommands textureObjectCommands{enterRenderMode, setFilters, releaseTextures, GL_REPLACE, true};

After runCommand(Viewer& viewer, Command command) { return runCommand(viewer, command, textureObjectCommands); }

void quit(Viewer& viewer) { quit(viewer, textureObjectCommands); }
