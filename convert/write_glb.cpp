// glTF 2.0 binary (.glb): the plan of the model (gltf_plan.h), its JSON chunk, and one
// binary chunk that the plan's buffer views fill in order, each padded to 4 bytes.
// Axes (axis_maps.h): right-handed with y up, counter-clockwise, v as stored.
#include <array>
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

bool tooLarge(const std::string& path, std::uint64_t total, std::string& error) {
    if (total <= std::numeric_limits<std::uint32_t>::max()) return false;
    error = "cannot write '" + path + "': the model needs " + std::to_string(total) +
            " bytes, a glTF binary holds at most 4 GiB";
    return true;
}

// The file's header and the JSON chunk's.
std::array<std::uint32_t, 5> header(std::uint64_t total, std::uint64_t jsonBytes) {
    return {glbMagic, 2, static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(jsonBytes), jsonChunkType};
}

}  // namespace

bool gltf::writeGlbFile(const std::string& path, const Plan& plan, std::string& error) {
    const std::uint64_t binSize = plan.binaryLength;
    const std::uint64_t binChunk = binSize > 0 ? chunkHeaderBytes + binSize : 0;
    if (tooLarge(path, headerBytes + chunkHeaderBytes + binChunk, error)) return false;

    OutputFile out;
    if (!out.open(path, error)) return false;
    const auto totalWith = [&](std::uint64_t jsonBytes) { return headerBytes + chunkHeaderBytes + jsonBytes + binChunk; };
    if (out.patchable()) {
        // The JSON goes straight to the file after room for the header, which is
        // written over once the JSON's length is known.
        out.bytes(header(0, 0).data(), headerBytes + chunkHeaderBytes);
        writeGltfJson(plan, [&](std::string_view piece) { out.put(piece); });
        std::uint64_t jsonBytes = out.size() - headerBytes - chunkHeaderBytes;
        for (; jsonBytes % 4 != 0; ++jsonBytes) out.put(' ');
        if (tooLarge(path, totalWith(jsonBytes), error)) return false;
        out.patch(0, header(totalWith(jsonBytes), jsonBytes).data(), headerBytes + chunkHeaderBytes);
    } else {
        std::string json = gltfJson(plan);
        json.resize(padded(json.size()), ' ');
        if (tooLarge(path, totalWith(json.size()), error)) return false;
        out.bytes(header(totalWith(json.size()), json.size()).data(), headerBytes + chunkHeaderBytes);
        out.put(json);
    }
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
