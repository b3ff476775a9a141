// loadModel: detection from the first eight bytes, the reader, and the finishing
// steps that every input shares.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "byte_reader.h"
#include "model.h"
#include "readers.h"

namespace {

// No model file comes near this size; anything larger is refused before it is read.
constexpr std::uintmax_t maxFileSize = std::uintmax_t{512} << 20;

// Each check runs before any memory is taken: the path must exist, be a regular file and, when its
// size can be read, be at most maxFileSize (512 MiB); each failure names the path and the reason
// in `error`.
bool readWholeFile(const std::string& path, FileBytes& bytes, std::string& error) {
    std::error_code status;
    const auto kind = std::filesystem::status(path, status);
    if (status) {
        error = "cannot open '" + path + "': " + status.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(kind)) {
        error = "cannot read '" + path + "': not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    // When file_size itself fails, the size limit is skipped and the buffer below is sized to
    // zero. The read then yields no bytes and the call succeeds with an empty buffer, which
    // loadBytes turns down as "only 0 bytes".
    if (!status && size > maxFileSize) {
        error = "cannot read '" + path + "': " + std::to_string(size) + " bytes, more than the " +
                std::to_string(maxFileSize >> 20) + " MiB that a model file may have";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Never more than the size found above, even if the file has grown since.
    bytes.resize(status ? 0 : static_cast<std::size_t>(size));
    // FileBytes does not zero what resize adds, so the buffer holds leftover memory until this
    // read fills it.
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Shrinking to gcount keeps only the bytes actually read. A file that shrank after the size
    // check leaves no stale tail behind.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    // Only bad() counts as failure. A short read sets eof and fail but still returns the bytes it
    // got.
    if (file.bad()) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Render class of a textured material, from its shader and texture names.
MaterialFlags classify(const Material& m) {
    // Later tests add bits and the last one overrides them. For shader "selflight": not a default
    // shader gives alphaTest (1), "selflight" adds 2 and 4, and its "light" substring adds 8,
    // giving 15. For "selflightl" the same bits are set first and then replaced by alphaTest
    // alone.
    MaterialFlags flags = 0;
    const std::string& s = m.shaderName;
    if (!(contains(s, "default") || contains(s, "def_vertex") || contains(m.textureName, "terrain") ||
          s == "models\\model" || s == "model"))
        flags |= materialflag::alphaTest;
    if (contains(s, "trans") || contains(s, "wallmark") || contains(s, "window") || contains(s, "weapons"))
        flags |= materialflag::alphaBlend;
    if (contains(s, "lightplanes") || contains(s, "water")) flags |= materialflag::unlitBlend;
    if (contains(s, "selflight") || contains(s, "pautina")) flags |= materialflag::alphaBlend | materialflag::unlitBlend;
    if (contains(s, "light")) flags |= materialflag::light;
    if (contains(s, "selflightl")) flags = materialflag::alphaTest;
    return flags;
}

// The invariants that the renderer and the writers rely on.
void checkModel(const Model& model) {
    // This must run before finishModel, which reads model.materials[mesh.materialIndex] without a
    // bounds check. It throws LoadFailure at the first fault, which loadBytes turns into the
    // result's error.
    for (std::size_t k = 0; k < model.meshes.size(); ++k) {
        const Mesh& mesh = model.meshes[k];
        if (mesh.normals.size() != mesh.vertices.size())
            failLoad("mesh %zu: %zu normals for %zu vertices", k, mesh.normals.size(), mesh.vertices.size());
        for (std::size_t i = 0; i < mesh.indices.size(); ++i)
            if (mesh.indices[i] >= mesh.vertices.size())
                failLoad("mesh %zu: index %u at position %zu is not below the vertex count %zu", k,
                         unsigned{mesh.indices[i]}, i, mesh.vertices.size());
        if (mesh.materialIndex >= model.materials.size())
            failLoad("mesh %zu: material %u does not exist (the model has %zu)", k, mesh.materialIndex,
                     model.materials.size());
    }
}

void finishModel(Model& model, const LoadOptions& options) {
    // The totals are summed in 64 bits and then stored in the model's 32-bit fields.
    std::uint64_t vertexTotal = 0, indexTotal = 0;
    for (Mesh& mesh : model.meshes) {
        if (options.classifyMaterials) {
            const Material& m = model.materials[mesh.materialIndex];
            if (contains(m.textureName, "terrain") || contains(m.shaderName, "water")) mesh.visibility = 2;
        }
        vertexTotal += mesh.vertices.size();
        indexTotal += mesh.indices.size();
    }
    model.vertexTotal = static_cast<std::uint32_t>(vertexTotal);
    model.indexTotal = static_cast<std::uint32_t>(indexTotal);

    // Materials that share a texture name share one texture. A linear search finds the first
    // earlier material with the same name and copies its value, assigned in an earlier pass, so
    // loadTexture is called once per distinct name. For names "a", "b", "a", it is called for
    // positions 0 and 1 only.
    for (std::size_t m = 0; m < model.materials.size(); ++m) {
        Material& material = model.materials[m];
        std::size_t earlier = 0;
        while (earlier < m && model.materials[earlier].textureName != material.textureName) ++earlier;
        if (earlier < m)
            material.texture = model.materials[earlier].texture;
        else
            material.texture =
                options.loadTexture ? options.loadTexture(material, static_cast<std::uint32_t>(m)) : 0;
        // 192 - (rand() % 64) gives each channel a value from 129 to 192. The sequence depends on
        // how the caller seeded std::rand.
        for (int c = 0; c < 3; ++c) material.litColor[c] = static_cast<std::uint8_t>(192 - (std::rand() % 64));
        std::memcpy(material.unlitColor, material.litColor, 3);
        // Flags are cleared first, so only materials with a nonzero texture are classified when
        // classification is on.
        material.flags = 0;
        if (options.classifyMaterials && material.texture != 0) material.flags = classify(material);
    }

    // Sky materials are added after the loop above, so they skip the name sharing, the random
    // colours and the flags. Each is passed to loadTexture with its own index.
    if (options.appendSky) {
        for (unsigned n = 0; n < 6; ++n) {
            Material sky;
            sky.textureName = "sky\\sky" + std::to_string(n);
            sky.shaderName = "default";
            const auto index = static_cast<std::uint32_t>(model.materials.size());
            sky.texture = options.loadTexture ? options.loadTexture(sky, index) : 0;
            model.materials.push_back(std::move(sky));
        }
    }
}

// `fileName` is the name handed to loadModel; the DDS input names its texture after it.
LoadResult loadBytes(std::span<const std::uint8_t> file, std::string_view fileName, const LoadOptions& options) {
    // The model is built locally and moved into the result only on success, so a failed load
    // returns no model. Only LoadFailure and std::bad_alloc are caught here.
    LoadResult result;
    Model model;
    try {
        // detectModelType needs two 32-bit words. Checking length here gives a clearer message
        // than "no known format".
        if (file.size() < 8) failLoad("not a model file: only %zu bytes", file.size());
        const std::optional<ModelType> kind = detectModelType(file);
        bool faceNormals = false;
        // Without a 3DS reader, a 3DS kind matches no branch and ends in the last else as "no
        // known format".
        if (kind == modeltype::threeDs && options.read3ds) {
            model.type = modeltype::threeDs;
            std::string error;
            if (!options.read3ds(file, model, error)) failLoad("3DS: %s", error.c_str());
            faceNormals = true;
        } else if (kind == modeltype::ogf4 || kind == modeltype::ogf3) {
            model.type = *kind;
            readOgf(file, model.type, model);
        } else if (kind == modeltype::m2033Header || kind == modeltype::m2033Plain) {
            model.type = *kind;
            readM2033(file, model.type, model);
            faceNormals = true;
        } else if (kind == modeltype::none) {
            // An OGF-like header of a size no reader knows: an empty model.
        } else if (kind == modeltype::orion101 || kind == modeltype::orion102) {
            model.type = *kind;
            readOrion(file, model.type, model);
        } else if (kind == modeltype::editorObject) {
            model.type = modeltype::editorObject;
            readEditorObject(file, model);
            faceNormals = true;
        } else if (kind == modeltype::ds2md) {
            model.type = modeltype::ds2md;
            readDs2md(file, model);
        } else if (kind == modeltype::dds) {
            model.type = modeltype::dds;
            readDdsQuad(file, fileName, model);
        } else if (const std::uint32_t w0 = loadU32(file.data());
                   (w0 & 0x7FFFFFFF) == modeltype::editorObject && w0 != modeltype::editorObject) {
            failLoad("compressed editor objects (first word 0x%08X) are not supported", w0);
        } else {
            failLoad("not a model file: first word 0x%08X is no known format", w0);
        }
        // Only the 3DS, M2033 and editor-object readers leave normals to be computed from the
        // faces.
        if (faceNormals)
            for (Mesh& mesh : model.meshes) computeFaceNormals(mesh);
        checkModel(model);
        finishModel(model, options);
    } catch (const LoadFailure& failure) {
        result.error = failure.what();
        return result;
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        return result;
    }
    result.model = std::move(model);
    return result;
}

}  // namespace

// The order of tests matters. Any first word whose low half is 0x4D4D, such as 0x00014D4D, is
// taken as 3DS before the others are tried. A first word of 1 with a second word other than 44, 4
// or 64, such as 8, gives none, which loads as an empty model.
std::optional<ModelType> detectModelType(std::span<const std::uint8_t> head) {
    if (head.size() < 8) return std::nullopt;
    const std::uint32_t w0 = loadU32(head.data());
    const std::uint32_t w1 = loadU32(head.data() + 4);
    if ((w0 & 0xFFFF) == 0x4D4D) return modeltype::threeDs;
    if (w0 == 1 && w1 == 44) return modeltype::ogf4;
    if (w0 == 1 && w1 == 4) return modeltype::ogf3;
    if (w0 == 1 && w1 == 64) return modeltype::m2033Header;
    if (w0 == 1) return modeltype::none;
    if (w0 == 9) return modeltype::m2033Plain;
    if (w0 == 0x101 || w0 == 0x102) return ModelType{w0};
    if (w0 == 0x7777 || w0 == modeltype::ds2md || w0 == modeltype::dds) return ModelType{w0};
    return std::nullopt;
}

LoadResult loadModelFromMemory(std::span<const std::uint8_t> file, const LoadOptions& options) {
    // Bytes in memory have no file name, so the DDS input gets an empty one.
    return loadBytes(file, {}, options);
}

bool readFileBytes(const std::string& path, FileBytes& bytes, std::string& error) {
    try {
        // std::bad_alloc from sizing the buffer is reported as an error instead of escaping.
        return readWholeFile(path, bytes, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory reading '" + path + "'";
        return false;
    }
}

// On every path, `bytes` keeps what was read, even when loadBytes then fails.
LoadResult loadModel(const std::string& path, const LoadOptions& options, FileBytes& bytes) {
    LoadResult result;
    if (!readFileBytes(path, bytes, result.error)) return result;
    return loadBytes(bytes, path, options);
}

LoadResult loadModel(const std::string& path, const LoadOptions& options) {
    FileBytes bytes;
    return loadModel(path, options, bytes);
}
