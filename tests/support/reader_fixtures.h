// Small input files for the readers, built in memory: editor objects, m2033 models,
// orion meshes, ds2md mesh lists, DDS headers and 3DS files. Each kind has a content record with
// working defaults; a Fixture also records where its count fields are, so that tests can
// damage them. The `...Fixture()` functions give one valid file per kind.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chunk_writer.h"

namespace fixtures {

// One generated file plus the byte offsets of its count fields, keyed by names such as
// "mesh0.positions". The patch methods overwrite a count in place, so a test can make it disagree
// with the data that follows it.
struct Fixture {
    std::vector<std::uint8_t> bytes;
    // Each offset is w.size() taken just before the count is written, so it points at the count's
    // first byte in bytes.
    std::map<std::string, std::size_t> at;  // offsets of named fields

    // Writes v in host byte order over the four bytes at the named offset; an unknown name makes
    // at() throw std::out_of_range. Returns the fixture so that patches chain, e.g.
    // f.patchU32("faces", 9).patchU32("vertices", 0).
    Fixture& patchU32(const std::string& field, std::uint32_t v) {
        std::memcpy(bytes.data() + at.at(field), &v, 4);
        return *this;
    }
    // Same as patchU32, but for two-byte counts, such as a ds2md record's vertex count or a 3DS
    // point count.
    Fixture& patchU16(const std::string& field, std::uint16_t v) {
        std::memcpy(bytes.data() + at.at(field), &v, 2);
        return *this;
    }
};

using Float3 = std::array<float, 3>;
using Float2 = std::array<float, 2>;

// ---- Editor objects --------------------------------------------------------------

struct EditorCorner {
    // position indexes the mesh's positions; reference indexes its references.
    std::uint32_t position, reference;
};

// A quad of two triangles; its six corners name six references that share four
// (position, texture coordinate) pairs, so they merge into four vertices.
struct EditorMeshContent {
    // Written as six floats into chunk 0x1004; nullopt leaves that chunk out.
    std::optional<std::array<float, 6>> box = std::array<float, 6>{0, -2, -3, 2, 4, 3};
    std::vector<Float3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Face 0 uses positions 0, 1, 2 with references 0, 1, 2, and face 1 uses positions 0, 2, 3
    // with references 3, 4, 5. References 0 and 3 both point at texture coordinate 0, and 2 and 4
    // both point at 2. So corners (0, 0) and (0, 3) give the same pair, as do (2, 2) and (2, 4),
    // which leaves four distinct pairs.
    std::vector<std::array<EditorCorner, 3>> faces = {{{{0, 0}, {1, 1}, {2, 2}}}, {{{0, 3}, {2, 4}, {3, 5}}}};
    // The first entry of each reference: (vertex map, position in it). Map 0 is a
    // weight map, map 1 holds the texture coordinates.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> references = {{1, 0}, {1, 1}, {1, 2},
                                                                       {1, 0}, {1, 2}, {1, 3}};
    // Each reference is written with the entry count 1 + this value, followed by this many (0, 0)
    // entries.
    std::uint8_t extraReferenceEntries = 0;  // further entries per reference, ignored
    // For each surface name, the faces it covers. The face count of each name gets its own offset,
    // "surfaceFaces.<name>".
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> surfaceFaces = {{"surf", {0, 1}}};
    std::vector<Float2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The first layout writes each map head one byte shorter and gives the weight map a count with
    // no entries.
    bool firstMapLayout = false;  // vertex maps in chunk 0x1011 instead of 0x1012
};

struct SurfaceContent {
    // The name is what surfaceFaces entries refer to; shader and texture are written as given.
    std::string name = "surf", shader = "models\\model", texture = "tex\\wall";
};

struct EditorObjectContent {
    std::vector<EditorMeshContent> meshes = {EditorMeshContent{}};
    // Picks the surface-list layout. 0x0905 writes nine zero bytes, then the texture and "uvm".
    // Any other id writes "shaders\\game", then "default_object" (only for 0x0907), then the
    // texture, "uvm" and three u32 values.
    std::uint32_t surfaceListId = 0x0907;
    std::vector<SurfaceContent> surfaces = {SurfaceContent{}};
    // Main-chunk children after the mesh list whose ids go on with the mesh numbers.
    std::vector<EditorMeshContent> numberedAfterMeshList = {};
};

