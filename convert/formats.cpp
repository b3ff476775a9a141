// The format table and the usage text made from it.
#include "formats.h"

namespace {

// Columns follow OutputFormat. Row 0 has no extension, so its output goes to standard output. Only
// glTF embeds textures and takes the skeleton.
constexpr OutputFormat formats[] = {
    {0, "", "", writeDump, "dump mats", false, false},
    {1, "OBJ", ".obj", writeObj, "wavefront obj", false, false},
    {2, "ASE", ".ase", writeAse, "ase - ascii export", false, false},
    {3, "SMD", ".smd", writeSmd, "valve smd", false, false},
    {4, "LWO", ".lwo", writeLwo, "lightwave3d lwo", false, false},
    {5, "DAE", ".dae", writeDae, "collada dae", false, false},
    {6, "DXF", ".dxf", writeDxf, "autodesk dxf", false, false},
    {7, "STL", ".stl", writeStl, "stereolitho stl", false, false},
    {8, "MS3D", ".ms3d", writeMs3d, "milkshape ms3d", false, false},
    {9, "OGF", ".ogf", writeOgf, "xray ogf", false, false},
    {10, "glTF", ".glb", writeGlb, "gltf binary glb", true, true},
};

// Evaluated at compile time, so a row put out of order stops the build. findOutputFormat depends
// on this ordering.
constexpr bool numberedByPosition() {
    for (unsigned i = 0; i < std::size(formats); ++i)
        if (formats[i].number != i) return false;
    return true;
}
static_assert(numberedByPosition(), "row i of the format table holds format i");

// Formats per line of the usage text.
constexpr unsigned formatsPerLine = 3;

}  // namespace

std::span<const OutputFormat> outputFormats() { return formats; }

// Indexes directly, which is valid because row i holds format i.
const OutputFormat* findOutputFormat(unsigned number) {
    return number < std::size(formats) ? &formats[number] : nullptr;
}

std::string usageText() {
    std::string text = "::MORVANE_3DS [1.0.5.201207xx] by Jorvin ...\n\n"
                       "usage: morvane format srcfile.ext [ destfile.ext ]\n"
                       "format: ";
    for (const OutputFormat& f : formats) {
        // Every format but the first is preceded by ", ". A number divisible by three starts a new
        // line indented under "format: ", so 0 to 2 share the first line and 3 begins the next.
        if (f.number > 0) text += f.number % formatsPerLine == 0 ? ",\n        " : ", ";
        text += std::to_string(f.number) + " (" + f.help + ")";
    }
    text += "\nsrcfile.ext: xray ogf, object, m2033 model, orion msh, ds2md or dds\n"
            "destfile.ext: any name, if omitted, it will be srcfile.ext\n";
    return text;
}
