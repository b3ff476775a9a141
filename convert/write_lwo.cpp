// LightWave object (LWO2): one layer holding every mesh's points, a UV map, the
// triangles and their surfaces, and one surface per material whose colour texture
// names the material's texture file. IFF layout, big-endian throughout.
//
// Axes (axis_maps.h): left-handed with y up, corners clockwise seen from the visible
// side, v upwards.
//
// The small chunks (tags, layer, clips, surfaces) are built in memory with their sizes
// patched; the large ones (points, UV map, polygons, polygon tags) have sizes that
// follow from the counts and are streamed, so the model is never held twice.
#include <algorithm>
#include <cstring>
#include <vector>

#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

namespace {

constexpr std::string_view uvMapName = "UVMap";  // odd length: its terminator needs no pad
constexpr std::uint32_t largestShortIndex = 0xFEFF;  // above it an index takes four bytes
constexpr std::uint32_t largestIndex = 0xFFFFFF;
constexpr std::uint32_t maxSurfaces = 0x10000;  // a polygon's tag is 16-bit

// Big-endian IFF bytes in memory: sizes of open chunks are patched when they close.
class IffBuffer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void id(std::string_view fourCharacters) {
        bytes_.insert(bytes_.end(), fourCharacters.begin(), fourCharacters.end());
    }
    // A terminated string padded to an even length.
    void s0(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        u8(0);
        if (text.size() % 2 == 0) u8(0);
    }
    // An index into the points, polygons or clips: two bytes, or four with 0xFF first,
    // which leaves 24 bits for the index.
    void vx(std::uint32_t index) {
        if (index <= largestShortIndex) return u16(static_cast<std::uint16_t>(index));
        if (index > largestIndex) tooLarge_ = true;
        u32(index | 0xFF000000u);
    }

    // The head of a chunk whose size is known before its data is written.
    void head(std::string_view name, std::uint32_t size) {
        id(name);
        u32(size);
    }
    // A chunk has a four-byte size, a sub-chunk (inside SURF, BLOK, CLIP) a two-byte one.
    void beginChunk(std::string_view name) { begin(name, 4); }
    void beginSubchunk(std::string_view name) { begin(name, 2); }
    // Patches the size of the innermost open chunk and pads its data to an even length.
    void end() {
        const Open open = open_.back();
        open_.pop_back();
        const std::size_t size = bytes_.size() - open.sizeAt - open.sizeBytes;
        if (size > (open.sizeBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu)) tooLarge_ = true;
        for (std::size_t k = 0; k < open.sizeBytes; ++k)
            bytes_[open.sizeAt + k] = static_cast<std::uint8_t>(size >> (8 * (open.sizeBytes - 1 - k)));
        if (size % 2 != 0) u8(0);
    }

    // True when some chunk outgrew its size field or some index its 24 bits.
    bool tooLarge() const { return tooLarge_; }
    std::size_t size() const { return bytes_.size(); }
    // Moves the bytes to `out`; no chunk may be open.
    void drainTo(OutputFile& out) {
        if (!bytes_.empty()) out.bytes(bytes_.data(), bytes_.size());
        bytes_.clear();
    }
    // Drains once enough bytes have gathered.
    void drainWhenFull(OutputFile& out) {
        if (bytes_.size() >= 1 << 16) drainTo(out);
    }

private:
    struct Open {
        std::size_t sizeAt, sizeBytes;
    };
    void begin(std::string_view name, std::size_t sizeBytes) {
        id(name);
        open_.push_back({bytes_.size(), sizeBytes});
        bytes_.insert(bytes_.end(), sizeBytes, 0);
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<Open> open_;
    bool tooLarge_ = false;
};

std::string surfaceName(std::uint32_t material) { return "material" + std::to_string(material); }

void putSurface(IffBuffer& iff, std::uint32_t material, std::uint32_t clip) {
    iff.beginChunk("SURF");
    iff.s0(surfaceName(material));
    iff.s0("");  // no parent surface
    iff.beginSubchunk("COLR");
    for (int k = 0; k < 3; ++k) iff.f32(0.8f);
    iff.vx(0);  // no envelope
    iff.end();
    iff.beginSubchunk("DIFF");
    iff.f32(1.0f);
    iff.vx(0);
    iff.end();
    iff.beginSubchunk("SMAN");  // shared points are smoothed up to 90 degrees
    iff.f32(1.5707964f);
    iff.end();
    if (clip != 0) {
        iff.beginSubchunk("BLOK");
        iff.beginSubchunk("IMAP");
        iff.s0("\x80");  // ordinal
        iff.beginSubchunk("CHAN");
        iff.id("COLR");
        iff.end();
        iff.beginSubchunk("ENAB");
        iff.u16(1);
        iff.end();
        iff.beginSubchunk("OPAC");
        iff.u16(0);  // normal blending
        iff.f32(1.0f);
        iff.vx(0);
        iff.end();
        iff.end();
        iff.beginSubchunk("TMAP");
        for (const char* name : {"CNTR", "SIZE", "ROTA"}) {
            const float value = std::strcmp(name, "SIZE") == 0 ? 1.0f : 0.0f;
            iff.beginSubchunk(name);
            for (int k = 0; k < 3; ++k) iff.f32(value);
            iff.vx(0);
            iff.end();
        }
        iff.beginSubchunk("CSYS");
        iff.u16(0);  // object coordinates
        iff.end();
        iff.end();
        iff.beginSubchunk("PROJ");
        iff.u16(5);  // UV
        iff.end();
        iff.beginSubchunk("AXIS");
        iff.u16(2);
        iff.end();
        iff.beginSubchunk("IMAG");
        iff.vx(clip);
        iff.end();
        iff.beginSubchunk("WRAP");
        iff.u16(1);  // repeat in width
        iff.u16(1);  // and height
        iff.end();
        iff.beginSubchunk("VMAP");
        iff.s0(uvMapName);
        iff.end();
        iff.end();
    }
    iff.end();
}

std::uint64_t vxSize(std::uint64_t index) { return index <= largestShortIndex ? 2 : 4; }

// Bytes of the indices 0 to count - 1 written one after another.
std::uint64_t vxSizes(std::uint64_t count) {
    const std::uint64_t shortOnes = std::min<std::uint64_t>(count, largestShortIndex + 1);
    return 2 * shortOnes + 4 * (count - shortOnes);
}

// The sizes of the streamed chunks, from the counts alone.
struct LargeChunks {
    std::uint64_t points = 0, triangles = 0, pointIndexBytes = 0;
    std::uint64_t pnts() const { return 12 * points; }
    // Type, dimension, the map's name with its terminator, then index, u, v per point.
    std::uint64_t vmap() const { return 4 + 2 + (uvMapName.size() + 1) + 8 * points + vxSizes(points); }
    std::uint64_t pols() const { return 4 + 2 * triangles + pointIndexBytes; }
    std::uint64_t ptag() const { return 4 + 2 * triangles + vxSizes(triangles); }
    std::uint64_t total() const { return 4 * 8 + pnts() + vmap() + pols() + ptag(); }
};

LargeChunks measure(const Model& model) {
    LargeChunks c;
    for (const Mesh& mesh : model.meshes) {
        const std::size_t whole = mesh.indices.size() / 3 * 3;
        for (std::size_t p = 0; p < whole; ++p) c.pointIndexBytes += vxSize(c.points + mesh.indices[p]);
        c.triangles += whole / 3;
        c.points += mesh.vertices.size();
    }
    return c;
}

}  // namespace

