// The parts of start-up that every viewer shares.
#include "start_up.h"

#include <GL/gl.h>

#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "load_options.h"
#include "message_box.h"

BasePaths loadConfig(bool warnWhenMissing, const std::string& path, std::size_t blockSize) {
    if (auto paths = readConfigFile(path, blockSize)) return std::move(*paths);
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

std::optional<int> startViewer(Viewer& viewer, const StartUp& startUp, int argc, char** argv) {
    if (argc < 2) {
        for (const std::string& line : startUp.usage) std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return 1;
    }
    const std::string modelPath = argv[1];
    viewer.model.reset();
    for (const StartStep step : startUp.steps) {
        switch (step) {
        case StartStep::seedRandom:
            std::srand(static_cast<unsigned>(std::time(nullptr)));
            break;
        case StartStep::readConfig:
            viewer.basePaths = loadConfig(startUp.warnMissingConfig, configFileName, startUp.configBytes);
            break;
        case StartStep::setStartValues:
            setStartValues(viewer.state);
            break;
        case StartStep::openWindow:
            if (startUp.openWindow && !startUp.openWindow(windowTitle(modelPath))) return 1;
            break;
        case StartStep::setUpGl:
            initGlState();
            if (startUp.setUpGl) startUp.setUpGl(viewer);
            break;
        case StartStep::startImageLibrary:
            initImageLibrary();
            break;
        case StartStep::loadModel: {
            const LoadOptions options = startUp.loadOptions ? startUp.loadOptions(viewer.basePaths) : LoadOptions{};
            LoadResult loaded = loadModel(modelPath, options);
            if (!loaded.model) {
                std::fprintf(stderr, "%s: %s\n", startUp.programName.c_str(), loaded.error.c_str());
                if (startUp.loadFailed) startUp.loadFailed(modelPath, loaded.error);
                shutDownImageLibrary();
                return 1;
            }
            viewer.model = std::move(loaded.model);
            viewer.model->name = modelPath;
            viewer.skyMaterials = appendedSkyMaterials(options);
            break;
        }
        }
    }
    return std::nullopt;
}
