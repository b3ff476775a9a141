// morvane: dumps a model or converts it to one of the exchange formats.
//
//   morvane format srcfile [destfile] [--motions file.omf]...
//   morvane --help | --version
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert_file.h"
#include "formats.h"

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

// --help and --version (status 0, standard output), or an unknown option: an argument
// in the format's place that starts with "--" (a source file of that name is ./--x).
// None when `argument` is no option, or "--motions", which the arguments carry.
std::optional<int> runOption(const std::string& argument) {
    if (!argument.starts_with("--") || argument == motionsOption) return std::nullopt;
    if (argument == "--help") {
        std::fputs(usageText().c_str(), stdout);
        std::fputs("\nDumps a model's materials and meshes (format 0) or converts it to one of the formats\n"
                   "above; the destination is written to a temporary file that replaces it on success.\n",
                   stdout);
        return 0;
    }
    if (argument == "--version") {
        std::fputs("morvane (::MORVANE_3DS) 1.0.5.201207xx\n", stdout);
        return 0;
    }
    std::fprintf(stderr, "morvane: unknown option '%s'\n", argument.c_str());
    std::fputs("morvane: usage: morvane format srcfile.ext [ destfile.ext ] [ --motions file.omf ]... | --help | "
               "--version\n",
               stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc >= 2)
        if (const std::optional<int> status = runOption(argv[1])) return *status;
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
