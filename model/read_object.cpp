// X-Ray editor objects: every surface of every editor mesh becomes one Mesh with its
// own compact vertex list; the surface list becomes the material table.
//
// An editor mesh is read in two steps: its sub-chunks are parsed into working tables
// (in whatever order the file has them), then the corner table is built, the texture
// coordinates applied, and each surface group's corners merged.
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "byte_reader.h"
#include "chunk_range.h"
#include "corner_merge.h"
#include "readers.h"

namespace {

namespace chunk {
// Top-level id of the chunk whose numbered children are the editor meshes. The three surface-list
// ids select the record layout that readSurfaces parses. The 0x10xx ids are sub-chunks inside one
// editor mesh.
constexpr std::uint32_t meshList = 0x0910;
constexpr std::uint32_t surfacesV5 = 0x0905;
constexpr std::uint32_t surfacesV6 = 0x0906;
constexpr std::uint32_t surfacesV7 = 0x0907;
constexpr std::uint32_t box = 0x1004;
constexpr std::uint32_t positions = 0x1005;
constexpr std::uint32_t faces = 0x1006;
constexpr std::uint32_t references = 0x1008;
constexpr std::uint32_t surfaceFaces = 0x1009;
constexpr std::uint32_t vertexMaps1 = 0x1011;
constexpr std::uint32_t vertexMaps2 = 0x1012;
}  // namespace chunk

// Value of the map-kind byte that marks a texture-coordinate map; readVertexMaps keeps entries
// only for maps of this kind.
constexpr std::uint8_t textureCoordinateMap = 0;

// Both fields index tables of the same editor mesh: position into EditorMesh::positions, reference
// into EditorMesh::references. The reference, not the position, is the corner's vertex number when
// groups are merged.
struct Corner {
    std::uint32_t position, reference;
};

struct Face {
    Corner corners[3];
};

// The first entry of a reference: which vertex map, and where in it.
struct Reference {
    // Because a map count read as a 32-bit value can never exceed this, cornerTable's map-size
    // check always skips a reference that had no entry.
    std::uint32_t map = 0xFFFFFFFF;  // no entry: names no map
    std::uint32_t position = 0;
};

// The face numbers index EditorMesh::faces and are range-checked only in buildMeshes.
struct SurfaceGroup {
    std::string name;
    std::vector<std::uint32_t> faces;
};

struct Uv {
    float u, v;
};

// The texture coordinates of one vertex-map chunk, by map position in the chunk;
// maps of other kinds hold nothing.
using UvMaps = std::vector<std::optional<std::vector<Uv>>>;

// A table whose chunk is absent stays empty. A repeated chunk of the same kind replaces the table,
// except vertex-map chunks, which are appended.
struct EditorMesh {
    std::optional<std::pair<Vec3, Vec3>> box;
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    std::vector<Reference> references;
    std::vector<SurfaceGroup> groups;
    std::vector<UvMaps> uvMapChunks;  // in file order; later chunks win
};

using Head = ChunkHead;

// Both corners get the same Y flip as the positions, so the box and the vertices stay in one
// space.
void readBox(ByteReader& r, EditorMesh& mesh) {
    r.need(24, "box");
    const Vec3 boxMin = negateY(r.vec3());
    const Vec3 boxMax = negateY(r.vec3());
    mesh.box = {boxMin, boxMax};
}

void readPositions(ByteReader& r, EditorMesh& mesh) {
    const std::uint32_t count = r.u32("position count");
    // The count is checked against 12-byte records before the resize, so the vector is only sized
    // to what the chunk can hold.
    r.needRecords(count, 12, "position");
    mesh.positions.resize(count);
    for (Vec3& p : mesh.positions) p = negateY(r.vec3());
}

// Each face is three corners of two 32-bit numbers, which gives 24 bytes per face. The indices are
// not checked here but in cornerTable.
void readFaces(ByteReader& r, EditorMesh& mesh) {
    const std::uint32_t count = r.u32("face count");
    r.needRecords(count, 24, "face");
    mesh.faces.resize(count);
    for (Face& face : mesh.faces)
        for (Corner& corner : face.corners) corner = Corner{r.u32(), r.u32()};
}

void readReferences(ByteReader& r, EditorMesh& mesh) {
    const std::uint32_t count = r.u32("reference count");
    // Each reference takes at least its entry-count byte; its 8-byte entries are checked once that
    // count is known.
    r.needRecords(count, 1, "reference");
    mesh.references.assign(count, Reference{});
    for (Reference& reference : mesh.references) {
        const std::uint8_t entries = r.u8("reference entry count");
        r.needRecords(entries, 8, "reference entry");
        // Only the first entry is kept. With 3 entries, one pair is read and the other 2 × 8 = 16
        // bytes are skipped.
        if (entries > 0) reference = Reference{r.u32(), r.u32()};
        if (entries > 1) r.skip(std::size_t{entries - 1u} * 8);
    }
}

void readSurfaceFaces(ByteReader& r, EditorMesh& mesh) {
    const std::uint16_t count = r.u16("surface count");
    // The smallest group is 5 bytes: an empty name's terminator plus the 4-byte face count.
    r.needRecords(count, 5, "surface group");
    mesh.groups.resize(count);
    for (SurfaceGroup& group : mesh.groups) {
        group.name = r.cstring();
        const std::uint32_t faces = r.u32("surface face count");
        r.needRecords(faces, 4, "surface face");
        group.faces.resize(faces);
        for (std::uint32_t& face : group.faces) face = r.u32();
    }
}

std::vector<Uv> readUvs(ByteReader& r, std::uint32_t count) {
    r.needRecords(count, 8, "texture coordinate");
    std::vector<Uv> uvs(count);
    for (Uv& uv : uvs) uv = Uv{r.f32(), r.f32()};
    return uvs;
}

// `secondLayout`: each map has a face-index flag and is followed by its index lists.
void readVertexMaps(ByteReader& r, EditorMesh& mesh, bool secondLayout) {
    const std::uint32_t count = r.u32("vertex map count");
    r.needRecords(count, secondLayout ? 8 : 7, "vertex map");
    // Each slot keeps its map's position in the chunk. A map of another kind leaves its slot
    // empty, and cornerTable skips such slots.
    UvMaps maps(count);
    for (auto& map : maps) {
        r.cstring();  // map name
        r.u8("map dimension");
        const bool faceIndices = secondLayout && r.u8("face index flag") != 0;
        const std::uint8_t kind = r.u8("map kind");
        const std::uint32_t entries = r.u32("map entry count");
        if (kind == textureCoordinateMap) {
            map = readUvs(r, entries);
            if (secondLayout) {
                r.needRecords(entries, 4, "vertex index");
                r.skip(std::size_t{entries} * 4);
            }
        } else if (secondLayout) {
            r.needRecords(entries, 8, "map entry");
            r.skip(std::size_t{entries} * 8);
        }
        if (faceIndices) {
            r.needRecords(entries, 4, "face index");
            r.skip(std::size_t{entries} * 4);
        }
    }
    // cornerTable applies these chunks in push order, so a later chunk overwrites coordinates set
    // by an earlier one.
    mesh.uvMapChunks.push_back(std::move(maps));
}

class ObjectReader {
public:
    ObjectReader(std::span<const std::uint8_t> file, Model& model) : file_(file), model_(model) {}

