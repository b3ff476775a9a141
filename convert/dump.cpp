// The dump report: materials, meshes, bounds and the record sizes of a loaded model.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "writers.h"

// The result is a reference, so a material index past the end of the list yields this
// function-local static empty string, which lives as long as the program; a mesh with
// materialIndex 5 in a model with 3 materials prints an empty texture name and reads nothing past
// the vector.
const std::string& meshTextureName(const Model& model, const Mesh& mesh) {
    static const std::string none;
    return mesh.materialIndex < model.materials.size() ? model.materials[mesh.materialIndex].textureName : none;
}

// The destination name is ignored: the report goes to context.dumpOutput, which convertFile fills
// from console.dump. It opens with the load-end marker because convertFile has already printed the
// load-begin line before loading.
bool writeDump(const std::string&, const Model& model, WriteContext& context) {
    if (!acceptModel("standard output", model, context)) return false;
    std::FILE* out = context.dumpOutput;
    // The type is printed in hexadecimal, zero-padded to at least four digits.
    std::fprintf(out, "*** load end >>>\nparse begin >>>\ntype 0x%04X\n", model.type);
    std::fprintf(out, "center %f, %f, %f\n", double{model.center.x}, double{model.center.y}, double{model.center.z});
    std::fprintf(out, "materials {\n");
    for (std::uint32_t i = 0; i < materialCount(model); ++i) {
        const Material& m = model.materials[i];
        std::fprintf(out, "mtl[%06u]='Mtl_%03u', dds:'%s', shd:'%s'\n", i, i, m.textureName.c_str(),
                     m.shaderName.c_str());
    }
    std::fprintf(out, "}\nmeshes {\n");
    std::uint32_t vertexSum = 0, indexSum = 0;
    for (std::uint32_t i = 0; i < meshCount(model); ++i) {
        const Mesh& m = model.meshes[i];
        std::fprintf(out, "mesh[%05u]='Mesh_%05u', vtx:%u idx:%u, mat_num:%u,\n\tbMin:(%f,%f,%f), bMax:(%f,%f,%f)\n"
                     "\tc:(%f,%f,%f), r:%f\n",
                     i, i, vertexCount(m), indexCount(m), m.materialIndex, double{m.boxMin.x}, double{m.boxMin.y},
                     double{m.boxMin.z}, double{m.boxMax.x}, double{m.boxMax.y}, double{m.boxMax.z},
                     double{m.sphereCenter.x}, double{m.sphereCenter.y}, double{m.sphereCenter.z},
                     double{m.sphereRadius});
        vertexSum += vertexCount(m);
        indexSum += indexCount(m);
    }
    // The second number of each pair is the count times a fixed per-record byte size: 100 vertices
    // and 300 indices print vtx[100]:2000 idx[300]:600.
    std::fprintf(out, "}\ncurrent: vtx[%u]:%u idx[%u]:%u\n", vertexSum, vertexSum * 20, indexSum, indexSum * 2);
    std::fprintf(out, "totals: meshes[%u]:%u materials[%u]:%u\n", meshCount(model), meshCount(model) * 68,
                 materialCount(model), materialCount(model) * 20);
    // These limits are fixed numbers; each byte total is its count times the same record size the
    // totals line uses (30000 × 68 = 2040000, 500 × 20 = 10000).
    std::fprintf(out, "maxtotals: mesh[%u]:%u mat[%u]:%u\n", 30000u, 2040000u, 500u, 10000u);
    std::fprintf(out, "parse end >>>\nexiting.\n");
    // The dump is what this run produces: if its output did not take it, say so.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        // convertFile passes this text to console.error and returns 1, so a failed dump still ends
        // the run with an error.
        context.error = std::string("cannot write the dump: ") + std::strerror(errno);
        return false;
    }
    return true;
}
