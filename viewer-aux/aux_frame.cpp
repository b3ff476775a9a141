// drawAuxFrame, auxReshape and the GL state of the OpenGL 1.0 viewer.
#include "aux_frame.h"

#include <GL/gl.h>

#include "draw_immediate.h"
#include "frame.h"

// Sets the filters on texture name 0, the default texture, because nothing is bound here; GL_DECAL
// shows its texels without lighting.
void setUpAuxGl(Viewer& viewer) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_NEAREST));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Fog fades into the clear colour only while the two match, so this has to be called again
    // whenever the background index changes.
    setFogToBackground(viewer.state);
    glFogf(GL_FOG_DENSITY, 0.35f);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, auxFogStart);
    glFogf(GL_FOG_END, static_cast<GLfloat>(auxFarPlane));
}

void setFogToBackground(const ViewerState& state) {
    // The modulo keeps any index inside the table: an index of backgroundCount + 1 picks colour 1.
    const float* c = backgroundColours[state.backgroundIndex % backgroundCount];
    const GLfloat colour[4] = {c[0], c[1], c[2], 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
}

void drawAuxFrame(Viewer& viewer, DefaultTexture& texture, const std::function<void()>& swapBuffers) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (viewer.model) {
        prepareFrame(viewer);
        drawModelImmediate(*viewer.model, viewer.state.renderMode, viewer.state.lightMode, texture);
    }
    // Waits until all drawing has finished before the buffers are swapped.
    glFinish();
    if (swapBuffers) swapBuffers();
}

void auxReshape(Viewer& viewer, DefaultTexture& texture, int width, int height,
                const std::function<void()>& swapBuffers) {
    glViewport(0, 0, width, height);
    // A minimised window reports a zero size; it still gets the viewport but no projection and no
    // frame.
    if (width == 0 || height == 0) return;
    setProjection(viewer.state, width, height, auxFarPlane);
    drawAuxFrame(viewer, texture, swapBuffers);
}

LoadOptions defaultTextureLoadOptions(DefaultTexture& texture, const BasePaths& basePaths) {
    texture.basePaths = basePaths;
    LoadOptions options;
    // The texture is captured by reference, so it must outlive these options and every load that
    // uses them.
    options.loadTexture = [&texture](const Material& material, std::uint32_t index) {
        return loadTextureIdentity(texture, material, index);
    };
    options.classifyMaterials = true;
    return options;
}