    void read() {
        // Meshes are built before the surface list is read, because addSurface matches only meshes
        // already in model_.meshes.
        walkTopLevel(file_, 8, chunk::meshList, "mesh list", ChunkIds::hex, [&](const Head& head, std::uint32_t number) {
            readEditorMesh(head, number);
        }, [&](const Head& head) {
            if (head.id != chunk::surfacesV5 && head.id != chunk::surfacesV6 && head.id != chunk::surfacesV7)
                return true;
            readSurfaces(head);  // the surface list ends the walk
            return false;
        });
        giveUnmatchedMeshesAMaterial();
        // The surface name serves only to pair meshes with surface records, so it is cleared once
        // every mesh has a material.
        for (Mesh& mesh : model_.meshes) mesh.surfaceName.clear();
    }

private:
    void readEditorMesh(const Head& head, std::uint32_t number) {
        char where[48];
        std::snprintf(where, sizeof where, "editor mesh %u", number);
        // The reader covers just this chunk's data but keeps its file offset, so errors name the
        // right place.
        ByteReader range(file_.subspan(head.dataPos, head.size), head.dataPos, where);
        EditorMesh mesh;
        forEachChunk(range, [&](std::uint32_t id, ByteReader& sub) {
            switch (id) {
                case chunk::box: readBox(sub, mesh); break;
                case chunk::positions: readPositions(sub, mesh); break;
                case chunk::faces: readFaces(sub, mesh); break;
                case chunk::references: readReferences(sub, mesh); break;
                case chunk::surfaceFaces: readSurfaceFaces(sub, mesh); break;
                case chunk::vertexMaps1: readVertexMaps(sub, mesh, false); break;
                case chunk::vertexMaps2: readVertexMaps(sub, mesh, true); break;
                default: break;
            }
        });
        buildMeshes(mesh, where);
    }

