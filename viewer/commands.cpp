// The viewer commands: modes, presets, hours, projection, movement, reset and quit.
#include "commands.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame.h"
#include "load_report.h"
#include "message_box.h"
#include "text_format.h"
#include "texture.h"

namespace {

// All four hints always take the same mode: GL_FASTEST from applyFastQuality, GL_NICEST from
// applySmoothQuality.
void setQualityHints(GLenum mode) {
    glHint(GL_LINE_SMOOTH_HINT, mode);
    glHint(GL_POINT_SMOOTH_HINT, mode);
    glHint(GL_POLYGON_SMOOTH_HINT, mode);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, mode);
}

}  // namespace

// Render modes 0, 1 and 2 wrap, so 2 goes back to 0. lightMode returns to 0, so the next
// cycleLightMode goes to 1.
void cycleRenderMode(ViewerState& state, const TextureCommands& textures) {
    state.renderMode = static_cast<std::uint8_t>((state.renderMode + 1) % 3);
    state.lightMode = 0;
    if (textures.enterRenderMode) textures.enterRenderMode(state.renderMode);
}

// Light modes wrap 0, 1, 2, 0. Light mode 0, or render mode 0 with any light mode, disables the
// light and sets the front-end's unlit texture environment. Render mode 1 gives LIGHT0 grey
// ambient, diffuse and specular colours. Render mode 2 uses GL_MODULATE, so the lighting shades
// the textures.
void cycleLightMode(ViewerState& state, const TextureCommands& textures) {
    state.lightMode = static_cast<std::uint8_t>((state.lightMode + 1) % 3);
    if (state.lightMode == 0 || state.renderMode == 0) {
        glDisable(GL_LIGHT0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textures.unlitEnvironment);
    } else if (state.renderMode == 1) {
        const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1};
        const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1};
        const GLfloat specular[4] = {0.3f, 0.3f, 0.3f, 1};
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
        glEnable(GL_LIGHT0);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_LIGHT0);
    }
}

// Only render mode 2 is affected. filterMode alternates 0/1, where 1 means GL_LINEAR for both
// filters. skipNone is false, so materials with texture 0 set the default texture as well.
void toggleTextureFilter(Viewer& viewer, const TextureCommands& textures) {
    ViewerState& state = viewer.state;
    if (state.renderMode != 2) return;
    state.filterMode = static_cast<std::uint8_t>((state.filterMode + 1) % 2);
    const GLint filter = state.filterMode == 1 ? GL_LINEAR : GL_NEAREST;
    glEnable(GL_TEXTURE_2D);
    if (viewer.model) textures.setFilters(*viewer.model, filter, filter, false);
    glDisable(GL_TEXTURE_2D);
}

// The index wraps at backgroundCount; the clear colour's alpha is always 0.
void cycleBackground(ViewerState& state) {
    state.backgroundIndex = static_cast<std::uint8_t>((state.backgroundIndex + 1) % backgroundCount);
    const float* c = backgroundColours[state.backgroundIndex];
    glClearColor(c[0], c[1], c[2], 0);
}

// The fastApplied guard keeps a second press from saving the GL_NEAREST filters over the saved
// ones. The saved pair is read from whichever texture is bound at that moment, and is later
// restored to every textured material.
void applyFastQuality(Viewer& viewer, const TextureCommands& textures) {
    ViewerState& state = viewer.state;
    if (state.fastApplied) return;
    setQualityHints(GL_FASTEST);
    glShadeModel(GL_FLAT);
    if (state.renderMode == 2) {
        glEnable(GL_TEXTURE_2D);
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        state.savedMinFilter = static_cast<std::uint32_t>(minFilter);
        state.savedMagFilter = static_cast<std::uint32_t>(magFilter);
        if (viewer.model) textures.setFilters(*viewer.model, GL_NEAREST, GL_NEAREST, true);
        glDisable(GL_TEXTURE_2D);
    }
    state.fastApplied = true;
    state.smoothApplied = false;
}

