// ostrel: the model viewer on the aux-style toolkit, with OpenGL 1.0 only.
//
// Processes started from a text console need no change of kind on X11 before they
// open a window, so nothing of that sort is done here.
#include <cstdio>

#include "aux_toolkit.h"
#include "ostrel_keys.h"
#include "start_up.h"

namespace {

OstrelRun run;
std::function<void()> display;  // the loop's: an expose makes a frame due

// The paths, the configuration block and the texts of this viewer may be up to 260 bytes.
constexpr std::size_t ostrelConfigBytes = 260;

int ostrelMain(int argc, char** argv) {
    // Every member is named: the defaults of StartUp belong to the texture-object viewers.
    const StartUp startUp{
        .programName = "ostrel",
        .usage = bannerUsage("ostrel"),
        .description = viewerDescription("aux, OpenGL 1.0", false),
        .steps = {StartStep::seedRandom, StartStep::openWindow, StartStep::setUpGl, StartStep::startImageLibrary,
                  StartStep::readConfig, StartStep::loadModel, StartStep::setStartValues},
        .warnMissingConfig = false,
        .configBytes = ostrelConfigBytes,
        .openWindow =
            [](const std::string& title) {
                auxInitPosition(0, 0, auxWindowWidth, auxWindowHeight);
                auxInitDisplayMode(auxmode::rgb | auxmode::doubleBuffer | auxmode::depth);
                if (!auxInitWindow(title)) return false;
                display = installOstrelFunctions(run);
                // Before the GL state exists: the window cleared with the GL's own clear colour.
                auxReshape(run.viewer, run.texture, auxWindowWidth, auxWindowHeight, auxSwapBuffers);
                return true;
            },
        .setUpGl = setUpAuxGl,
        .loadOptions = [](const BasePaths& basePaths) { return defaultTextureLoadOptions(run.texture, basePaths); },
        .loadFailed =
            [](const std::string& modelPath, const std::string&) {
                std::printf("OSTREL:model %s is bad.\n", modelPath.c_str());
                std::fflush(stdout);
            },
    };
    if (const auto status = startViewer(run.viewer, startUp, argc, argv)) return *status;
    // The first frame, with the model, is due: the loop draws it before it waits.
    run.redrawPending = true;
    auxMainLoop(display);
    return 1;
}

}  // namespace

int main(int argc, char** argv) { return ostrelMain(argc, argv); }
