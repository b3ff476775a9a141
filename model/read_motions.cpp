// Motion parameters and motion keys of motion files and animated OGF models, and the
// motion references of OGF models.
//
// Motion files hold the two chunks at their top level; models hold them beside their
// header and children. A file whose first chunk is a 4-byte header is an OGF of the
// older header variant, which numbers the chunks differently.
//
// Parameters chunk: u16 version (2, 3 or 4); u16 bone part count, each part a name, a
// u16 bone count and per bone its name (version 2: in bone-number order over all
// parts) or its name and u32 bone number (versions 3, 4); u16 motion count, each motion
// a name, u32 flags, u16 bone part, u16 motion number, floats speed, power, accrue,
// falloff, and in version 4 its marks (u32 count; each a name ending at a line feed,
// u32 interval count, intervals as float pairs).
//
// Keys chunk: nested chunks, number 0 holding the u32 motion count and numbers 1 to
// count one motion each: name, u32 length in frames, then per bone in bone-number order
// a u8 of flags (older models: a u8 that is non-zero when translations are keyed), the
// rotation (flag 2: one constant 16-bit quaternion; else a u32 checksum and one 16-bit
// quaternion per frame), and the translation (flag 1: a u32 checksum, one key per
// frame of three signed bytes, or with flag 4 three signed 16-bit values, then the
// float scale and start vectors, the value being key * scale + start; else one float
// vector).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "byte_reader.h"
#include "chunk_range.h"
#include "motion.h"
#include "readers.h"

