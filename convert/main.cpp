// morvane: dumps a model or converts it to one of the exchange formats.
//
//   morvane format srcfile [destfile]
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "embedded_textures.h"
#include "model.h"
#include "writers.h"

namespace {

struct Format {
    const char* extension;
    const char* label;  // as in the "OK" line
    Writer writer;
};

// Formats 1 to 10, by number (0 is the dump). The glTF writer also takes the images
// that the load embedded, so it is called on its own.
constexpr unsigned lastFormat = 10, glbFormat = 10;
constexpr Format formats[lastFormat + 1] = {
    {"", "", nullptr},
    {".obj", "OBJ", writeObj},
    {".ase", "ASE", writeAse},
    {".smd", "SMD", writeSmd},
    {".lwo", "LWO", writeLwo},
    {".dae", "DAE", writeDae},
    {".dxf", "DXF", writeDxf},
    {".stl", "STL", writeStl},
    {".ms3d", "MS3D", writeMs3d},
    {".ogf", "OGF", writeOgf},
    {".glb", "glTF", nullptr},
};

void printUsage() {
    std::fputs("::MORVANE_3DS [1.0.5.201207xx] by Jorvin ...\n\n"
               "usage: morvane format srcfile.ext [ destfile.ext ]\n"
               "format: 0 (dump mats), 1 (wavefront obj), 2 (ase - ascii export),\n"
               "        3 (valve smd), 4 (lightwave3d lwo), 5 (collada dae),\n"
               "        6 (autodesk dxf), 7 (stereolitho stl), 8 (milkshape ms3d),\n"
               "        9 (xray ogf), 10 (gltf binary glb)\n"
               "srcfile.ext: xray ogf, object, m2033 model, orion msh, ds2md or dds\n"
               "destfile.ext: any name, if omitted, it will be srcfile.ext\n",
               stdout);
}

// The format argument as a decimal integer ("  +12x" is 12, no digits is 0), low 8 bits.
unsigned parseFormat(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    unsigned value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) value = (value * 10 + unsigned(*text - '0')) & 0xFF;
    return (negative ? 0u - value : value) & 0xFF;
}

// The source name with the extension of its last path component replaced; a name
// whose last component has no '.' gets the extension appended.
std::string destinationFor(const std::string& source, const char* extension) {
    const std::size_t nameStart = [&] {
        const auto cut = source.find_last_of("/\\");
        return cut == std::string::npos ? 0 : cut + 1;
    }();
    const std::size_t dot = source.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? source.substr(0, dot) : source) + extension;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 3 || argc > 4) {
        printUsage();
        return 1;
    }
    const std::string source = argv[2];
    const unsigned format = parseFormat(argv[1]);
    std::string destination;
    if (argc == 4) {
        destination = argv[3];
    } else if (format == 0) {
        std::fputs("*** check >>>\n", stdout);
    } else if (format <= lastFormat) {
        destination = destinationFor(source, formats[format].extension);
    } else {
        std::fputs("MORVANE: invalid format.\n", stdout);
        return 1;
    }
    if (format >= 1 && sameFile(source, destination)) {
        std::fprintf(stderr, "MORVANE: '%s' is the source file itself; name another destination.\n",
                     destination.c_str());
        return 1;
    }

    if (format == 0) std::printf("*** load begin >>> '%s'\n", source.c_str());
    std::fflush(stdout);
    // Only the glTF output reads textures: under the base paths of the configuration
    // file in the working folder, or the default one.
    EmbeddedTextures textures;
    LoadOptions options;
    if (format == glbFormat)
        options = embeddedTextureOptions(readConfigFile().value_or(BasePaths{defaultBasePath}), textures);
    LoadResult loaded = loadModel(source, options);
    if (!loaded.model) {
        std::printf("MORVANE: model %s is bad.\n", source.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "MORVANE: %s\n", loaded.error.c_str());
        return 1;
    }
    for (const std::string& note : textures.notes) std::fprintf(stderr, "MORVANE: %s\n", note.c_str());
    const Model& model = *loaded.model;
    if (format == 0) {
        printDump(model);
        // The dump is what this run produces: if standard output did not take it, say so.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "MORVANE: cannot write the dump: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    std::printf("converting '%s' to '%s' ... ", source.c_str(), destination.c_str());
    std::fflush(stdout);
    if (format > lastFormat) {
        std::fputs("\n", stdout);
        std::fprintf(stderr, "MORVANE: invalid format %u, nothing written.\n", format);
        return 1;
    }
    std::string error;
    bool written = false;
    try {
        written = format == glbFormat ? writeGlb(destination, model, textures.images, error)
                                      : formats[format].writer(destination, model, error);
    } catch (const std::bad_alloc&) {
        error = "cannot write '" + destination + "': out of memory";
    }
    if (!written) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
        std::fprintf(stderr, "MORVANE: %s\n", error.c_str());
        return 1;
    }
    std::printf("OK, [%s format, meshes:%u, materials:%u]\n", formats[format].label, meshCount(model),
                materialCount(model));
    return 0;
}
