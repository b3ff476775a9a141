// tavik: the model viewer on the tk toolkit.
//
// There is no DosGetInfoBlocks step that marks the process as a windowed one: on X11 a
// process started from a text console opens its windows as it is.
#include <cstdio>

#include "commands.h"
#include "load_options.h"
#include "start_up.h"
#include "tavik_binding.h"
#include "texture.h"
#include "tk.h"

int main(int argc, char** argv) {
    Viewer& viewer = tavikRun().viewer;
    StartUp startUp;
    startUp.programName = "tavik";
    startUp.usage = bannerUsage(startUp.programName);
    startUp.description = viewerDescription("tk", true);
    // The window comes before the load, which uploads the textures; the initial GL
    // state is set only once the model has loaded.
    startUp.steps = {StartStep::seedRandom, StartStep::readConfig,        StartStep::setStartValues,
                     StartStep::openWindow, StartStep::startImageLibrary, StartStep::loadModel,
                     StartStep::setUpGl};
    startUp.openWindow = [&viewer](const std::string& title) {
        tkInitDisplayMode(tkRgb | tkDouble | tkAlpha | tkDepth);
        tkInitPosition(0, 0, viewer.state.windowWidth, viewer.state.windowHeight);
        if (tkInitWindow(title.c_str())) return true;
        std::fprintf(stderr, "tavik: %s\n", tkErrorText().c_str());
        return false;
    };
    startUp.loadOptions = textureObjectLoadOptions;
    if (const auto status = startViewer(viewer, startUp, argc, argv)) {
        tkCloseWindow();
        return *status;
    }
    installTavikHandlers();

    tavikFontBase = glGenLists(256);
    if (!tkCreateBitmapFont(tavikFontBase)) {
        std::fprintf(stderr, "tavik: cannot load the bitmap font\n");
        quit(viewer);
        tkCloseWindow();
        return 1;
    }
    tkExec();

    quit(viewer);  // releases the model and its textures, then the image library
    tkCloseWindow();
    return 0;
}
