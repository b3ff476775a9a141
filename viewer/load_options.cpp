// What the texture-object viewers (quenby, tavik, pelmar) load and set up with.
#include <GL/gl.h>

#include "load_options.h"
#include "start_up.h"

#ifdef LUMENO_HAVE_3DS
#include "three_ds.h"
#endif

// The GLUT, tk and PM viewers load textures through loadTexture, with classified materials, the
// appended sky and 3DS input where the build supports it.
LoadOptions textureObjectLoadOptions(const BasePaths& basePaths) {
    LoadOptions options;
    // The lambda holds its own copy of the base paths, since the capture is by value. It ignores
    // its second argument, so the material's texture name alone picks the file.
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

// Replace mode shows textures unaffected by the current colour. Both timestamps start zeroed.
void setUpViewerGl(Viewer& viewer) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    viewer.state.frameStart = viewer.state.frameEnd = {};
}