// Writes one mesh's chunks in a fixed order: version, optional box, positions, faces, references,
// surface faces, then the vertex maps. mark stores each count's offset under prefix, e.g.
// "mesh0.faces".
inline void writeEditorMesh(ChunkWriter& w, const EditorMeshContent& m, Fixture& f, const std::string& prefix) {
    const auto mark = [&](const std::string& field) { f.at[prefix + field] = w.size(); };
    w.begin(0x1000).u16(0x11).end();  // version, not read
    if (m.box) {
        w.begin(0x1004);
        for (float v : *m.box) w.f32(v);
        w.end();
    }
    w.begin(0x1005);
    mark("positions");
    w.u32(static_cast<std::uint32_t>(m.positions.size()));
    for (const Float3& p : m.positions) w.floats({p[0], p[1], p[2]});
    w.end();
    w.begin(0x1006);
    mark("faces");
    w.u32(static_cast<std::uint32_t>(m.faces.size()));
    for (const auto& face : m.faces)
        for (const EditorCorner& c : face) w.u32(c.position).u32(c.reference);
    w.end();
    w.begin(0x1008);
    mark("references");
    w.u32(static_cast<std::uint32_t>(m.references.size()));
    for (const auto& [map, position] : m.references) {
        // The entry count is one byte, 1 + extraReferenceEntries; only the first entry carries the
        // (map, position) pair.
        w.u8(static_cast<std::uint8_t>(1 + m.extraReferenceEntries)).u32(map).u32(position);
        for (unsigned e = 0; e < m.extraReferenceEntries; ++e) w.u32(0).u32(0);
    }
    w.end();
    w.begin(0x1009);
    mark("surfaceFaces");
    // The surface count is a u16, whereas every other count in this mesh is a u32.
    w.u16(static_cast<std::uint16_t>(m.surfaceFaces.size()));
    for (const auto& [name, faces] : m.surfaceFaces) {
        w.cstr(name);
        mark("surfaceFaces." + name);
        w.u32(static_cast<std::uint32_t>(faces.size()));
        for (std::uint32_t face : faces) w.u32(face);
    }
    w.end();
    // Both maps get n entries, one per texture coordinate; with the default four uvs, each map
    // holds four.
    const auto n = static_cast<std::uint32_t>(m.uvs.size());
    w.begin(m.firstMapLayout ? 0x1011 : 0x1012);
    // The number of vertex maps, matching the two written below.
    w.u32(2);
    if (m.firstMapLayout) {
        w.cstr("weights").u8(1).u8(1);  // the first layout reads only the head of such maps
        // "vertexMap" points at the weight map's count, which is written here even though no
        // entries follow it.
        mark("vertexMap");
        w.u32(n);
        w.cstr("uvm").u8(2).u8(0);
        mark("uvCount");
        w.u32(n);
        for (const Float2& uv : m.uvs) w.floats({uv[0], uv[1]});
    } else {
        // In the second layout each map head has one more byte, and the weight map lists n entries
        // of (weight 0.5, vertex i).
        w.cstr("weights").u8(1).u8(0).u8(1);
        mark("vertexMap");
        w.u32(n);
        for (std::uint32_t i = 0; i < n; ++i) w.f32(0.5f).u32(i);
        w.cstr("uvm").u8(2).u8(1).u8(0);
        mark("uvCount");
        w.u32(n);
        for (const Float2& uv : m.uvs) w.floats({uv[0], uv[1]});
        // After the n coordinate pairs, the uv map lists vertex index i and then face index 0 for
        // each entry.
        for (std::uint32_t i = 0; i < n; ++i) w.u32(i);  // vertex indices
        for (std::uint32_t i = 0; i < n; ++i) w.u32(0);  // face indices
    }
    w.end();
}