bool writeLwo(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    const auto refuse = [&](const std::string& why) {
        error = "cannot write '" + path + "': " + why;
        return false;
    };
    if (materialCount(model) > maxSurfaces)
        return refuse("the model has " + std::to_string(materialCount(model)) + " materials, LWO tags at most " +
                      std::to_string(maxSurfaces) + " surfaces");
    const LargeChunks large = measure(model);
    if (large.points > largestIndex + 1 || large.triangles > largestIndex + 1)
        return refuse("the model has more points or triangles than LWO can number");

    IffBuffer head;
    head.beginChunk("TAGS");
    for (std::uint32_t i = 0; i < materialCount(model); ++i) head.s0(surfaceName(i));
    head.end();
    head.beginChunk("LAYR");
    head.u16(0);  // number
    head.u16(0);  // flags
    for (int k = 0; k < 3; ++k) head.f32(0);  // pivot
    head.s0("");
    head.end();

    // A clip per textured material, numbered from 1; the surfaces' image blocks name them.
    IffBuffer tail;
    std::vector<std::uint32_t> clips(materialCount(model), 0);
    std::uint32_t clipCount = 0;
    for (std::uint32_t i = 0; i < materialCount(model); ++i) {
        const std::string& texture = model.materials[i].textureName;
        if (texture.empty()) continue;
        clips[i] = ++clipCount;
        tail.beginChunk("CLIP");
        tail.u32(clipCount);
        tail.beginSubchunk("STIL");
        tail.s0(texture);
        tail.end();
        tail.end();
    }
    for (std::uint32_t i = 0; i < materialCount(model); ++i) putSurface(tail, i, clips[i]);

    const std::uint64_t formSize = 4 + head.size() + large.total() + tail.size();
    if (head.tooLarge() || tail.tooLarge() || formSize > 0xFFFFFFFFu)
        return refuse("the model or one of its texture names is too large for LWO");

    OutputFile out;
    if (!out.open(path, error)) return false;
    IffBuffer body;
    body.head("FORM", static_cast<std::uint32_t>(formSize));
    body.id("LWO2");
    body.drainTo(out);
    head.drainTo(out);

    body.head("PNTS", static_cast<std::uint32_t>(large.pnts()));
    for (const Mesh& mesh : model.meshes) {
        for (const Vertex& v : mesh.vertices) {
            for (float f : mapPoint(axes::lwo.points, v)) body.f32(f);
            body.drainWhenFull(out);
        }
    }

    body.head("VMAP", static_cast<std::uint32_t>(large.vmap()));
    body.id("TXUV");
    body.u16(2);
    body.s0(uvMapName);
    std::uint32_t point = 0;
    for (const Mesh& mesh : model.meshes) {
        for (const Vertex& v : mesh.vertices) {
            body.vx(point++);
            body.f32(v.u);
            body.f32(static_cast<float>(mapV(axes::lwo, v.v)));
            body.drainWhenFull(out);
        }
    }

    body.head("POLS", static_cast<std::uint32_t>(large.pols()));
    body.id("FACE");
    std::uint32_t base = 0;
    for (const Mesh& mesh : model.meshes) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            body.u16(3);
            for (std::size_t c = 0; c < 3; ++c) body.vx(base + mesh.indices[cornerAt(axes::lwo, t, c)]);
            body.drainWhenFull(out);
        }
        base += vertexCount(mesh);
    }

    body.head("PTAG", static_cast<std::uint32_t>(large.ptag()));
    body.id("SURF");
    std::uint32_t polygon = 0;
    for (const Mesh& mesh : model.meshes) {
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            body.vx(polygon++);
            body.u16(static_cast<std::uint16_t>(mesh.materialIndex));
            body.drainWhenFull(out);
        }
    }
    body.drainTo(out);
    tail.drainTo(out);
    return out.close(error);
}
