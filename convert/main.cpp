// morvane: dumps a model or converts it to one of the exchange formats, one file or
// a whole folder tree.
//
//   morvane format srcfile [destfile] [--motions file.omf]...
//   morvane format [options] srcdir destdir
//   morvane --help | --version
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "convert_file.h"
#include "embedded_textures.h"
#include "folder_mode.h"
#include "formats.h"
#include "gather_motions.h"
#include "output_file.h"
#include "texture_cache.h"

namespace {

constexpr const char* motionsOption = "--motions";

// The format argument as a decimal integer ("  +12x" is 12, no digits is 0), low 8 bits.
unsigned parseFormat(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    unsigned value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) value = (value * 10 + unsigned(*text - '0')) & 0xFF;
    return (negative ? 0u - value : value) & 0xFF;
}

constexpr const char* folderUsageText =
    "\nusage: morvane format [options] srcdir destdir\n"
    "  converts every model under srcdir into the same tree under destdir\n"
    "  (format 0 writes the dump as .txt); options may stand anywhere:\n"
    "  -j N            N files at a time (default: one per core)\n"
    "  --force         rewrite outputs that are newer than their sources\n"
    "  --textures DIR  format 10: textures as PNG files in DIR, referenced by\n"
    "                  the .glb files instead of stored in each\n";

// The usage of both commands and what they do, status 0.
int printHelp() {
    std::fputs(usageText().c_str(), stdout);
    std::fputs("\nDumps a model's materials and meshes (format 0) or converts it to one of the formats\n"
               "above; the destination is written to a temporary file that replaces it on success.\n",
               stdout);
    std::fputs(folderUsageText, stdout);
    return 0;
}

// An option that neither command knows, status 1.
int unknownOption(const std::string& argument) {
    std::fprintf(stderr, "morvane: unknown option '%s'\n", argument.c_str());
    std::fputs("morvane: usage: morvane format srcfile.ext [ destfile.ext ] [ --motions file.omf ]... | format "
               "[options] srcdir destdir | --help | --version\n",
               stderr);
    return 1;
}

// The dump text of a file in folder mode, gathered in memory and written only when
// the whole dump succeeded.
class DumpText {
public:
    DumpText() : file_(::open_memstream(&text_, &size_)) {}
    DumpText(const DumpText&) = delete;
    DumpText& operator=(const DumpText&) = delete;
    ~DumpText() {
        if (file_) std::fclose(file_);
        std::free(text_);
    }