// Chunk 0x7777 holds, in order: the version chunk 0x0900; the mesh list 0x0910, whose children are
// numbered 0 to meshes.size() - 1; any numberedAfterMeshList meshes; the surface list; and chunk
// 0x0922.
inline Fixture editorObject(const EditorObjectContent& content = {}) {
    Fixture f;
    ChunkWriter w;
    w.begin(0x7777);
    w.begin(0x0900).u16(0x10).end();
    w.begin(0x0910);
    for (std::size_t k = 0; k < content.meshes.size(); ++k) {
        w.begin(static_cast<std::uint32_t>(k));
        writeEditorMesh(w, content.meshes[k], f, "mesh" + std::to_string(k) + ".");
        w.end();
    }
    w.end();
    for (std::size_t k = 0; k < content.numberedAfterMeshList.size(); ++k) {
        // Ids continue after the mesh list: with one mesh, the first such chunk gets id 1 and
        // offsets prefixed "after0.".
        w.begin(static_cast<std::uint32_t>(content.meshes.size() + k));
        writeEditorMesh(w, content.numberedAfterMeshList[k], f, "after" + std::to_string(k) + ".");
        w.end();
    }
    w.begin(content.surfaceListId);
    // The offset of the surface count, patchable as "surfaces".
    f.at["surfaces"] = w.size();
    w.u32(static_cast<std::uint32_t>(content.surfaces.size()));
    for (const SurfaceContent& s : content.surfaces) {
        w.cstr(s.name).cstr(s.shader);
        if (content.surfaceListId == 0x0905) {
            w.zeros(9).cstr(s.texture).cstr("uvm");
        } else {
            w.cstr("shaders\\game");
            if (content.surfaceListId == 0x0907) w.cstr("default_object");
            w.cstr(s.texture).cstr("uvm").u32(1).u32(0x112).u32(1);
        }
    }
    w.end();
    w.begin(0x0922).cstr("owner").end();  // after the surface list: never read
    w.end();
    f.bytes = w.bytes();
    return f;
}

// The bytes of editorObject() with every default.
inline std::vector<std::uint8_t> editorObjectFixture() { return editorObject().bytes; }

// ---- m2033 models ----------------------------------------------------------------

struct M2033MeshContent {
    std::string texture = "tex\\a", shader = "default";
    std::vector<std::array<float, 5>> vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};  // x y z u v
    std::vector<std::uint16_t> indices = {0, 1, 2};
};

struct M2033Content {
    // When set, a chunk 1 of 64 zero bytes comes before the mesh list chunk 9.
    bool header = false;
    // Two identical meshes by default, so offsets exist under both "mesh0." and "mesh1.".
    std::vector<M2033MeshContent> meshes = {M2033MeshContent{}, M2033MeshContent{}};
};

inline Fixture m2033(const M2033Content& content = {}) {
    Fixture f;
    ChunkWriter w;
    if (content.header) w.begin(1).zeros(64).end();
    w.begin(9);
    for (std::size_t k = 0; k < content.meshes.size(); ++k) {
        const M2033MeshContent& m = content.meshes[k];
        const std::string prefix = "mesh" + std::to_string(k) + ".";
        // Mesh k is child chunk k of chunk 9 and holds chunks 7, 2, 3 and 4, in that order.
        w.begin(static_cast<std::uint32_t>(k));
        w.begin(7).u32(0xABCD).end();  // not read
        w.begin(2).cstr(m.texture).cstr(m.shader).end();
        // A zero u32 precedes the vertex count, so the "vertices" offset lies four bytes into
        // chunk 3's data.
        w.begin(3).u32(0);
        f.at[prefix + "vertices"] = w.size();
        w.u32(static_cast<std::uint32_t>(m.vertices.size()));
        // Eight floats per vertex: position, the normal (0, 0, 1) for every vertex, then u and v.
        for (const auto& v : m.vertices) w.floats({v[0], v[1], v[2], 0, 0, 1, v[3], v[4]});
        w.end();
        w.begin(4);
        f.at[prefix + "indices"] = w.size();
        // The index count is a u32; each index is a u16.
        w.u32(static_cast<std::uint32_t>(m.indices.size()));
        for (std::uint16_t i : m.indices) w.u16(i);
        w.end();
        w.end();
    }
    w.end();
    f.bytes = w.bytes();
    return f;
}

