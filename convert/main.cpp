// morvane: dumps a model or converts it to one of the exchange formats, one file or
// a whole folder tree.
//
//   morvane format srcfile [destfile]
//   morvane format [options] srcdir destdir
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "embedded_textures.h"
#include "folder_mode.h"
#include "output_file.h"
#include "texture_cache.h"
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

void printFolderUsage() {
    std::fputs("\nusage: morvane format [options] srcdir destdir\n"
               "  converts every model under srcdir into the same tree under destdir\n"
               "  (format 0 writes the dump as .txt); options may stand anywhere:\n"
               "  -j N            N files at a time (default: one per core)\n"
               "  --force         rewrite outputs that are newer than their sources\n"
               "  --textures DIR  format 10: textures as PNG files in DIR, referenced by\n"
               "                  the .glb files instead of stored in each\n",
               stdout);
}

// The dump of one model, as `morvane 0 source` prints it, written to `destination`.
bool writeDumpFile(const std::string& source, const std::string& destination, const Model& model, std::string& error) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&text, &size);
    if (!memory) {
        error = "cannot write '" + destination + "': out of memory";
        return false;
    }
    std::fprintf(memory, "*** check >>>\n*** load begin >>> '%s'\n", source.c_str());
    printDump(model, memory);
    std::fclose(memory);
    OutputFile out;
    bool written = out.open(destination, error);
    if (written) {
        out.bytes(text, size);
        written = out.close(error);
    }
    std::free(text);
    return written;
}

// Folder mode: the arguments after the format, in any order.
int runFolder(unsigned format, const std::vector<std::string>& arguments) {
    FolderJob job;
    std::vector<std::string> positional;
    std::string texturesDir;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--force") {
            job.force = true;
        } else if ((a == "-j" || a == "--textures") && i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            if (a == "--textures") {
                texturesDir = value;
                continue;
            }
            char* end = nullptr;
            const unsigned long jobs = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || jobs < 1 || jobs > 1024) {
                std::fprintf(stderr, "MORVANE: -j takes a number from 1 to 1024, not '%s'.\n", value.c_str());
                return 1;
            }
            job.jobs = static_cast<unsigned>(jobs);
        } else if (a.starts_with("-") && a.size() > 1) {
            std::fprintf(stderr, "MORVANE: unknown option '%s' (morvane --help lists them).\n", a.c_str());
            return 1;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        std::fputs("MORVANE: folder mode takes a source folder and a destination folder.\n", stderr);
        return 1;
    }
    if (format > lastFormat) {
        std::fputs("MORVANE: invalid format.\n", stderr);
        return 1;
    }
    if (!texturesDir.empty() && format != glbFormat) {
        std::fputs("MORVANE: --textures is for format 10 only.\n", stderr);
        return 1;
    }
    job.sourceDir = positional[0];
    job.destinationDir = positional[1];
    job.extension = format == 0 ? ".txt" : formats[format].extension;
    if (!texturesDir.empty()) job.moreOutputDirs.push_back(texturesDir);

    std::optional<TextureCache> cache;
    if (format == glbFormat)
        cache.emplace(readConfigFile().value_or(BasePaths{defaultBasePath}), texturesDir);
    // A texture note is printed once per run, not once per model.
    std::mutex notesMutex;
    std::set<std::string> notesSeen;
    job.convert = [&](const std::filesystem::path& sourcePath, const std::filesystem::path& destinationPath) {
        const std::string source = sourcePath.string(), destination = destinationPath.string();
        FileOutcome outcome;
        try {
            EmbeddedTextures textures;
            LoadOptions options;
            if (cache) options = embeddedTextureOptions(*cache, destinationPath.parent_path(), textures);
            LoadResult loaded = loadModel(source, options);
            if (!loaded.model) {
                outcome.error = loaded.error;
                return outcome;
            }
            if (format == 0)
                outcome.ok = writeDumpFile(source, destination, *loaded.model, outcome.error);
            else if (format == glbFormat)
                outcome.ok = writeGlb(destination, *loaded.model, textures.images, outcome.error);
            else
                outcome.ok = formats[format].writer(destination, *loaded.model, outcome.error);
            std::lock_guard lock(notesMutex);
            for (const std::string& note : textures.notes)
                if (notesSeen.insert(note).second) std::fprintf(stderr, "MORVANE: %s\n", note.c_str());
        } catch (const std::bad_alloc&) {
            outcome.ok = false;
            outcome.error = "out of memory";
        }
        return outcome;
    };
    if (cache) {
        job.inputsOf = [&](const std::filesystem::path& source) -> std::optional<std::vector<std::filesystem::path>> {
            EmbeddedTextures textures;
            if (!loadModel(source.string(), textureLookupOptions(*cache, textures)).model) return std::nullopt;
            std::vector<std::filesystem::path> inputs(textures.usedFiles.begin(), textures.usedFiles.end());
            if (cache->writesFiles())
                for (const std::string& file : textures.usedFiles) inputs.push_back(cache->pngFileFor(file));
            return inputs;
        };
    }
    return runFolderMode(job);
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            printFolderUsage();
            return 0;
        }
    }
    // Folder mode when the first argument after the format that is no option names a
    // folder; anything else is the one-file command.
    if (argc >= 4) {
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "-j" || a == "--textures") {
                ++i;
                continue;
            }
            if (a.starts_with("-") && a.size() > 1) continue;
            std::error_code error;
            if (std::filesystem::is_directory(a, error))
                return runFolder(parseFormat(argv[1]), std::vector<std::string>(argv + 2, argv + argc));
            break;
        }
    }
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