// A savedMinFilter of 0 means no filters were ever saved, since the GL filter enums are nonzero,
// so nothing is restored. After either quality call exactly one of the two flags is set.
void applySmoothQuality(Viewer& viewer, const TextureCommands& textures) {
    ViewerState& state = viewer.state;
    if (state.smoothApplied) return;
    setQualityHints(GL_NICEST);
    glShadeModel(GL_SMOOTH);
    if (state.renderMode == 2) {
        glEnable(GL_TEXTURE_2D);
        if (viewer.model && state.savedMinFilter != 0)
            textures.setFilters(*viewer.model, static_cast<GLint>(state.savedMinFilter),
                                static_cast<GLint>(state.savedMagFilter), true);
        glDisable(GL_TEXTURE_2D);
    }
    state.smoothApplied = true;
    state.fastApplied = false;
}

// For example, 0.1 × 10 gives 1; 1e4 × 10 is clamped to 1e4; and 1e-4 / 10 = 1e-5 falls below the
// minimum and becomes 1e-4.
void setMoveStep(ViewerState& state, float step) {
    // A NaN step (none of the commands makes one) becomes the smallest.
    state.moveStep = step >= minMoveStep ? std::min(step, maxMoveStep) : minMoveStep;
}

// Only fields change. renderMode, aspectIndex and cameraPos keep their values, and no GL call is
// made, so the clear colour and lights stay as they are until their next command.
void resetView(ViewerState& state) {
    state.lightMode = 0;
    state.skyMode = false;
    state.showAll = false;
    state.filterMode = 0;
    state.backgroundIndex = 2;
    state.fieldOfView = 47.5f;
    state.envHour = 0;
    state.moveStep = 0.1f;
    state.cameraRot = {};
    state.moveDelta = {};
}

// Without a model the position stays where it is, but the forward step by moveStep is taken either
// way.
void goToCentre(Viewer& viewer) {
    if (viewer.model) viewer.state.cameraPos = viewer.model->center;
    viewer.state.moveDelta.z -= viewer.state.moveStep;
}

// The image library is shut down even when no model is loaded. A front-end without a
// releaseTextures call only drops the model.
void quit(Viewer& viewer, const TextureCommands& textures) {
    if (viewer.model) {
        if (textures.releaseTextures) textures.releaseTextures(*viewer.model);
        viewer.model.reset();
    }
    shutDownImageLibrary();
}

// Needs a current context. The single maximum size is printed as both the width and the height.
std::string infoPanelText() {
    GLint maxSize = 0, anisotropy = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    // A GL without anisotropic filtering rejects the query (it reads as 0); clear the
    // error flags it raised, a bounded number, since a lost context may never stop.
    for (int flags = 0; flags < 8 && glGetError() != GL_NO_ERROR; ++flags) {
    }
    // A null string from glGetString becomes "", so formatText never receives a null pointer.
    const auto glText = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return text ? text : "";
    };
    // The panel's lines are separated by \r.
    return formatText("Vendor: %s\rRenderer: %s\rVersion: %s\rMaximum texture size: %dx%d\rMaximum anisotropy: %d",
                      glText(GL_VENDOR), glText(GL_RENDERER), glText(GL_VERSION), maxSize, maxSize, anisotropy);
}

void showInfoPanel() { showMessageBox("OpenGL Info Panel", infoPanelText(), MessageKind::information); }

