// convertFile: load, write through the format table, report.
#include "convert_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "embedded_textures.h"
#include "formats.h"
#include "gather_motions.h"
#include "model.h"
#include "skeleton.h"
#include "texture_cache.h"

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

ConvertConsole standardConsole() {
    const auto diagnostic = [](const std::string& line) { std::fprintf(stderr, "MORVANE: %s\n", line.c_str()); };
    return {.out =
                [](const std::string& text) {
                    std::fputs(text.c_str(), stdout);
                    std::fflush(stdout);
                },
            .error = diagnostic,
            .note = diagnostic,
            .dump = stdout};
}

std::string destinationFor(const std::string& source, const char* extension) {
    const std::size_t nameStart = [&] {
        const auto cut = source.find_last_of("/\\");
        return cut == std::string::npos ? 0 : cut + 1;
    }();
    const std::size_t dot = source.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? source.substr(0, dot) : source) + extension;
}

int convertFile(const ConvertRequest& request, const ConvertConsole& console) {
    const std::string& source = request.source;
    const std::string& destination = request.destination;
    const OutputFormat* format = findOutputFormat(request.format);
    const bool dump = request.format == 0;
    if (!dump && sameFile(source, destination)) {
        console.error("'" + destination + "' is the source file itself; name another destination.");
        return 1;
    }

    if (dump) console.out("*** load begin >>> '" + source + "'\n");
    // Only a format that embeds textures reads them: from the run's cache, or under the
    // base paths of the configuration file in the working folder, or the default one.
    EmbeddedTextures textures;
    LoadOptions options;
    // Motion files are looked up under the same base paths.
    const bool configured = format && (format->embedsTextures || format->writesRig);
    BasePaths basePaths;
    if (configured)
        basePaths = request.textureCache ? request.textureCache->basePaths()
                                         : readConfigFile().value_or(BasePaths{defaultBasePath});
    if (format && format->embedsTextures && request.textureCache) {
        const std::filesystem::path outputFolder = std::filesystem::path(destination).parent_path();
        options = embeddedTextureOptions(*request.textureCache, outputFolder, textures);
    } else if (format && format->embedsTextures) {
        options = embeddedTextureOptions(basePaths, textures);
    }
    // The file is read once: the motions inside it keep its bytes for their keys.
    auto bytes = std::make_shared<FileBytes>();
    const LoadResult loaded = loadModel(source, options, *bytes);
    if (!format || !format->writesRig) bytes.reset();
    // A format that carries the rig takes a model with broken skeleton data as bad, the
    // way a model that does not load is.
    const std::string skeletonFault =
        loaded.model && format && format->writesRig ? checkSkeleton(*loaded.model) : std::string();
    if (!loaded.model || !skeletonFault.empty()) {
        console.out("MORVANE: model " + source + " is bad.\n");
        console.error(loaded.model ? skeletonFault : loaded.error);
        return 1;
    }
    for (const std::string& note : textures.notes) console.note(note);
    const Model& model = *loaded.model;
    // Motions: those inside the model and those it names, found under its meshes folder
    // or the base paths, and the files of the request.
    GatheredMotions motions;
    if (format && format->writesRig) {
        motions = gatherMotions(source, std::move(bytes), model, request.motionFiles, basePaths);
        for (const std::string& note : motions.notes) console.note(note);
    } else if (format && !request.motionFiles.empty()) {
        console.note("motion files left out: only format 10 stores motions");
    }
    WriteContext context{
        .images = textures.images, .motions = &motions.motions, .error = {}, .dumpOutput = console.dump};
    if (dump) {
        if (format->writer(destination, model, context)) return 0;
        console.error(context.error);
        return 1;
    }

    console.out("converting '" + source + "' to '" + destination + "' ... ");
    if (!format) {
        // The message comes before the line end here, in the order the program has
        // always given them.
        console.error("invalid format " + std::to_string(request.format) + ", nothing written.");
        console.out("\n");
        return 1;
    }
    bool written = false;
    try {
        written = format->writer(destination, model, context);
    } catch (const std::bad_alloc&) {
        context.error = "cannot write '" + destination + "': out of memory";
    }
    if (!written) {
        console.out("\n");
        console.error(context.error);
        return 1;
    }
    console.out(std::string("OK, [") + format->label + " format, meshes:" + std::to_string(meshCount(model)) +
                ", materials:" + std::to_string(materialCount(model)) + "]\n");
    return 0;
}
