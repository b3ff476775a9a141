// make_sample: writes the bundled sample (crate model, textures, Lumeno.cfg) into a
// folder, by default samples/ under the working directory.
//
//   make_sample [folder]
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sample_files.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: make_sample [folder]\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : "samples";
    for (const SampleFile& file : sampleFiles()) {
        const std::filesystem::path path = folder / file.path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_sample: cannot write '%s'\n", path.c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", path.c_str(), file.bytes.size());
    }
    return 0;
}
