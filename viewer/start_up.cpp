// The parts of start-up that every viewer shares.
#include "start_up.h"

#include <GL/gl.h>
#include <utility>

#include "message_box.h"

BasePaths loadConfig(bool warnWhenMissing, const std::string& path) {
    if (auto paths = readConfigFile(path)) return std::move(*paths);
    if (warnWhenMissing) showMessageBox("Can't open file", configFileName);
    return {defaultBasePath};
}

void initGlState() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glAlphaFunc(GL_GREATER, 0.0f);
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_COLOR_MATERIAL);
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    const GLfloat ambient[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f);
}

std::string windowTitle(const std::string& modelPath) { return "r_gl::Plexar 1.0.5@.201207xx - [" + modelPath + "]"; }

void setStartValues(ViewerState& state) {
    state.moveStep = 0.1f;
    state.backgroundIndex = 2;
    state.showAll = false;
    state.filterMode = 0;
    state.lightMode = 0;
    state.renderMode = 0;
    state.skyMode = false;
    state.fieldOfView = 67.5f;
    state.envHour = 0;
    state.moveDelta = {};
    state.cameraRot = {};
}
