// One file through the converter: load it with the options its format needs, write it
// through the format table, and report on the console lines the command line prints.
// The command line calls it once; a caller that converts many files calls it per file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class TextureCache;

// Where a conversion's messages go, in the order it makes them.
struct ConvertConsole {
    // Text for standard output, in pieces that may end without a line end.
    std::function<void(const std::string&)> out;
    // One diagnostic, without program name and line end.
    std::function<void(const std::string&)> error;
    // A remark that does not stop the conversion (a texture left out), in the same form.
    std::function<void(const std::string&)> note;
    // Where the dump report (format 0) goes, after the pieces given to `out`.
    std::FILE* dump = stdout;
};

// Standard output (flushed after each piece) and standard error ("MORVANE: " + line,
// for errors and notes alike).
ConvertConsole standardConsole();

struct ConvertRequest {
    unsigned format = 0;      // any number; one outside the table is reported after the load
    std::string source;
    std::string destination;  // not used by the dump (format 0)
    // Textures shared by the files of one run; none: this file's own lookup under the
    // base paths of the configuration file in the working folder.
    TextureCache* textureCache = nullptr;
};

// Converts one file. Returns 0 after the dump or a written file, 1 when the source is
// the destination, the model does not load, the format is unknown or the write fails.
int convertFile(const ConvertRequest& request, const ConvertConsole& console);

// The source name with the extension of its last path component replaced; a name
// whose last component has no '.' gets the extension appended.
std::string destinationFor(const std::string& source, const char* extension);