inline std::vector<std::uint8_t> m2033Fixture() { return m2033().bytes; }

// ---- Orion meshes ----------------------------------------------------------------

struct OrionContent {
    // Written as the file's first u32.
    std::uint32_t type = 0x101;
    std::vector<Float3> positions = {{0, 0, 0}, {100, 0, 0}, {0, 200, 0}};
    std::vector<Float3> normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    std::vector<std::array<std::uint16_t, 3>> triangles = {{0, 1, 2}};
    std::vector<Float2> uvs = {{0, 0}, {1, 0}, {0, 1}};
    // The explicit length 19 keeps the three embedded zero bytes; built from the literal alone,
    // the string would stop after "junk".
    std::string tail = std::string("junk\0a\\b.dds\0c.dds\0", 19);
};

inline Fixture orion(const OrionContent& content = {}) {
    Fixture f;
    ChunkWriter w;
    // From offset 0: type (4 bytes) and 20 zero bytes, the face count at 24, the vertex count at
    // 28, then 72 zero bytes. The arrays therefore start at 104: positions, normals, u16
    // triangles, uvs, then the tail.
    w.u32(content.type).zeros(20);
    f.at["faces"] = w.size();
    w.u32(static_cast<std::uint32_t>(content.triangles.size()));
    f.at["vertices"] = w.size();
    w.u32(static_cast<std::uint32_t>(content.positions.size())).zeros(104 - 32);
    // Each array is written at its own length; only the vertex and face counts describe them, so
    // they can be made to disagree.
    for (const Float3& p : content.positions) w.floats({p[0], p[1], p[2]});
    for (const Float3& n : content.normals) w.floats({n[0], n[1], n[2]});
    for (const auto& t : content.triangles) w.u16(t[0]).u16(t[1]).u16(t[2]);
    for (const Float2& uv : content.uvs) w.floats({uv[0], uv[1]});
    w.text(content.tail);
    f.bytes = w.bytes();
    return f;
}

inline std::vector<std::uint8_t> orionFixture() { return orion().bytes; }

// ---- ds2md mesh lists ------------------------------------------------------------

struct Ds2mdRecordContent {
    std::string shader = "def", texturePath = "c:\\x\\wall.dds";
    std::vector<Float3> positions = {{0, 0, 0}, {10, 0, 0}, {0, 20, 0}};
    std::vector<Float3> normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    std::vector<Float2> uvs = {{0, 0}, {1, 0}, {0, 1}};
    std::vector<std::uint16_t> indices = {0, 1, 2};
};

struct Ds2mdContent {
    // The second record sets only its shader "glass" and texture path "w\\pane.tga", and keeps the
    // default geometry.
    std::vector<Ds2mdRecordContent> records = {Ds2mdRecordContent{}, Ds2mdRecordContent{"glass", "w\\pane.tga"}};
    // Written as one byte; set it to make the count disagree with the records actually written.
    std::optional<std::uint8_t> meshCount;  // the record count unless set
    // Written before every record after the first; the explicit length 7 keeps its three zero
    // bytes.
    std::string gap = std::string("\x01\x00\x00\x00pad", 7);  // between records; no marker
};