// Commands that break out of the switch ask for a redraw. none, writeLoadReport and the four step
// scalings return nothing, and quit returns quit.
After runCommand(Viewer& viewer, Command command, const TextureCommands& textures) {
    ViewerState& s = viewer.state;
    switch (command) {
    case Command::none:
        return After::nothing;
    case Command::cycleRenderMode:
        cycleRenderMode(s, textures);
        break;
    case Command::cycleLightMode:
        cycleLightMode(s, textures);
        break;
    case Command::toggleSky:
        s.skyMode = !s.skyMode;
        break;
    case Command::toggleShowAll:
        s.showAll = !s.showAll;
        break;
    case Command::toggleTextureFilter:
        toggleTextureFilter(viewer, textures);
        break;
    case Command::cycleBackground:
        cycleBackground(s);
        break;
    case Command::applyFastQuality:
        applyFastQuality(viewer, textures);
        break;
    case Command::applySmoothQuality:
        applySmoothQuality(viewer, textures);
        break;
    case Command::showInfoPanel:
        showInfoPanel();
        break;
    case Command::writeLoadReport:
        // The report is written only with a model loaded. A failure prints errno's text to stderr,
        // and the picture is unchanged.
        if (viewer.model && !writeLoadReport(*viewer.model, viewer.basePaths, viewer.skyMaterials))
            std::fprintf(stderr, "%s: cannot write object.log: %s\n", program_invocation_short_name,
                         std::strerror(errno));
        return After::nothing;
    case Command::resetView:
        resetView(s);
        break;
    case Command::hourUp:
        // The hour runs up to 24 before it wraps: 24 + 1 = 25 becomes 0. Going down, 0 − 1 becomes
        // 23, so 24 is reached only going up.
        s.envHour += 1;
        if (s.envHour > 24) s.envHour = 0;
        break;
    case Command::hourDown:
        s.envHour -= 1;
        if (s.envHour < 0) s.envHour = 23;
        break;
    case Command::hourNoon:
        s.envHour = 12;
        break;
    case Command::hourMorningEvening:
        // Any hour other than 6 goes to 6.
        s.envHour = s.envHour == 6 ? 18 : 6;
        break;
    case Command::widenView:
    case Command::widenViewWrapTo45:
        // From 47.5 the steps go 52.5, and so on up to 97.5, then 102.5 ≥ 100 becomes 47.5 for
        // widenView or 45 for the wrapping variant. From 45, 95 goes to 100, which becomes 45.
        s.fieldOfView += 5;
        if (s.fieldOfView >= 100) s.fieldOfView = command == Command::widenView ? 47.5f : 45.0f;
        // Without the flag, the new field of view waits for the next size change.
        if (textures.reshapeOnProjectionChange) reshape(s, s.windowWidth, s.windowHeight);
        break;
    case Command::aspectDown:
        // The display ratio index wraps both ways over aspectCount entries.
        s.aspectIndex = static_cast<std::uint8_t>(s.aspectIndex == 0 ? aspectCount - 1 : s.aspectIndex - 1);
        if (textures.reshapeOnProjectionChange) reshape(s, s.windowWidth, s.windowHeight);
        break;
    case Command::aspectUp:
        s.aspectIndex = static_cast<std::uint8_t>(s.aspectIndex >= aspectCount - 1 ? 0 : s.aspectIndex + 1);
        if (textures.reshapeOnProjectionChange) reshape(s, s.windowWidth, s.windowHeight);
        break;
    case Command::stepTimesTen:
        // The step scalings change no picture, so they ask for no redraw.
        setMoveStep(s, s.moveStep * 10);
        return After::nothing;
    case Command::stepDivideByTen:
        setMoveStep(s, s.moveStep / 10);
        return After::nothing;
    case Command::stepTimesFour:
        setMoveStep(s, s.moveStep * 4);
        return After::nothing;
    case Command::stepTimesQuarter:
        setMoveStep(s, s.moveStep * 0.25f);
        return After::nothing;
    case Command::moveForward:
        // Forward lowers z, and backward raises it.
        s.moveDelta.z -= s.moveStep;
        break;
    case Command::moveBack:
        s.moveDelta.z += s.moveStep;
        break;
    case Command::strafeLeft:
        s.moveDelta.x += s.moveStep;
        break;
    case Command::strafeRight:
        s.moveDelta.x -= s.moveStep;
        break;
    case Command::moveUp:
        s.moveDelta.y += s.moveStep;
        break;
    case Command::moveDown:
        s.moveDelta.y -= s.moveStep;
        break;
    case Command::turnLeft:
        // Turns and looks move by 5 per press, with no wrap or limit on yaw or pitch.
        s.cameraRot.yaw -= 5;
        break;
    case Command::turnRight:
        s.cameraRot.yaw += 5;
        break;
    case Command::lookUp:
        s.cameraRot.pitch += 5;
        break;
    case Command::lookDown:
        s.cameraRot.pitch -= 5;
        break;
    case Command::goToCentre:
        goToCentre(viewer);
        break;
    case Command::quit:
        // The model and the image library are released before the front-end ends the program.
        quit(viewer, textures);
        return After::quit;
    }
    return After::redraw;
}