namespace {

struct MotionChunkIds {
    std::uint32_t container, params, keys, oldRefs, newRefs;
    bool keysHaveFlags;  // the newer keys carry flag bits; the older a translation byte
    // Chunks of an earlier layout that this reader does not take; 0 for none.
    std::uint32_t earlyParams, earlyKeys;
};
constexpr MotionChunkIds v4Chunks{9, 15, 14, 19, 24, true, 0, 0};
constexpr MotionChunkIds v3Chunks{17, 20, 26, 29, 0, false, 18, 14};

constexpr std::uint8_t translationKeyed = 1;
constexpr std::uint8_t rotationConstant = 2;
constexpr std::uint8_t translation16Bit = 4;

// A model of the older header variant starts with a 4-byte header chunk.
const MotionChunkIds& chunkIdsOf(std::span<const std::uint8_t> file) {
    const bool v3 = file.size() >= 8 && loadU32(file.data()) == 1 && loadU32(file.data() + 4) == 4;
    return v3 ? v3Chunks : v4Chunks;
}

// The top-level chunks with the given ids (the last of each id); a chunk whose id has
// the compression bit set is noted so that it can be refused by name.
struct FoundChunks {
    std::span<const std::uint8_t> params, keys, oldRefs, newRefs;
    bool early = false, compressed = false;
};

FoundChunks findChunks(std::span<const std::uint8_t> file, const MotionChunkIds& ids) {
    constexpr std::uint32_t compressedBit = 0x80000000u;
    FoundChunks found;
    walkTopLevel(
        file, 0, ids.container, "children chunk", ChunkIds::decimal, [](const ChunkHead&, std::uint32_t) {},
        [&](const ChunkHead& head) {
            const auto data = file.subspan(head.dataPos, head.size);
            const std::uint32_t id = head.id & ~compressedBit;
            const bool wanted = id == ids.params || id == ids.keys;
            if (wanted && (head.id & compressedBit)) found.compressed = true;
            if (head.id == ids.params) found.params = data;
            if (head.id == ids.keys) found.keys = data;
            if (head.id == ids.oldRefs) found.oldRefs = data;
            if (ids.newRefs != 0 && head.id == ids.newRefs) found.newRefs = data;
            if (ids.earlyParams != 0 && (head.id == ids.earlyParams || head.id == ids.earlyKeys)) found.early = true;
            return true;
        });
    return found;
}

// A string that ends at a line feed (a carriage return before it is dropped), or at
// the end of the range.
std::string readLine(ByteReader& r) {
    std::string line;
    while (!r.atEnd()) {
        const char c = static_cast<char>(r.u8());
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// What the parameters chunk says about one motion, before its keys are read.
struct MotionParams {
    std::string name;
    std::uint32_t flags = 0;
    std::uint16_t bonePart = allBoneParts, number = 0;
    float speed = 1, power = 1, accrue = 2, falloff = 2;
    std::vector<MotionMark> marks;
};

struct Params {
    std::vector<BonePart> parts;
    std::vector<std::string> boneNames;  // by bone number
    std::vector<MotionParams> motions;
};

Params readParams(ByteReader r) {
    Params params;
    const std::uint16_t version = r.u16("parameters version");
    if (version < 2 || version > 4)
        failLoad("%s: parameters version %u is not read (versions 2 to 4 are)", r.what().c_str(), version);

    const std::uint16_t partCount = r.u16("bone part count");
    r.needRecords(partCount, 3, "bone part");  // name terminator and bone count
    params.parts.resize(partCount);
    std::vector<std::uint32_t> numbers;  // of each bone, in the order of the parts
    for (BonePart& part : params.parts) {
        part.name = r.cstring();
        const std::uint16_t boneCount = r.u16("bone count");
        r.needRecords(boneCount, version == 2 ? 1 : 5, "bone");
        for (std::uint16_t i = 0; i < boneCount; ++i) {
            part.bones.push_back(r.cstring());
            numbers.push_back(version == 2 ? static_cast<std::uint32_t>(numbers.size()) : r.u32("bone number"));
        }
    }
    // The parts name every bone of the skeleton once, numbered from 0.
    params.boneNames.resize(numbers.size());
    std::vector<bool> named(numbers.size(), false);
    std::size_t entry = 0;
    for (const BonePart& part : params.parts)
        for (const std::string& name : part.bones) {
            const std::uint32_t number = numbers[entry++];
            if (number >= numbers.size())
                failLoad("%s: bone \"%s\" has number %u, but the parts name %zu bones", r.what().c_str(),
                         name.c_str(), number, numbers.size());
            if (named[number])
                failLoad("%s: bone number %u is given twice (\"%s\", \"%s\")", r.what().c_str(), number,
                         params.boneNames[number].c_str(), name.c_str());
            named[number] = true;
            params.boneNames[number] = name;
        }

    const std::uint16_t motionCount = r.u16("motion count");
    r.needRecords(motionCount, 25, "motion parameter");
    params.motions.resize(motionCount);
    for (MotionParams& m : params.motions) {
        m.name = r.cstring();
        m.flags = r.u32("motion flags");
        m.bonePart = r.u16("bone part");
        m.number = r.u16("motion number");
        m.speed = r.f32("speed");
        m.power = r.f32("power");
        m.accrue = r.f32("accrue");
        m.falloff = r.f32("falloff");
        if (m.bonePart != allBoneParts && m.bonePart >= partCount)
            failLoad("%s: motion \"%s\" plays on bone part %u of %u", r.what().c_str(), m.name.c_str(), m.bonePart,
                     partCount);
        if (version < 4) continue;
        const std::uint32_t markCount = r.u32("mark count");
        r.needRecords(markCount, 5, "mark");
        m.marks.resize(markCount);
        for (MotionMark& mark : m.marks) {
            mark.name = readLine(r);
            const std::uint32_t intervals = r.u32("interval count");
            r.needRecords(intervals, 8, "interval");
            mark.intervals.resize(intervals);
            for (auto& [start, end] : mark.intervals) {
                start = r.f32();
                end = r.f32();
            }
        }
    }
    return params;
}

// Keys are not decoded here: a track notes where they lie in the file, whose first byte
// is at `file`.
void readRotations(ByteReader& r, std::uint8_t flags, std::uint32_t length, const std::uint8_t* file,
                   MotionTrack& track) {
    if (flags & rotationConstant) {
        track.rotationCount = 1;
        track.rotationsAt = static_cast<std::size_t>(r.bytes(8, "constant rotation").data() - file);
        return;
    }
    r.skip(4);  // checksum of the keys
    r.needRecords(length, 8, "rotation key");
    track.rotationCount = length;
    track.rotationsAt = static_cast<std::size_t>(r.bytes(std::size_t{length} * 8, "rotation keys").data() - file);
}

void readTranslations(ByteReader& r, std::uint8_t flags, std::uint32_t length, const std::uint8_t* file,
                      MotionTrack& track) {
    if (!(flags & translationKeyed)) {
        track.translationCount = 1;
        track.translationEncoding = TranslationEncoding::constant;
        track.translationsAt = static_cast<std::size_t>(r.bytes(12, "constant translation").data() - file);
        return;
    }
    r.skip(4);  // checksum of the keys
    const bool wide = flags & translation16Bit;
    const std::size_t keySize = wide ? 6 : 3;
    r.needRecords(length, keySize, "translation key");
    track.translationCount = length;
    track.translationEncoding = wide ? TranslationEncoding::sixteenBit : TranslationEncoding::eightBit;
    track.translationsAt =
        static_cast<std::size_t>(r.bytes(std::size_t{length} * keySize, "translation keys").data() - file);
    track.translationScale = r.vec3("translation scale");
    track.translationStart = r.vec3("translation start");
}

// The parameters of the motion in keys chunk `number` (from 1): by name, or when no
// parameters carry that name, those whose motion number is number - 1.
const MotionParams* paramsFor(const Params& params, const std::string& name, std::uint32_t number) {
    for (const MotionParams& m : params.motions)
        if (m.name == name) return &m;
    for (const MotionParams& m : params.motions)
        if (std::uint32_t{m.number} + 1 == number) return &m;
    return nullptr;
}

Motion readMotion(ByteReader& r, std::uint32_t number, const Params& params, bool keysHaveFlags,
                  const std::shared_ptr<const FileBytes>& file) {
    Motion motion;
    motion.name = r.cstring();
    motion.length = r.u32("motion length");
    if (motion.length == 0) failLoad("%s: motion \"%s\" has no frames", r.what().c_str(), motion.name.c_str());
    const MotionParams* p = paramsFor(params, motion.name, number);
    if (!p) failLoad("%s: no motion parameters for motion \"%s\"", r.what().c_str(), motion.name.c_str());
    motion.flags = p->flags;
    motion.bonePart = p->bonePart;
    motion.speed = p->speed;
    motion.power = p->power;
    motion.accrue = p->accrue;
    motion.falloff = p->falloff;
    motion.marks = p->marks;
    motion.bytes = file;

    // Each track takes at least its flags, a constant rotation and a constant translation.
    r.needRecords(params.boneNames.size(), 1 + 8 + 12, "bone track");
    motion.tracks.resize(params.boneNames.size());
    for (std::size_t bone = 0; bone < motion.tracks.size(); ++bone) {
        MotionTrack& track = motion.tracks[bone];
        track.boneName = params.boneNames[bone];
        std::uint8_t flags = r.u8("track flags");
        if (!keysHaveFlags) flags = flags ? translationKeyed : 0;
        readRotations(r, flags, motion.length, file->data(), track);
        readTranslations(r, flags, motion.length, file->data(), track);
    }
    if (!r.atEnd())
        failLoad("%s: %zu bytes are left after the %zu bone tracks of motion \"%s\"", r.what().c_str(),
                 r.remaining(), motion.tracks.size(), motion.name.c_str());
    return motion;
}

std::vector<Motion> readKeys(ByteReader r, const Params& params, bool keysHaveFlags,
                             const std::shared_ptr<const FileBytes>& file) {
    std::vector<Motion> motions;
    std::uint32_t count = 0;
    std::uint32_t expected = 0;  // the id the next chunk must have
    forEachChunk(r, [&](std::uint32_t id, ByteReader& chunk) {
        if (id != expected)
            failLoad("%s: chunk %u comes where chunk %u should", chunk.what().c_str(), id, expected);
        if (id == 0) {
            count = chunk.u32("motion count");
            if (count > r.remaining() / 8)
                failLoad("%s: motion count %u is more than the chunk can hold", chunk.what().c_str(), count);
            motions.reserve(count);
        } else {
            if (id > count) failLoad("%s: motion %u is past the count of %u", chunk.what().c_str(), id, count);
            motions.push_back(readMotion(chunk, id, params, keysHaveFlags, file));
        }
        ++expected;
    }, ChunkIds::decimal);
    if (motions.size() != count)
        failLoad("%s: %zu motions where the count says %u", r.what().c_str(), motions.size(), count);
    return motions;
}

}  // namespace

MotionReadResult readMotions(std::shared_ptr<const FileBytes> bytes) {
    MotionReadResult result;
    if (!bytes) return result;
    const std::span<const std::uint8_t> file(*bytes);
    try {
        const MotionChunkIds& ids = chunkIdsOf(file);
        const FoundChunks found = findChunks(file, ids);
        if (found.compressed) failLoad("the motion chunks are compressed, which is not read");
        if (found.params.data() == nullptr && found.keys.data() == nullptr) {
            if (found.early) failLoad("the motions are of an early layout that is not read");
            return result;
        }
        if (found.params.data() == nullptr) failLoad("motion keys without motion parameters");
        if (found.keys.data() == nullptr) failLoad("motion parameters without motion keys");
        const std::size_t paramsAt = static_cast<std::size_t>(found.params.data() - file.data());
        const std::size_t keysAt = static_cast<std::size_t>(found.keys.data() - file.data());
        Params params = readParams(ByteReader(found.params, paramsAt, "motion parameters"));
        result.motions.motions = readKeys(ByteReader(found.keys, keysAt, "motion keys"), params, ids.keysHaveFlags, bytes);
        result.motions.parts = std::move(params.parts);
    } catch (const LoadFailure& failure) {
        result.motions = {};
        result.error = failure.what();
    }
    return result;
}

MotionReadResult readMotions(std::span<const std::uint8_t> file) {
    return readMotions(std::make_shared<const FileBytes>(file.begin(), file.end()));
}

namespace {

// The `count` keys of `size` bytes each at `at` in the motion's bytes, checked to lie
// within them.
const std::uint8_t* storedKeys(const Motion& motion, std::size_t at, std::uint32_t count, std::size_t size,
                               const char* what) {
    const std::size_t available = motion.bytes ? motion.bytes->size() : 0;
    if (count == 0 || at > available || (available - at) / size < count)
        throw std::out_of_range(std::string("the ") + what + " of a track of motion \"" + motion.name +
                                "\" do not lie within its bytes");
    return motion.bytes->data() + at;
}

// Keys are decoded through a local copy of at most this many components at a time.
constexpr std::size_t componentsPerCopy = 1024;

// The factor that brings a quaternion of squared length `squared` to unit length: 0
// for an all-zero one, which reads as the identity. Nothing here divides by zero.
float unitScale(float squared) {
    const bool some = squared > 0;
    return (some ? 1.0f : 0.0f) / std::sqrt(some ? squared : 1.0f);
}

}  // namespace

// The block decoders are loops over plain arrays, one step each, which the compiler
// turns into vector code; operator[] is a block of one.
void RotationKeys::decode(std::size_t first, std::size_t n, float* x, float* y, float* z, float* w) const {
    for (std::size_t done = 0; done < n;) {
        const std::size_t m = std::min(n - done, componentsPerCopy / 4);
        std::int16_t q[componentsPerCopy];
        std::memcpy(q, keys_ + 8 * (first + done), 8 * m);
        // The file's (x, y, z, w) seen with y negated: (-x, y, -z, w).
        for (std::size_t i = 0; i < m; ++i) {
            x[done + i] = -q[4 * i];
            y[done + i] = q[4 * i + 1];
            z[done + i] = -q[4 * i + 2];
            w[done + i] = q[4 * i + 3];
        }
        done += m;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float squared = x[i] * x[i] + y[i] * y[i] + z[i] * z[i] + w[i] * w[i];
        const float scale = unitScale(squared);
        x[i] *= scale;
        y[i] *= scale;
        z[i] *= scale;
        w[i] = squared > 0 ? w[i] * scale : 1;
    }
}

RotationKey RotationKeys::operator[](std::size_t i) const {
    RotationKey key;
    decode(i < count_ ? i : count_ - 1, 1, &key.x, &key.y, &key.z, &key.w);
    return key;
}

void TranslationKeys::decode(std::size_t first, std::size_t n, float* xyz) const {
    if (encoding_ == TranslationEncoding::constant) {
        float k[3];
        std::memcpy(k, keys_, sizeof k);
        for (std::size_t i = 0; i < n; ++i) xyz[3 * i] = k[0], xyz[3 * i + 1] = -k[1], xyz[3 * i + 2] = k[2];
        return;
    }
    // key * scale + start, y negated, for four keys (twelve components) at a time.
    constexpr std::size_t group = 4;
    float scale[3 * group], start[3 * group];
    for (std::size_t c = 0; c < 3 * group; c += 3) {
        scale[c] = scale_.x, scale[c + 1] = -scale_.y, scale[c + 2] = scale_.z;
        start[c] = start_.x, start[c + 1] = -start_.y, start[c + 2] = start_.z;
    }
    const auto place = [&](const auto* k, std::size_t m, float* out) {
        std::size_t i = 0;
        for (; i + group <= m; i += group)
            for (std::size_t c = 0; c < 3 * group; ++c) out[3 * i + c] = k[3 * i + c] * scale[c] + start[c];
        for (std::size_t c = 3 * i; c < 3 * m; ++c) out[c] = k[c] * scale[c % 3] + start[c % 3];
    };
    const std::size_t keySize = encoding_ == TranslationEncoding::sixteenBit ? 6 : 3;
    for (std::size_t done = 0; done < n;) {
        const std::size_t m = std::min(n - done, componentsPerCopy / 3);
        const std::uint8_t* keys = keys_ + keySize * (first + done);
        if (encoding_ == TranslationEncoding::sixteenBit) {
            std::int16_t k[componentsPerCopy];
            std::memcpy(k, keys, 6 * m);
            place(k, m, xyz + 3 * done);
        } else {
            std::int8_t k[componentsPerCopy];
            std::memcpy(k, keys, 3 * m);
            place(k, m, xyz + 3 * done);
        }
        done += m;
    }
}

Vec3 TranslationKeys::operator[](std::size_t i) const {
    float xyz[3];
    decode(i < count_ ? i : count_ - 1, 1, xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

RotationKeys rotationsOf(const Motion& motion, const MotionTrack& track) {
    return {storedKeys(motion, track.rotationsAt, track.rotationCount, 8, "rotation keys"), track.rotationCount};
}

TranslationKeys translationsOf(const Motion& motion, const MotionTrack& track) {
    const std::size_t size = track.translationEncoding == TranslationEncoding::constant     ? 12
                             : track.translationEncoding == TranslationEncoding::sixteenBit ? 6
                                                                                            : 3;
    const std::uint32_t count = track.translationEncoding == TranslationEncoding::constant ? 1 : track.translationCount;
    return {storedKeys(motion, track.translationsAt, count, size, "translation keys"), track.translationCount,
            track.translationEncoding, track.translationScale, track.translationStart};
}

std::vector<std::string> readMotionReferences(std::span<const std::uint8_t> model) {
    std::vector<std::string> names;
    const auto add = [&](std::string_view name) {
        const auto first = name.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return;
        const auto last = name.find_last_not_of(" \t\r\n");
        names.emplace_back(name.substr(first, last - first + 1));
    };
    try {
        const FoundChunks found = findChunks(model, chunkIdsOf(model));
        if (found.newRefs.data() != nullptr) {
            ByteReader r(found.newRefs, 0, "motion references");
            const std::uint32_t count = r.u32("reference count");
            r.needRecords(count, 1, "reference");
            for (std::uint32_t i = 0; i < count; ++i) add(r.cstring());
        } else if (found.oldRefs.data() != nullptr) {
            ByteReader r(found.oldRefs, 0, "motion references");
            const std::string list = r.cstring();
            std::size_t start = 0;
            for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
                add(std::string_view(list).substr(start, comma - start));
            add(std::string_view(list).substr(start));
        }
    } catch (const LoadFailure&) {
        return {};
    }
    return names;
}
