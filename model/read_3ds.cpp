// The lib3ds adapter: lib3ds parses a checked copy of the file from memory, and its
// material and mesh lists are copied into the model.
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "byte_reader.h"
#include "three_ds.h"
#include "three_ds_check.h"

namespace {

// A read-only lib3ds stream over bytes in memory. Nothing is read outside them: a read
// past the end yields zeros and marks the stream failed.
struct MemoryStream {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool failed = false;

    static Lib3dsBool error(void* self) { return static_cast<MemoryStream*>(self)->failed; }
    static long seek(void* self, long offset, Lib3dsIoSeek origin) {
        auto& s = *static_cast<MemoryStream*>(self);
        const long base = origin == LIB3DS_SEEK_SET   ? 0
                          : origin == LIB3DS_SEEK_CUR ? static_cast<long>(s.pos)
                                                      : static_cast<long>(s.bytes.size());
        if (offset < -base || offset > static_cast<long>(s.bytes.size()) - base) {
            s.failed = true;
            return -1;
        }
        s.pos = static_cast<std::size_t>(base + offset);
        return 0;
    }
    static long tell(void* self) { return static_cast<long>(static_cast<MemoryStream*>(self)->pos); }
    static std::size_t read(void* self, void* buffer, std::size_t size) {
        auto& s = *static_cast<MemoryStream*>(self);
        const std::size_t n = std::min(size, s.bytes.size() - s.pos);
        std::memcpy(buffer, s.bytes.data() + s.pos, n);
        std::memset(static_cast<std::uint8_t*>(buffer) + n, 0, size - n);
        s.pos += n;
        if (n < size) s.failed = true;
        return n;
    }
    static std::size_t write(void*, const void*, std::size_t) { return 0; }
};

struct FileFree {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
struct IoFree {
    void operator()(Lib3dsIo* io) const { lib3ds_io_free(io); }
};

// The texture map name without its last four characters (the extension and its dot);
// a name of fewer than four characters is kept whole, and an empty result is "default".
std::string textureNameOf(const char* mapName) {
    const std::size_t length = strnlen(mapName, sizeof Lib3dsTextureMap::name);
    std::string name(mapName, length < 4 ? length : length - 4);
    return name.empty() ? "default" : name;
}

void copyModel(const Lib3dsFile& file, Model& model) {
    std::vector<const char*> materialNames;
    for (const Lib3dsMaterial* m = file.materials; m; m = m->next) {
        Material material;
        material.textureName = textureNameOf(m->texture1_map.name);
        material.shaderName = "default";
        model.materials.push_back(std::move(material));
        materialNames.push_back(m->name);
    }

    // Meshes whose material cannot be told (no texture coordinates, no faces, or a face
    // material that names no material) share one appended "default" material.
    std::optional<std::uint32_t> fallback;
    const auto materialFor = [&](const Lib3dsMesh& mesh) -> std::uint32_t {
        if (mesh.texels > 0 && mesh.faces > 0) {
            const char* name = mesh.faceL[0].material;
            for (std::size_t k = 0; k < materialNames.size(); ++k)
                if (std::strncmp(materialNames[k], name, sizeof mesh.faceL[0].material) == 0)
                    return static_cast<std::uint32_t>(k);
        }
        if (!fallback) {
            fallback = static_cast<std::uint32_t>(model.materials.size());
            Material material;
            material.textureName = "default";
            material.shaderName = "default";
            model.materials.push_back(std::move(material));
        }
        return *fallback;
    };

    for (const Lib3dsMesh* m = file.meshes; m; m = m->next) {
        Mesh mesh;
        mesh.materialIndex = materialFor(*m);
        mesh.vertices.resize(m->points);
        for (std::uint32_t i = 0; i < m->points; ++i) {
            const float* p = m->pointL[i].pos;
            Vertex& v = mesh.vertices[i];
            v.x = p[0];
            v.y = -p[2];
            v.z = p[1];
            if (i < m->texels) {
                v.u = m->texelL[i][0];
                v.v = 1.0f - m->texelL[i][1];
            }
        }
        mesh.indices.resize(std::size_t{m->faces} * 3);
        for (std::uint32_t f = 0; f < m->faces; ++f) {
            const Lib3dsWord* corner = m->faceL[f].points;
            mesh.indices[3 * f] = corner[2];
            mesh.indices[3 * f + 1] = corner[1];
            mesh.indices[3 * f + 2] = corner[0];
        }
        model.meshes.push_back(std::move(mesh));
    }
}

}  // namespace

bool read3ds(std::span<const std::uint8_t> file, Model& model, std::string& error) {
    try {
        const std::vector<std::uint8_t> checked = checked3dsCopy(file);
        MemoryStream stream{checked};
        std::unique_ptr<Lib3dsIo, IoFree> io(lib3ds_io_new(&stream, MemoryStream::error, MemoryStream::seek,
                                                           MemoryStream::tell, MemoryStream::read,
                                                           MemoryStream::write));
        std::unique_ptr<Lib3dsFile, FileFree> parsed(lib3ds_file_new());
        if (!io || !parsed) {
            error = "out of memory";
            return false;
        }
        if (!lib3ds_file_read(parsed.get(), io.get())) {
            error = "lib3ds cannot read the file";
            return false;
        }
        copyModel(*parsed, model);
        return true;
    } catch (const LoadFailure& failure) {
        error = failure.what();
        return false;
    }
}