    void buildMeshes(const EditorMesh& editorMesh, const char* where) {
        Sphere sphere;
        // The model centre is taken from an editor mesh's box only while its x is still zero, so
        // in practice the first box decides it.
        if (editorMesh.box) {
            sphere = sphereAroundBox(editorMesh.box->first, editorMesh.box->second);
            if (model_.center.x == 0.0f) model_.center = sphere.center;
        }
        // A mesh without surface groups produces no Mesh, though its box may still have set the
        // centre.
        if (editorMesh.groups.empty()) return;

        // The corner table is built once and shared by every group of this editor mesh.
        const std::vector<Vertex> corners = cornerTable(editorMesh, where);
        std::vector<std::uint32_t> cornerNumbers;
        for (std::size_t g = 0; g < editorMesh.groups.size(); ++g) {
            const SurfaceGroup& group = editorMesh.groups[g];
            cornerNumbers.clear();
            cornerNumbers.reserve(group.faces.size() * 3);
            for (std::uint32_t f : group.faces) {
                if (f >= editorMesh.faces.size())
                    failLoad("%s: surface '%s' names face %u, but the mesh has %zu", where, group.name.c_str(), f,
                             editorMesh.faces.size());
                // Each face adds its three reference numbers, so a group of n faces gives 3n
                // corner numbers for mergeCorners.
                for (const Corner& corner : editorMesh.faces[f].corners) cornerNumbers.push_back(corner.reference);
            }
            Mesh mesh;
            // Only the first group receives the box.
            if (g == 0 && editorMesh.box) {
                mesh.boxMin = editorMesh.box->first;
                mesh.boxMax = editorMesh.box->second;
            }
            if (g == 0) {
                mesh.sphereCenter = sphere.center;
                mesh.sphereRadius = sphere.radius;
            } else {
                // Later groups copy the previous Mesh, which is the prior group of this same
                // editor mesh, so every group ends up with the first group's sphere.
                mesh.sphereCenter = model_.meshes.back().sphereCenter;
                mesh.sphereRadius = model_.meshes.back().sphereRadius;
            }
            mesh.surfaceName = group.name;
            mergeCorners(corners, cornerNumbers, mesh);
            model_.meshes.push_back(std::move(mesh));
        }
    }

    // One entry per reference: the position a face corner gives it and the texture
    // coordinates its first vertex-map entry names.
    static std::vector<Vertex> cornerTable(const EditorMesh& mesh, const char* where) {
        // A reference that no face corner uses keeps a default Vertex. If two corners share a
        // reference, the last face visited sets its position.
        std::vector<Vertex> corners(mesh.references.size());
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            for (const Corner& corner : mesh.faces[f].corners) {
                if (corner.position >= mesh.positions.size())
                    failLoad("%s: face %zu names position %u, but the mesh has %zu", where, f, corner.position,
                             mesh.positions.size());
                if (corner.reference >= corners.size())
                    failLoad("%s: face %zu names reference %u, but the mesh has %zu", where, f, corner.reference,
                             corners.size());
                const Vec3 p = mesh.positions[corner.position];
                Vertex& v = corners[corner.reference];
                v.x = p.x;
                v.y = p.y;
                v.z = p.z;
            }
        }
        for (const UvMaps& maps : mesh.uvMapChunks) {
            for (std::size_t r = 0; r < corners.size(); ++r) {
                const Reference& reference = mesh.references[r];
                // A reference whose map is missing or not a UV map in this chunk, or whose
                // position lies past the map, keeps whatever coordinates it already has.
                if (reference.map >= maps.size() || !maps[reference.map]) continue;
                const std::vector<Uv>& uvs = *maps[reference.map];
                if (reference.position >= uvs.size()) continue;
                corners[r].u = uvs[reference.position].u;
                corners[r].v = uvs[reference.position].v;
            }
        }
        return corners;
    }

