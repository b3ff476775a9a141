// What every viewer does on its way up: the start-up routine that each front-end
// runs with its own order and hooks, the initial GL state, the texture base paths
// from "Lumeno.cfg", and the start values of the viewer state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "viewer_state.h"

// The name and version every viewer shows in its title, its boxes and its usage text.
inline constexpr std::string_view productName = "r_gl::Plexar";
inline constexpr std::string_view productVersion = "1.0.5@.201207xx";
// The first usage line of the viewers that write one.
inline const std::string startUpBanner =
    std::string(productName) + " [" + std::string(productVersion) + "] by Jorvin ...\n\n";
// The usage lines of a viewer without a model argument: the banner, "usage: <program>
// meshfile.ext" and the input kinds.
std::vector<std::string> bannerUsage(const std::string& programName);
// What --help says a viewer on `toolkit` does; `reads3ds`: 3DS files are among its inputs.
std::string viewerDescription(const std::string& toolkit, bool reads3ds);

// Reads the first `blockSize` bytes of the configuration file. When it cannot be
// opened the list is the default entry, after a warning box when `warnWhenMissing`
// is set.
BasePaths loadConfig(bool warnWhenMissing = true, const std::string& path = configFileName,
                     std::size_t blockSize = configBlockSize);

// Culling, depth test, hints, shading, clear colour, light model and shininess.
void initGlState();

// The window title for a model path.
std::string windowTitle(const std::string& modelPath);

// The GL set-up of the texture-object viewers after initGlState: texture environment
// GL_REPLACE, the vertex array on, and the frame time stamps zeroed. Defined with
// their load options (library viewer_load_options), so that a viewer without client
// arrays links none of it: such a viewer names every member of its StartUp.
void setUpViewerGl(Viewer& viewer);

// The steps of a viewer's start-up; each front-end lists them in its own order.
enum class StartStep : std::uint8_t {
    seedRandom,         // the loader draws the materials' random colours
    readConfig,         // loadConfig into Viewer::basePaths
    setStartValues,     // setStartValues on Viewer::state
    openWindow,         // StartUp::openWindow: window and GL context
    setUpGl,            // initGlState, then StartUp::setUpGl
    startImageLibrary,  // initImageLibrary
    loadModel,          // loadModel with StartUp::loadOptions; names the model after its path
};

// One front-end's start-up: its order and what it does in the steps that differ.
struct StartUp {
    std::string programName;         // starts each line written to standard error
    std::vector<std::string> usage;  // written to standard output when no model is named
    std::string description;         // what --help says the program does, one line or more
    std::vector<StartStep> steps;
    bool warnMissingConfig = true;   // the "Can't open file" box
    std::size_t configBytes = configBlockSize;  // how much of the file counts
    // Opens the window titled `title` with its GL context current; false (with the
    // reason on standard error) ends the start-up with status 1.
    std::function<bool(const std::string& title)> openWindow;
    // GL set-up after initGlState; none: nothing more.
    std::function<void(Viewer&)> setUpGl = setUpViewerGl;
    // The load options for the base paths read; none: the model library's defaults.
    std::function<LoadOptions(const BasePaths&)> loadOptions;
    // Tells the user that the model could not be loaded, after "<program>: <reason>"
    // has gone to standard error (for example a message box); may be none.
    std::function<void(const std::string& modelPath, const std::string& reason)> loadFailed;
};

// The options every viewer takes in place of its model path. An argument that starts
// with '-' (and is not "-" alone) is an option; a file whose name starts with '-' is
// named as ./-name.
//   --help     usage and description on standard output, status 0
//   --version  the program, product and version on standard output, status 0
//   any other  "<program>: unknown option ..." and the usage line on standard error, status 1
// Returns none when `argument` is no option.
std::optional<int> runOption(const StartUp& startUp, const std::string& argument);

// Runs the start-up for the command line `argc`, `argv`. Returns none when the viewer
// is ready for its event loop (the model loaded and named, Viewer::skyMaterials set),
// else the exit status to end with: that of runOption for an option, 1 without a
// model argument (after the usage lines), when the window cannot be opened, and when
// the model cannot be loaded (then the image library is shut down again).
std::optional<int> startViewer(Viewer& viewer, const StartUp& startUp, int argc, char** argv);
