// writeLoadReport: the report's lines, in order.
#include <cstdio>

#include "load_report.h"
#include "unique_file.h"

// False when the file cannot be opened, when a write sets the stream's error flag, or when closing
// fails.
bool writeLoadReport(const Model& model, const BasePaths& basePaths, std::uint32_t skyMaterials,
                     const std::string& path) {
    UniqueFile file = openFile(path, "wb");
    if (!file) return false;
    std::FILE* out = file.get();
    // Counts and products are 32-bit, as the report has always printed them.
    const std::uint32_t materials = materialCount(model);
    // Fewer materials than skyMaterials gives 0 rather than an unsigned wrap-around.
    const std::uint32_t n = materials >= skyMaterials ? materials - skyMaterials : 0;
    const std::uint32_t indexTotal = model.indexTotal;

    std::fprintf(out, "-- init --\n");
    std::fprintf(out, "model name '%s'\n", model.name.c_str());
    std::fprintf(out, "model type 0x%04X\n", model.type);
    std::fprintf(out, "base path to textures '%s'\n", basePaths.empty() ? "" : basePaths.front().c_str());
    std::fprintf(out, "center %f, %f, %f\n", static_cast<double>(model.center.x), static_cast<double>(model.center.y),
                 static_cast<double>(model.center.z));
    // The polygon count is indexTotal divided by 3, truncated.
    std::fprintf(out, "meshes %u ( vertexes %u, indexes %u polys %u )\nmaterials %u\n", meshCount(model),
                 model.vertexTotal, indexTotal, indexTotal / 3, n);
    for (std::uint32_t j = 0; j < n; ++j) {
        const Material& m = model.materials[j];
        // Prints the index as three digits and the flags as two hex digits, followed by the
        // texture and shader names.
        std::fprintf(out, "[%03u] 0x%02X, '%s', '%s'", j, unsigned{m.flags}, m.textureName.c_str(), m.shaderName.c_str());
        // A nonzero texture value is printed as it stands.
        if (m.texture != 0)
            std::fprintf(out, " - OK (%03u)\n", m.texture);
        else
            std::fprintf(out, " - NOT FOUND\n");
    }
    std::fprintf(out, "- memory -\n");
    // Estimates from the counts: 32 bytes per vertex and 2 per index.
    std::fprintf(out, "vertices memory use %u bytes\n", model.vertexTotal * 32u);
    std::fprintf(out, "indices memory use %u bytes\n", indexTotal * 2u);
    // Each line multiplies the material count by the size of one texture of that shape, for
    // example 256x256x3 = 196608 and 1024x1024x4 = 4194304.
    std::fprintf(out, "RGB texture 256x256 memory use %9u bytes\n", n * 196608u);
    std::fprintf(out, "RGBA texture 256x256 memory use %9u bytes\n", n * 262144u);
    std::fprintf(out, "RGB texture 512x512 memory use %9u bytes\n", n * 786432u);
    std::fprintf(out, "RGBA texture 512x512 memory use %9u bytes\n", n * 1048576u);
    std::fprintf(out, "RGB texture 1024x1024 memory use %9u bytes\n", n * 3145728u);
    std::fprintf(out, "RGBA texture 1024x1024 memory use %9u bytes\n", n * 4194304u);
    std::fprintf(out, "-- done --\n");
    // The error flag is read before closing. release() hands the FILE to fclose so that UniqueFile
    // does not close it again, and a failing close, which flushes buffered output, also fails the
    // report.
    const bool written = !std::ferror(out);
    return std::fclose(file.release()) == 0 && written;
}
