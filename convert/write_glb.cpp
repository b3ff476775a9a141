// glTF 2.0 binary (.glb): the plan of the model (gltf_plan.h), its JSON chunk, and one
// binary chunk that the plan's buffer views fill in order, each padded to 4 bytes.
// Axes (axis_maps.h): right-handed with y up, counter-clockwise, v as stored.
#include <limits>

#include "gltf_plan.h"
#include "output_file.h"
#include "skeleton.h"
#include "writers.h"

namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;       // "glTF"
constexpr std::uint32_t jsonChunkType = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunkType = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t headerBytes = 12, chunkHeaderBytes = 8;

}  // namespace

bool gltf::writeGlbFile(const std::string& path, const Plan& plan, std::string& error) {
    std::string json = gltfJson(plan);
    json.resize(padded(json.size()), ' ');

    const std::uint64_t binSize = plan.binaryLength;
    const std::uint64_t total = headerBytes + chunkHeaderBytes + json.size() + (binSize > 0 ? chunkHeaderBytes + binSize : 0);
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        error = "cannot write '" + path + "': the model needs " + std::to_string(total) +
                " bytes, a glTF binary holds at most 4 GiB";
        return false;
    }

    OutputFile out;
    if (!out.open(path, error)) return false;
    out.u32(glbMagic);
    out.u32(2);
    out.u32(static_cast<std::uint32_t>(total));
    out.u32(static_cast<std::uint32_t>(json.size()));
    out.u32(jsonChunkType);
    out.put(json);
    if (binSize > 0) {
        out.u32(static_cast<std::uint32_t>(binSize));
        out.u32(binChunkType);
    }
    for (const BufferView& view : plan.bufferViews) {
        view.write(out);
        for (std::uint64_t pad = view.byteOffset + view.byteLength; pad < padded(view.byteOffset + view.byteLength);
             ++pad)
            out.u8(0);
    }
    return out.close(error);
}

bool writeGlb(const std::string& path, const Model& model, WriteContext& context) {
    // JSON and glTF readers take no value that is not a finite number.
    if (!acceptModel(path, model, context, {.allowNonFinite = false})) return false;
    // The rig goes out only when it is whole.
    if (const std::string why = checkSkeleton(model); !why.empty()) {
        context.error = "cannot write '" + path + "': " + why;
        return false;
    }
    return gltf::writeGlbFile(path, gltf::planGltf(model, context.images, context.motions), context.error);
}