// A record's strings hold no zero bytes and the third skipped string is "note", so
// that the marker search finds each record after the first: two zero bytes (the
// high bytes of the lengths of the texture path and of "note") lie between the
// record's start and the marker, and the third is the high byte of its first length.
inline Fixture ds2md(const Ds2mdContent& content = {}) {
    Fixture f;
    ChunkWriter w;
    // Each string is a u16 length followed by its bytes, with no terminator. A string shorter than
    // 256 bytes therefore has one zero byte in its length.
    const auto string = [&](const std::string& s) { w.u16(static_cast<std::uint16_t>(s.size())).text(s); };
    // A u32 tag and 12 zero bytes open the file, followed by two strings and the mesh count byte.
    w.u32(0x5344000E).zeros(12);
    string("ds2 model");
    string("built here");
    w.u8(content.meshCount.value_or(static_cast<std::uint8_t>(content.records.size())));
    for (std::size_t k = 0; k < content.records.size(); ++k) {
        const Ds2mdRecordContent& r = content.records[k];
        const std::string prefix = "record" + std::to_string(k) + ".";
        if (k > 0) w.text(content.gap);
        // "recordK.start" is the offset of the shader string's length, after any gap.
        f.at[prefix + "start"] = w.size();
        string(r.shader);
        string(r.texturePath);
        string("note");
        string("x");
        string("y");
        string("z");
        // 33 filler bytes separate the six strings from the index count.
        w.text(std::string(33, 'k'));
        f.at[prefix + "indices"] = w.size();
        w.u32(static_cast<std::uint32_t>(r.indices.size()));
        for (std::uint16_t i : r.indices) w.u16(i);
        f.at[prefix + "vertices"] = w.size();
        // The vertex count is a u16 taken from positions alone; normals and uvs follow, each at
        // its own length.
        w.u16(static_cast<std::uint16_t>(r.positions.size()));
        for (const Float3& p : r.positions) w.floats({p[0], p[1], p[2]});
        for (const Float3& n : r.normals) w.floats({n[0], n[1], n[2]});
        for (const Float2& uv : r.uvs) w.floats({uv[0], uv[1]});
    }
    f.bytes = w.bytes();
    return f;
}

inline std::vector<std::uint8_t> ds2mdFixture() { return ds2md().bytes; }

// ---- DDS images ------------------------------------------------------------------

inline std::vector<std::uint8_t> ddsHeader(std::uint32_t width, std::uint32_t height) {
    ChunkWriter w;
    // "DDS " is followed by four u32 values (124, a flags word, then height before width) and 108
    // zero bytes. The result is exactly 128 bytes, with no image data.
    w.text("DDS ").u32(124).u32(0x1007).u32(height).u32(width).zeros(128 - 20);
    return w.bytes();
}

// A header for an image 256 wide and 128 tall.
inline std::vector<std::uint8_t> ddsFixture() { return ddsHeader(256, 128); }

// ---- 3DS files -------------------------------------------------------------------

// 3DS chunks: a 16-bit id and a 32-bit size that counts the 6-byte head.
class ThreeDsWriter {
public:
    // Pushes the chunk's start, then writes its id with a size of 0 that end() fills in later.
    ThreeDsWriter& begin(std::uint16_t id) {
        open_.push_back(w_.size());
        w_.u16(id).u32(0);
        return *this;
    }
    // Closes the innermost open chunk, so calls must pair like brackets. The size counts from the
    // id: a chunk holding one u32 gets 2 + 4 + 4 = 10.
    ThreeDsWriter& end() {
        const std::size_t start = open_.back();
        open_.pop_back();
        // start + 2 skips the two-byte id to reach the size field.
        w_.patchU32(start + 2, static_cast<std::uint32_t>(w_.size() - start));
        return *this;
    }
    // Payload goes through this writer, and its bytes count towards every chunk still open.
    ChunkWriter& data() { return w_; }
    std::size_t size() const { return w_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return w_.bytes(); }

private:
    ChunkWriter w_;
    // The start offsets of chunks not yet ended, innermost last.
    std::vector<std::size_t> open_;
};

struct ThreeDsMaterialContent {
    std::string name, mapName;  // no texture map when mapName is empty
};

struct ThreeDsObjectContent {
    std::string name = "box";
    std::vector<Float3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // An empty list leaves out chunk 0x4140, so no "texels" offset is recorded.
    std::vector<Float2> texels = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.25f}};
    std::vector<std::array<std::uint16_t, 3>> faces = {{0, 1, 2}, {0, 2, 3}};
    // Each group names a material and the faces that use it; the default "stone" covers both
    // faces.
    std::vector<std::pair<std::string, std::vector<std::uint16_t>>> materialGroups = {{"stone", {0, 1}}};
};

