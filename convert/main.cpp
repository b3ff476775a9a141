// morvane: dumps a model or converts it to one of the exchange formats.
//
//   morvane format srcfile [destfile]
//   morvane --help | --version
#include <cctype>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "convert_file.h"
#include "formats.h"

namespace {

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
// None when `argument` is no option.
std::optional<int> runOption(const std::string& argument) {
    if (!argument.starts_with("--")) return std::nullopt;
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
    std::fputs("morvane: usage: morvane format srcfile.ext [ destfile.ext ] | --help | --version\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc >= 2)
        if (const std::optional<int> status = runOption(argv[1])) return *status;
    if (argc < 3 || argc > 4) {
        std::fputs(usageText().c_str(), stdout);
        return 1;
    }
    ConvertRequest request{.format = parseFormat(argv[1]), .source = argv[2], .destination = {}};
    const OutputFormat* format = findOutputFormat(request.format);
    if (argc == 4) {
        request.destination = argv[3];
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
