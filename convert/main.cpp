// morvane: dumps a model or converts it to one of the exchange formats.
//
//   morvane format srcfile [destfile]
#include <cctype>
#include <csignal>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (and be reported, and the temporary file
    // removed) instead of killing the converter.
    std::signal(SIGXFSZ, SIG_IGN);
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
