#include "sample_files.h"

std::vector<SampleFile> sampleFiles() {
    // One texture base path, relative to the samples folder that the viewers run in;
    // a file holding a single path needs no terminating NUL.
    const std::string config = "gamedata\\textures\\";
    return {
        {"crate.ogf", crateOgf()},
        {"Lumeno.cfg", std::vector<std::uint8_t>(config.begin(), config.end())},
        {"gamedata/textures/crate/crate_wood.tga", crateWoodTga()},
        {"gamedata/textures/crate/crate_grate.dds", crateGrateDds()},
    };
}
