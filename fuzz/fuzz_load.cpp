// Arbitrary bytes into the model loader, with the converter's options (or with the 3DS
// reader as well). A load must either give a model that keeps the invariants the
// writers rely on, or fail with a reason; every model that loads goes through every
// format of the converter's table, the dump and the glTF binary included.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "formats.h"
#include "model.h"
#include "skeleton.h"
#ifdef FUZZ_WITH_3DS
#include "three_ds.h"
#endif

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkInvariants(const Model& model) {
    std::uint64_t vertices = 0, indices = 0;
    for (const Mesh& mesh : model.meshes) {
        check(mesh.normals.size() == mesh.vertices.size());
        for (Index i : mesh.indices) check(i < mesh.vertices.size());
        check(mesh.materialIndex < model.materials.size());
        vertices += mesh.vertices.size();
        indices += mesh.indices.size();
    }
    check(model.vertexTotal == vertices && model.indexTotal == indices);
    std::string why;
    check(validateModel(model, why, {.allowNonFinite = true}));
}

// The dump and the text formats fail only when their output does; the binary ones may
// also refuse a model their format cannot hold, but then they must say why.
constexpr unsigned alwaysWritten[] = {0, 1, 2, 3, 5, 6, 7};

}  // namespace

// The dump goes to standard output, which nobody reads here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadOptions options;
#ifdef FUZZ_WITH_3DS
    options.read3ds = read3ds;
#endif
    const LoadResult result = loadModelFromMemory(std::span(data, size), options);
    if (!result.model) {
        check(!result.error.empty());
        return 0;
    }
    checkInvariants(*result.model);
    // The skeleton check and the bind pose take whatever the file gave, cycles included.
    checkSkeleton(*result.model);
    check(bindPose(result.model->skeleton).world.size() == result.model->skeleton.bones.size());
    for (const OutputFormat& format : outputFormats()) {
        WriteContext context;
        const bool written = format.writer("/dev/null", *result.model, context);
        check(written || !context.error.empty());
        if (std::ranges::find(alwaysWritten, format.number) != std::end(alwaysWritten)) check(written);
    }
    return 0;
}