    std::FILE* file() const { return file_; }
    // The text to `destination` through a temporary file.
    bool save(const std::string& destination, std::string& error) {
        const bool complete = std::fflush(file_) == 0 && !std::ferror(file_);
        if (!complete) {
            error = "cannot write '" + destination + "': out of memory";
            return false;
        }
        OutputFile out;
        if (!out.open(destination, error)) return false;
        out.bytes(text_, size_);
        return out.close(error);
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// One file of folder mode through convertFile, with the outputs of the one-file
// command: the dump (format 0) as its standard output would show it, to the .txt file.
FileOutcome convertInFolder(unsigned format, const std::filesystem::path& source,
                            const std::filesystem::path& destination, TextureCache* cache,
                            const std::function<void(const std::string&)>& note) {
    FileOutcome outcome;
    try {
        std::optional<DumpText> dump;
        if (format == 0) {
            dump.emplace();
            if (!dump->file()) {
                outcome.error = "cannot write '" + destination.string() + "': out of memory";
                return outcome;
            }
            std::fputs("*** check >>>\n", dump->file());
        }
        ConvertConsole console{
            .out =
                [&](const std::string& text) {
                    if (dump) std::fputs(text.c_str(), dump->file());
                },
            .error = [&](const std::string& line) { outcome.error = line; },
            .note = note,
            .dump = dump ? dump->file() : stdout};
        const ConvertRequest request{.format = format,
                                     .source = source.string(),
                                     .destination = destination.string(),
                                     .textureCache = cache,
                                     .motionFiles = {}};
        outcome.ok = convertFile(request, console) == 0;
        if (outcome.ok && dump) outcome.ok = dump->save(destination.string(), outcome.error);
    } catch (const std::bad_alloc&) {
        outcome.ok = false;
        outcome.error = "out of memory";
    }
    return outcome;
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
        } else if (a == motionsOption) {
            std::fputs("MORVANE: --motions names the motions of one model; folder mode takes the motions that "
                       "each model holds and names.\n",
                       stderr);
            return 1;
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
            return unknownOption(a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        std::fputs("MORVANE: folder mode takes a source folder and a destination folder.\n", stderr);
        return 1;
    }
    const OutputFormat* outputFormat = findOutputFormat(format);
    if (!outputFormat) {
        std::fputs("MORVANE: invalid format.\n", stderr);
        return 1;
    }
    if (!texturesDir.empty() && !outputFormat->embedsTextures) {
        std::fputs("MORVANE: --textures is for format 10 only.\n", stderr);
        return 1;
    }
    job.sourceDir = positional[0];
    job.destinationDir = positional[1];
    job.extension = format == 0 ? ".txt" : outputFormat->extension;
    if (!texturesDir.empty()) job.moreOutputDirs.push_back(texturesDir);

    std::optional<TextureCache> cache;
    if (outputFormat->embedsTextures)
        cache.emplace(readConfigFile().value_or(BasePaths{defaultBasePath}), texturesDir);
    // A texture note is printed once per run, not once per model.
    std::mutex notesMutex;
    std::set<std::string> notesSeen;
    const auto note = [&](const std::string& line) {
        std::lock_guard lock(notesMutex);
        if (notesSeen.insert(line).second) std::fprintf(stderr, "MORVANE: %s\n", line.c_str());
    };
    job.convert = [&](const std::filesystem::path& source, const std::filesystem::path& destination) {
        return convertInFolder(format, source, destination, cache ? &*cache : nullptr, note);
    };
    if (cache) {
        // An output is made from its source, the texture files it uses (and the PNG
        // files it refers to), and the motion files that its references lead to.
        job.inputsOf = [&](const std::filesystem::path& source) -> std::optional<OutputInputs> {
            EmbeddedTextures textures;
            // One read of the file, for the model and its motion references.
            FileBytes bytes;
            const LoadResult loaded = loadModel(source.string(), textureLookupOptions(*cache, textures), bytes);
            if (!loaded.model) return std::nullopt;
            OutputInputs inputs;
            inputs.madeFrom.assign(textures.usedFiles.begin(), textures.usedFiles.end());
            if (cache->writesFiles())
                for (const std::string& file : textures.usedFiles) inputs.writtenWith.push_back(cache->pngFileFor(file));
            for (const std::string& file :
                 referencedMotionFiles(source.string(), bytes, *loaded.model, cache->basePaths()))
                inputs.madeFrom.emplace_back(file);
            return inputs;
        };
    }
    return runFolderMode(job);
}

// Folder mode when the first argument after the format that is no option names a
// folder; anything else is the one-file command.
bool isFolderCommand(int argc, char** argv) {
    if (argc < 4) return false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-j" || a == "--textures" || a == motionsOption) {
            ++i;
            continue;
        }
        if (a.starts_with("-") && a.size() > 1) continue;
        std::error_code error;
        return std::filesystem::is_directory(a, error);
    }
    return false;
}

// --version (status 0, standard output), or an unknown option: an argument in the
// format's place that starts with "--" (a source file of that name is ./--x). None
// when `argument` is no option, or "--motions", which the one-file command takes.
std::optional<int> runOption(const std::string& argument) {
    if (!argument.starts_with("--") || argument == motionsOption) return std::nullopt;
    if (argument == "--version") {
        std::fputs("morvane (::MORVANE_3DS) 1.0.5.201207xx\n", stdout);
        return 0;
    }
    return unknownOption(argument);
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
    // --help anywhere, as folder mode takes its options anywhere after the format.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) return printHelp();
    if (argc >= 2)
        if (const std::optional<int> status = runOption(argv[1])) return *status;
    if (isFolderCommand(argc, argv))
        return runFolder(parseFormat(argv[1]), std::vector<std::string>(argv + 2, argv + argc));
    // "--motions FILE" may stand anywhere among the arguments, as often as wanted.
    std::vector<const char*> positional;
    std::vector<std::string> motionFiles;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], motionsOption) != 0) {
            positional.push_back(argv[i]);
        } else if (i + 1 < argc) {
            motionFiles.emplace_back(argv[++i]);
        } else {
            positional.clear();  // "--motions" without its file: the usage
            break;
        }
    }
    if (positional.size() < 2 || positional.size() > 3) {
        std::fputs(usageText().c_str(), stdout);
        return 1;
    }
    ConvertRequest request{.format = parseFormat(positional[0]),
                           .source = positional[1],
                           .destination = {},
                           .textureCache = nullptr,
                           .motionFiles = std::move(motionFiles)};
    const OutputFormat* format = findOutputFormat(request.format);
    if (positional.size() == 3) {
        request.destination = positional[2];
    } else if (request.format == 0) {
        std::fputs("*** check >>>\n", stdout);
    } else if (format) {
        request.destination = destinationFor(request.source, format->extension);
    } else {
        std::fputs("MORVANE: invalid format.\n", stdout);
        return 1;
    }
    return convertFile(request, standardConsole());
}