struct ThreeDsContent {
    // "plain" has no map, and no default group uses it.
    std::vector<ThreeDsMaterialContent> materials = {{"stone", "WALL.PNG"}, {"plain", ""}};
    std::vector<ThreeDsObjectContent> objects = {ThreeDsObjectContent{}};
};

inline Fixture threeDs(const ThreeDsContent& content = {}) {
    Fixture f;
    ThreeDsWriter w;
    w.begin(0x4D4D);
    // 0x0002 and 0x3D3E each hold one u32 of 3. begin writes only the head, so data() adds the
    // payload before end().
    w.begin(0x0002).data().u32(3);
    w.end();
    w.begin(0x3D3D);
    w.begin(0x3D3E).data().u32(3);
    w.end();
    for (const ThreeDsMaterialContent& m : content.materials) {
        // Each material chunk holds its name and an ambient colour. Only when mapName is set does
        // it also hold 0xA200, with a u16 of 100 in 0x0030 and the file name in 0xA300.
        w.begin(0xAFFF);
        w.begin(0xA000).data().cstr(m.name);
        w.end();
        w.begin(0xA010).begin(0x0011).data().u8(200).u8(200).u8(200);  // ambient colour, not used
        w.end().end();
        if (!m.mapName.empty()) {
            w.begin(0xA200);
            w.begin(0x0030).data().u16(100);
            w.end();
            w.begin(0xA300).data().cstr(m.mapName);
            w.end();
            w.end();
        }
        w.end();
    }
    for (std::size_t k = 0; k < content.objects.size(); ++k) {
        const ThreeDsObjectContent& o = content.objects[k];
        const std::string prefix = "object" + std::to_string(k) + ".";
        // The object name is payload of 0x4000, written before its child 0x4100. That child holds
        // points, optional texels, the 12-float chunk 0x4160 and the face array.
        w.begin(0x4000).data().cstr(o.name);
        w.begin(0x4100);
        w.begin(0x4110);
        // Taken after begin, so the offset points at the u16 point count rather than at the chunk
        // head.
        f.at[prefix + "points"] = w.size();
        w.data().u16(static_cast<std::uint16_t>(o.points.size()));
        for (const Float3& p : o.points) w.data().floats({p[0], p[1], p[2]});
        w.end();
        if (!o.texels.empty()) {
            w.begin(0x4140);
            f.at[prefix + "texels"] = w.size();
            w.data().u16(static_cast<std::uint16_t>(o.texels.size()));
            for (const Float2& t : o.texels) w.data().floats({t[0], t[1]});
            w.end();
        }
        w.begin(0x4160).data().floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        w.end();
        w.begin(0x4120);
        f.at[prefix + "faces"] = w.size();
        w.data().u16(static_cast<std::uint16_t>(o.faces.size()));
        // Each face is three u16 corners followed by a fourth u16 of 7.
        for (const auto& face : o.faces) w.data().u16(face[0]).u16(face[1]).u16(face[2]).u16(7);
        // Material groups are children of the face array 0x4120, written after its face data. Each
        // offset points at the group's face count, past its name.
        for (const auto& [name, faces] : o.materialGroups) {
            w.begin(0x4130).data().cstr(name);
            f.at[prefix + "group." + name] = w.size();
            w.data().u16(static_cast<std::uint16_t>(faces.size()));
            for (std::uint16_t face : faces) w.data().u16(face);
            w.end();
        }
        w.begin(0x4150);
        // One u32 per face.
        for (std::size_t i = 0; i < o.faces.size(); ++i) w.data().u32(1);  // smoothing groups, not used
        w.end();
        w.end();  // face array
        w.end();  // triangle object
        w.end();  // named object
    }
    w.end();  // mesh data
    w.begin(0xB000).begin(0xB00A).data().u16(5).cstr("key").u32(100);  // keyframer, not used
    // Closes 0xB00A and 0xB000; the next end() closes the root 0x4D4D.
    w.end().end();
    w.end();
    f.bytes = w.bytes();
    return f;
}

inline std::vector<std::uint8_t> threeDsFixture() { return threeDs().bytes; }

}  // namespace fixtures
