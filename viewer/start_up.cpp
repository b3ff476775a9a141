// The parts of start-up that every viewer shares.
#include "start_up.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "load_options.h"
#include "message_box.h"

// Reads the config file. When it cannot be read, it can warn in a message box, and it falls back
// to the single default base path.
BasePaths loadConfig(bool warnWhenMissing, const std::string& path, std::size_t blockSize) {
    if (auto paths = readConfigFile(path, blockSize)) return std::move(*paths);
    if (warnWhenMissing) showMessageBox("Can't open file", configFileName);
    return {defaultBasePath};
}

// Clockwise front faces match the sky quads, which are wound clockwise as seen from inside, so
// back-face culling keeps the faces that point at the camera. With GL_COLOR_MATERIAL the current
// colour supplies the material colour. The zero global ambient leaves light 0 as the only ambient
// source.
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

// The product name and version, followed by the model path in brackets.
std::string windowTitle(const std::string& modelPath) {
    return std::string(productName) + " " + std::string(productVersion) + " - [" + modelPath + "]";
}

// The three pieces are printed one after another with fputs, so each carries its own line ends.
std::vector<std::string> bannerUsage(const std::string& programName) {
    return {startUpBanner, "usage: " + programName + " meshfile.ext\n",
            "meshfile.ext can be: xray ogf, object or orion msh\n"};
}

std::string viewerDescription(const std::string& toolkit, bool reads3ds) {
    return "Shows one 3D model in an OpenGL window (" + toolkit +
           "): an X-Ray OGF model, an editor .object file, an m2033\n"
           "model, an orion msh mesh, a ds2md mesh list or a DDS image" +
           (reads3ds ? std::string(", or a 3DS file") : std::string()) +
           ".\nTextures are looked for under the base paths listed in Lumeno.cfg; keys and mouse drags\n"
           "fly the camera.";
}

// Returns nullopt when the argument is not an option, so a lone '-' or any name without a leading
// dash goes on as a model path. Otherwise it returns 0 after --help or --version, and 1 for an
// unknown option, whose message points to the ./ form for a file of that name.
std::optional<int> runOption(const StartUp& startUp, const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return std::nullopt;
    const char* name = startUp.programName.c_str();
    if (argument == "--help") {
        std::printf("usage: %s meshfile.ext\n       %s --help | --version\n\n%s\n", name, name,
                    startUp.description.c_str());
    } else if (argument == "--version") {
        std::printf("%s (%.*s) %.*s\n", name, static_cast<int>(productName.size()), productName.data(),
                    static_cast<int>(productVersion.size()), productVersion.data());
    } else {
        std::fprintf(stderr, "%s: unknown option '%s' (a file of that name is ./%s)\n", name, argument.c_str(),
                     argument.c_str());
        std::fprintf(stderr, "%s: usage: %s meshfile.ext | --help | --version\n", name, name);
        return 1;
    }
    // The flush sends the help or version text out before the caller ends the process.
    std::fflush(stdout);
    return 0;
}

// Resets the view and the modes to their start values. Camera position, window size and aspect
// index are left as they are.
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

// Returns a status to exit with, or nullopt when the viewer is ready for its main loop. An option
// as the first argument is handled before anything else. The steps run in the order startUp lists
// them, so readConfig must come before loadModel for its base paths to be used, and setUpGl must
// follow openWindow, because GL calls need a current context.
std::optional<int> startViewer(Viewer& viewer, const StartUp& startUp, int argc, char** argv) {
    if (argc >= 2)
        if (const auto status = runOption(startUp, argv[1])) return status;
    if (argc < 2) {
        for (const std::string& line : startUp.usage) std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return 1;
    }
    const std::string modelPath = argv[1];
    // Cleared first, so a failed load leaves the viewer with no model.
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
            // A front-end without an openWindow callback creates no window here. A callback that
            // fails ends start-up with status 1.
            if (startUp.openWindow && !startUp.openWindow(windowTitle(modelPath))) return 1;
            break;
        case StartStep::setUpGl:
            initGlState();
            if (startUp.setUpGl) startUp.setUpGl(viewer);
            break;
        case StartStep::startImageLibrary: {
            // Without it the model is shown with its textures left out.
            std::string why;
            // A failure only prints its reason, and start-up goes on.
            if (!initImageLibrary(why)) std::fprintf(stderr, "%s: %s\n", startUp.programName.c_str(), why.c_str());
            break;
        }
        case StartStep::loadModel: {
            // Without a loadOptions callback, the model is loaded with default LoadOptions.
            const LoadOptions options = startUp.loadOptions ? startUp.loadOptions(viewer.basePaths) : LoadOptions{};
            LoadResult loaded = loadModel(modelPath, options);
            if (!loaded.model) {
                std::fprintf(stderr, "%s: %s\n", startUp.programName.c_str(), loaded.error.c_str());
                if (startUp.loadFailed) startUp.loadFailed(modelPath, loaded.error);
                // The image library is shut down before start-up returns 1.
                shutDownImageLibrary();
                return 1;
            }
            viewer.model = std::move(loaded.model);
            viewer.model->name = modelPath;
            // Records how many sky materials the options appended to the material table: six or
            // none.
            viewer.skyMaterials = appendedSkyMaterials(options);
            break;
        }
        }
    }
    return std::nullopt;
}
