/*
 * Serialises visuals into an OGF hierarchy held in memory. ChunkBuffer appends raw values in host
 * byte order and nests chunks: begin writes the id and a size placeholder and remembers where that
 * placeholder is, and end pops the innermost open chunk and patches its size, so begin and end
 * must pair like brackets. ogfHierarchy takes the root centre from the bounds of every non-empty
 * visual, writes the root header and a description, then chunk 9 with one child per visual. visual
 * writes each child's header, names, vertices and indices.
 */
#include "ogf_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void ChunkBuffer::cstr(std::string_view text) {
    raw(text.data(), text.size());
    u8(0);
}

void ChunkBuffer::raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ChunkBuffer::begin(std::uint32_t id) {
    u32(id);
    // The offset recorded is that of the size slot, which is written next.
    open_.push_back(bytes_.size());
    u32(0);
}

void ChunkBuffer::end() {
    const std::size_t sizeAt = open_.back();
    open_.pop_back();
    // The size excludes the id and size fields: a chunk holding one u32 gets 4.
    const auto size = static_cast<std::uint32_t>(bytes_.size() - sizeAt - 4);
    std::memcpy(bytes_.data() + sizeAt, &size, 4);
}

namespace {

using Vec = std::array<float, 3>;

struct Bounds {
    Vec min{}, max{}, center{};
    float radius = 0;
};

// An empty span gives all zeros. The radius is measured from the box centre: vertices at (0,0,0)
// and (2,2,2) give centre (1,1,1) and radius sqrt(3).
Bounds boundsOf(std::span<const OgfVertex> vertices) {
    Bounds b;
    if (vertices.empty()) return b;
    b.min = b.max = vertices[0].position;
    for (const OgfVertex& v : vertices)
        for (int a = 0; a < 3; ++a) {
            b.min[a] = std::min(b.min[a], v.position[a]);
            b.max[a] = std::max(b.max[a], v.position[a]);
        }
    for (int a = 0; a < 3; ++a) b.center[a] = (b.min[a] + b.max[a]) * 0.5f;
    float r2 = 0;
    for (const OgfVertex& v : vertices) {
        float d2 = 0;
        for (int a = 0; a < 3; ++a) d2 += (v.position[a] - b.center[a]) * (v.position[a] - b.center[a]);
        r2 = std::max(r2, d2);
    }
    b.radius = std::sqrt(r2);
    return b;
}

// The header is 4 bytes of version, kind and shader id, then nine floats for min, max and centre,
// then the radius: 4 + 36 + 4 = 44 bytes.
void header(ChunkBuffer& out, std::uint8_t modelKind, const Bounds& b) {
    out.begin(1);
    out.u8(4);  // format version
    out.u8(modelKind);
    out.u16(0);  // shader id
    for (const Vec* v : {&b.min, &b.max, &b.center})
        for (float f : *v) out.f32(f);
    out.f32(b.radius);
    out.end();
}

void visual(ChunkBuffer& out, const OgfVisual& v) {
    // The chunks inside a child are 1 for the header, 2 for the texture and shader, 3 for the
    // vertex format, count and records, and 4 for the index count and indices.
    header(out, 0, boundsOf(v.vertices));
    out.begin(2);
    out.cstr(v.texture);
    out.cstr(v.shader);
    out.end();
    out.begin(3);
    out.u32(0x112);
    out.u32(static_cast<std::uint32_t>(v.vertices.size()));
    // Each record is copied byte for byte as OgfVertex lies in memory, 32 bytes each.
    out.raw(v.vertices.data(), v.vertices.size() * sizeof(OgfVertex));
    out.end();
    out.begin(4);
    out.u32(static_cast<std::uint32_t>(v.indices.size()));
    // Each index is two bytes, so the byte count is twice the index count.
    out.raw(v.indices.data(), v.indices.size() * 2);
    out.end();
}

}  // namespace

std::vector<std::uint8_t> ogfHierarchy(std::span<const OgfVisual> visuals, std::string_view sourceName) {
    // The root keeps a zero box and carries the centre of the whole model.
    Bounds all;
    // Visuals without vertices add nothing to the box. If every visual is empty, the box stays
    // zero and the centre is the origin.
    bool first = true;
    for (const OgfVisual& v : visuals) {
        if (v.vertices.empty()) continue;
        const Bounds b = boundsOf(v.vertices);
        for (int a = 0; a < 3; ++a) {
            all.min[a] = first ? b.min[a] : std::min(all.min[a], b.min[a]);
            all.max[a] = first ? b.max[a] : std::max(all.max[a], b.max[a]);
        }
        first = false;
    }
    // Only the root's centre is set; its min, max and radius stay zero.
    Bounds root;
    for (int a = 0; a < 3; ++a) root.center[a] = (all.min[a] + all.max[a]) * 0.5f;

    ChunkBuffer out;
    header(out, 1, root);
    // Description: source name, then creator and time for creation, modification and build.
    out.begin(18);
    out.cstr(sourceName);
    for (int i = 0; i < 3; ++i) {
        out.cstr("\\\\LUMENO-SAMPLES\\tools");
        out.u32(0);
    }
    out.end();
    out.begin(9);
    for (std::size_t j = 0; j < visuals.size(); ++j) {
        // Children are numbered from 0 in the order of the span.
        out.begin(static_cast<std::uint32_t>(j));
        visual(out, visuals[j]);
        out.end();
    }
    out.end();
    return std::move(out.bytes());
}
