// morvane: dumps a model or converts it to one of the exchange formats.
//
//   morvane format srcfile [destfile] [--motions file.omf]...
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    // "--motions FILE" may stand anywhere after the program name, as often as wanted.
    std::vector<const char*> positional;
    std::vector<std::string> motionFiles;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--motions") != 0) {
            positional.push_back(argv[i]);
        } else if (i + 1 < argc) {
            motionFiles.emplace_back(argv[++i]);
        } else {
            positional.clear();  // a "--motions" without its file: show the usage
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