    void readSurfaces(const Head& head) {
        char where[48];
        std::snprintf(where, sizeof where, "surface list at offset %zu", head.headPos);
        ByteReader r(file_.subspan(head.dataPos, head.size), head.dataPos, where);
        const std::uint32_t count = r.u32("surface count");
        // Smallest records: five or six empty strings and the fixed byte runs.
        const std::uint64_t smallest = head.id == chunk::surfacesV5 ? 13 : head.id == chunk::surfacesV6 ? 17 : 18;
        r.needRecords(count, smallest, "surface");
        model_.materials.clear();
        // matched_ parallels model_.meshes as they stand now; the walk stops after this list, so
        // no later mesh is missed.
        matched_.assign(model_.meshes.size(), false);
        for (std::uint32_t s = 0; s < count; ++s) {
            std::string surfaceName = r.cstring();
            std::string shaderName = r.cstring();
            std::string textureName;
            // The texture name is the third string in V5 (after the 9 skipped bytes), the fourth
            // in V6 and the fifth in V7.
            switch (head.id) {
                case chunk::surfacesV5:
                    r.skip(9);
                    textureName = r.cstring();
                    r.cstring();
                    break;
                case chunk::surfacesV6:
                    r.cstring();
                    textureName = r.cstring();
                    r.cstring();
                    r.skip(12);
                    break;
                default:
                    r.cstring();
                    r.cstring();
                    textureName = r.cstring();
                    r.cstring();
                    r.skip(12);
                    break;
            }
            addSurface(surfaceName, std::move(textureName), std::move(shaderName));
        }
    }

    // Every mesh with this surface name gets the index the new material would take, unless an
    // existing material has the same texture and shader. In that case the existing index is used
    // and nothing is appended. For example, with two materials, a match with material 0 gives
    // those meshes 0; otherwise they get 2 and a material is appended at 2. A surface that no mesh
    // uses still appends a material. A repeated surface name reassigns the same meshes.
    void addSurface(const std::string& surfaceName, std::string textureName, std::string shaderName) {
        const auto next = static_cast<std::uint32_t>(model_.materials.size());
        bool found = false;
        for (std::size_t k = 0; k < model_.meshes.size(); ++k) {
            Mesh& mesh = model_.meshes[k];
            if (mesh.surfaceName != surfaceName) continue;
            matched_[k] = true;
            mesh.materialIndex = next;
            for (std::uint32_t m = 0; m < next; ++m) {
                const Material& material = model_.materials[m];
                if (material.textureName == textureName && material.shaderName == shaderName) {
                    mesh.materialIndex = m;
                    found = true;
                    break;
                }
            }
        }
        if (found) return;
        Material material;
        material.textureName = std::move(textureName);
        material.shaderName = std::move(shaderName);
        model_.materials.push_back(std::move(material));
    }

    // Meshes whose surface is in no surface record (or that come without a surface
    // list) share one appended untextured material.
    void giveUnmatchedMeshesAMaterial() {
        // The resize covers the case where no surface list was read, in which case matched_ is
        // still empty and every mesh counts as unmatched.
        matched_.resize(model_.meshes.size(), false);
        // The fallback material is appended only when the first unmatched mesh is found, so a
        // fully matched model gains no extra material.
        std::optional<std::uint32_t> fallback;
        for (std::size_t k = 0; k < model_.meshes.size(); ++k) {
            if (matched_[k]) continue;
            if (!fallback) {
                fallback = static_cast<std::uint32_t>(model_.materials.size());
                Material material;
                material.shaderName = "default";
                model_.materials.push_back(std::move(material));
            }
            model_.meshes[k].materialIndex = *fallback;
        }
    }

    // The span does not own the bytes, so the file data must outlive the reader.
    std::span<const std::uint8_t> file_;
    Model& model_;
    // Indexed like model_.meshes: true once a surface record has given that mesh its material.
    std::vector<bool> matched_;
};

}  // namespace

// Meshes and materials are written straight into the given model. When a surface list is present,
// it replaces the model's material table.
void readEditorObject(std::span<const std::uint8_t> file, Model& model) { ObjectReader(file, model).read(); }
