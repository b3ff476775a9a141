// Small OGF files built in memory, for the reader tests, the converter tests and the
// fuzzers' seed corpus. Both header variants share the chunk builders; only the ids of
// the geometry chunks differ (vertices 3/7, indices 4/8, children 9/17).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chunk_writer.h"

namespace ogf {

struct Ids {
    std::uint32_t vertices, indices, children;
};
inline constexpr Ids v4Ids{3, 4, 9};  // 44-byte header files
inline constexpr Ids v3Ids{7, 8, 17};  // 4-byte header files

// One vertex as the fixtures give it: the file's position, normal and uv.
struct FixtureVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

// Where a vertex format keeps its fields inside one record.
struct RecordLayout {
    std::uint32_t code;
    std::uint32_t size, position, normal, uv;
};
inline constexpr RecordLayout plainLayout{0x112, 32, 0, 12, 24};

// The 44-byte header: version, kind, shader id, box, sphere centre and radius.
inline void header44(ChunkWriter& w, std::initializer_list<float> boxMin, std::initializer_list<float> boxMax,
                     float radius) {
    w.begin(1).u8(4).u8(0).u16(0).floats(boxMin).floats(boxMax).floats({0, 0, 0}).f32(radius).end();
}
inline void header4(ChunkWriter& w) { w.begin(1).u32(0x00040003).end(); }

inline void texture(ChunkWriter& w, std::string_view textureName, std::string_view shaderName) {
    w.begin(2).cstr(textureName).cstr(shaderName).end();
}

// A vertex chunk whose records are filled with 0xCD wherever the layout puts no field,
// so that a reader looking at the wrong offset sees garbage.
inline void vertices(ChunkWriter& w, std::uint32_t id, const RecordLayout& layout,
                     std::span<const FixtureVertex> list) {
    w.begin(id).u32(layout.code).u32(static_cast<std::uint32_t>(list.size()));
    std::vector<std::uint8_t> record(layout.size);
    for (const FixtureVertex& v : list) {
        std::memset(record.data(), 0xCD, record.size());
        const float position[3] = {v.px, v.py, v.pz}, normal[3] = {v.nx, v.ny, v.nz}, uv[2] = {v.u, v.v};
        std::memcpy(record.data() + layout.position, position, sizeof position);
        std::memcpy(record.data() + layout.normal, normal, sizeof normal);
        std::memcpy(record.data() + layout.uv, uv, sizeof uv);
        w.append(record);
    }
    w.end();
}

inline void indices(ChunkWriter& w, std::uint32_t id, std::initializer_list<std::uint16_t> list) {
    w.begin(id).u32(static_cast<std::uint32_t>(list.size()));
    for (std::uint16_t i : list) w.u16(i);
    w.end();
}

// Sliding windows: (offset in indices, triangle count, vertex count) each.
inline void windows(ChunkWriter& w, std::initializer_list<std::pair<std::uint32_t, std::uint16_t>> list) {
    w.begin(6).zeros(16).u32(static_cast<std::uint32_t>(list.size()));
    for (const auto& [offset, triangles] : list) w.u32(offset).u16(triangles).u16(0);
    w.end();
}

inline void box(ChunkWriter& w, std::initializer_list<float> boxMin, std::initializer_list<float> boxMax) {
    w.begin(6).floats(boxMin).floats(boxMax).end();
}

// Four corners of a unit square in the z = 0 plane, normals along +y.
inline const FixtureVertex quad[4] = {
    {0, 0, 0, 0, 1, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 1, 0},
    {1, 1, 0, 0, 1, 0, 1, 0.25f},
    {0, 1, 0, 0, 1, 0, 0, 0.25f},
};

// One mesh at the top level: header 1, texture 2, vertices 3, indices 4.
inline ChunkWriter oneMeshV4() {
    ChunkWriter w;
    header44(w, {-1, -1, -1}, {1, 2, 1}, 3);
    texture(w, "tex\\a", "models\\model");
    vertices(w, v4Ids.vertices, plainLayout, quad);
    indices(w, v4Ids.indices, {0, 1, 2, 0, 2, 3});
    return w;
}

// Three children under one top-level header; children 0 and 2 share a material.
inline ChunkWriter childrenV4() {
    ChunkWriter w;
    header44(w, {-4, -2, 0}, {4, 6, 2}, 7);
    w.begin(v4Ids.children);
    const char* textures[3] = {"tex\\a", "tex\\b", "tex\\a"};
    for (std::uint32_t child = 0; child < 3; ++child) {
        w.begin(child);
        header44(w, {0, 0, 0}, {1, 1, 1}, 1);
        texture(w, textures[child], "default");
        vertices(w, v4Ids.vertices, plainLayout, std::span(quad, 3 + (child == 1 ? 1 : 0)));
        indices(w, v4Ids.indices, {0, 1, 2});
        w.end();
    }
    w.end();
    // Bone names or motions after the children: skipped by their size.
    w.begin(13).text("bones").end();
    return w;
}

// A 4-byte-header file with three children, each with a box chunk; the first box is
// centred on x = 0. Children 0 and 2 share a material; child 1 has the same texture
// with another shader.
inline ChunkWriter childrenV3() {
    ChunkWriter w;
    header4(w);
    w.begin(v3Ids.children);
    const float boxes[3][6] = {{-1, -1, 0, 1, 2, 0}, {1, -1, 0, 3, 2, 1}, {5, 0, 0, 7, 1, 1}};
    for (std::uint32_t child = 0; child < 3; ++child) {
        const float* b = boxes[child];
        w.begin(child);
        header4(w);
        texture(w, "tex\\c", child == 1 ? "models\\model" : "default");
        box(w, {b[0], b[1], b[2]}, {b[3], b[4], b[5]});
        vertices(w, v3Ids.vertices, plainLayout, quad);
        indices(w, v3Ids.indices, {0, 1, 2, 2, 3, 0});
        w.end();
    }
    w.end();
    return w;
}

// One mesh whose index list is cut down by its first sliding window.
inline ChunkWriter slidingWindowV4() {
    ChunkWriter w;
    header44(w, {0, 0, 0}, {1, 1, 0}, 1);
    texture(w, "tex\\a", "default");
    vertices(w, v4Ids.vertices, plainLayout, quad);
    indices(w, v4Ids.indices, {0, 1, 2, 0, 2, 3, 1, 2, 3});
    windows(w, {{3, 2}, {0, 3}});
    return w;
}

// Every valid fixture above, by name (the fuzzers seed their corpus from these).
inline std::vector<std::pair<std::string, ChunkWriter>> validFixtures() {
    return {{"one_mesh_v4", oneMeshV4()},
            {"children_v4", childrenV4()},
            {"children_v3", childrenV3()},
            {"sliding_window_v4", slidingWindowV4()}};
}

}  // namespace ogf
