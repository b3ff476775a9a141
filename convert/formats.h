// The converter's formats, by number: what the command line accepts, the extension a
// destination gets, the writer, and the words of the usage text. The command line, the
// per-file conversion and the fuzzer all go through this one table.
#pragma once

#include <span>
#include <string>

#include "writers.h"

struct OutputFormat {
    unsigned number;
    const char* label;      // in the "OK" line: "OBJ" gives "OK, [OBJ format, ..."
    const char* extension;  // of a destination named after the source; empty: standard output
    Writer writer;
    const char* help;       // in the usage text: "1 (wavefront obj)"
    bool embedsTextures;    // the load looks up and decodes textures for the writer
    bool writesRig;         // the writer takes the skeleton: a model that fails checkSkeleton is bad
};

// Formats 0 (the dump) to 10, row i holding format i.
std::span<const OutputFormat> outputFormats();

// The row of a format number; nullptr for a number that names no format.
const OutputFormat* findOutputFormat(unsigned number);

// The usage text, listing every format of the table.
std::string usageText();
