// The parts of start-up that every viewer shares.
#include "start_up.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "load_options.h"
#include "message_box.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

BasePaths parseConfigBlock(std::span<const std::uint8_t> block) {
    BasePaths paths;
    std::string entry;
    std::size_t i = 0;
    for (;;) {
        const bool atEnd = i >= block.size();
        const std::uint8_t c = atEnd ? 0 : block[i];
        const bool crlf = c == '\r' && i + 1 < block.size() && block[i + 1] == '\n';
        if (atEnd || c == 0 || c == '\n' || crlf) {
            if (entry.empty() && !paths.empty()) break;
            paths.push_back(std::move(entry));
            entry.clear();
            if (atEnd) break;
            i += crlf ? 2 : 1;
            continue;
        }
        entry += static_cast<char>(c);
        ++i;
    }
    return paths;
}

BasePaths loadConfig(bool warnWhenMissing, const std::string& path, std::size_t blockSize) {
    // A directory of that name opens but holds no configuration.
    struct stat info;
    const bool regular = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::unique_ptr<std::FILE, FileCloser> file(regular ? std::fopen(path.c_str(), "rb") : nullptr);
    if (!file) {
        if (warnWhenMissing) showMessageBox("Can't open file", configFileName);
        return {defaultBasePath};
    }
    std::vector<std::uint8_t> block(blockSize);
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    return parseConfigBlock({block.data(), got});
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
