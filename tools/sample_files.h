// The bundled sample: a two-material crate, its textures and the viewer's
// configuration, built from code so that nothing in samples/ comes from elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SampleFile {
    std::string path;  // relative to the samples folder, '/' separated
    std::vector<std::uint8_t> bytes;
};

// Every file of the samples folder, in a fixed order; the same bytes on every run.
std::vector<SampleFile> sampleFiles();

// The parts, for the files list above.
std::vector<std::uint8_t> crateOgf();
std::vector<std::uint8_t> crateWoodTga();   // 128 x 128, 24-bit TGA: planks in a frame
std::vector<std::uint8_t> crateGrateDds();  // 128 x 128, 32-bit RGBA DDS: a grate with see-through holes
