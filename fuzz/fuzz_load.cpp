// Arbitrary bytes into the model loader, with the converter's options (or with the 3DS
// reader as well). A load must either give a model that keeps the invariants the
// writers rely on, or fail with a reason; every model that loads goes through every
// writer of the converter.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model.h"
#include "skeleton.h"
#include "writers.h"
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
}

}  // namespace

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
    // The text writers fail only when the file does; the binary ones may also refuse a
    // model their format cannot hold, but then they must say why.
    for (Writer writer : {writeObj, writeSmd, writeDxf, writeStl, writeAse, writeDae}) {
        std::string error;
        check(writer("/dev/null", *result.model, error));
    }
    for (Writer writer : {writeMs3d, writeOgf, writeLwo}) {
        std::string error;
        check(writer("/dev/null", *result.model, error) || !error.empty());
    }
    return 0;
}
