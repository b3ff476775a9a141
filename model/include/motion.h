// Skeletal motions: the keyed animations of X-Ray skeleton models, read from motion
// files (.omf) and from animated models, which carry the same two chunks at their top
// level; and the motion references by which a model names its motion files.
//
// Motions are optional data beside the Model: nothing here is read by loadModel, and
// nothing depends on a skeleton record. A track names its bone by name; matching a
// motion to a model's skeleton is by that name.
//
// Axes. Like every reader, these negate the file's y axis, so that a motion moves a
// bone in the same space as the model's vertices:
// - a translation key (x, y, z) of the file (key * scale + start for quantised keys)
//   becomes (x, -y, z);
// - a rotation is stored as four signed 16-bit components in the order x, y, z, w, each
//   the quaternion component times 32767. The file's rotation q = (x, y, z, w)
//   (w the scalar part) turns a bone about the axis (x, y, z) in the file's axes; seen
//   with y negated, that is the same turn mirrored, M R M with M = diag(1, -1, 1), whose
//   quaternion is (-x, y, -z, w). That is what a decoded key holds, normalised to unit length
//   (a stored all-zero quaternion, which names no rotation, reads as the identity).
// Keys are bone-local, relative to the parent bone, like the bind pose.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model.h"

// One rotation key: a unit quaternion, w the scalar part.
struct RotationKey {
    float x = 0, y = 0, z = 0, w = 1;
};

// How a track's translations are stored.
enum class TranslationEncoding : std::uint8_t {
    constant,   // one vector of three floats
    eightBit,   // per frame three signed bytes k, the value k * scale + start
    sixteenBit  // per frame three signed 16-bit values, the same way
};

// The keys of one bone in one motion, where they lie in the motion's bytes: one key per
// frame, or a single key when the file stores the value as constant over the whole
// motion. Keys stay as stored until they are asked for (rotationsOf, translationsOf),
// so that a set of motions takes no more memory than its files.
struct MotionTrack {
    std::string boneName;
    // Four signed 16-bit components per key, x, y, z, w of the file's axes.
    std::uint32_t rotationCount = 0;  // 1 or the motion's length
    std::size_t rotationsAt = 0;      // offset of the first key in Motion::bytes
    std::uint32_t translationCount = 0;  // 1 or the motion's length
    std::size_t translationsAt = 0;
    TranslationEncoding translationEncoding = TranslationEncoding::constant;
    Vec3 translationScale, translationStart;  // in the file's axes
};

// A named mark on the time line of a motion (newer parameter version only): intervals
// as (start, end) pairs, as stored.
struct MotionMark {
    std::string name;
    std::vector<std::pair<float, float>> intervals;
};

// Bits of Motion::flags, as the engine defines them.
namespace motionflag {
inline constexpr std::uint32_t fx = 1;
inline constexpr std::uint32_t stopAtEnd = 2;
inline constexpr std::uint32_t noMix = 4;
inline constexpr std::uint32_t syncPart = 8;
inline constexpr std::uint32_t useFootSteps = 16;
inline constexpr std::uint32_t rootMover = 32;
inline constexpr std::uint32_t idle = 64;
inline constexpr std::uint32_t useWeaponBone = 128;
}  // namespace motionflag

inline constexpr std::uint16_t allBoneParts = 0xFFFF;

struct Motion {
    std::string name;
    std::uint32_t length = 0;  // in frames, at least 1
    // Playback parameters, stored for the game and kept as read.
    std::uint32_t flags = 0;
    std::uint16_t bonePart = allBoneParts;  // index into MotionSet::parts, or allBoneParts
    float speed = 1, power = 1, accrue = 2, falloff = 2;
    std::vector<MotionMark> marks;
    // The bytes the tracks' keys lie in: the file's, shared by every motion read from it.
    std::shared_ptr<const FileBytes> bytes;
    // One track per bone of the set, in the order of the file's bone numbers.
    std::vector<MotionTrack> tracks;
};

// A named group of bones that motions may play on alone.
struct BonePart {
    std::string name;
    std::vector<std::string> bones;
};

struct MotionSet {
    std::vector<BonePart> parts;
    std::vector<Motion> motions;
};

struct MotionReadResult {
    MotionSet motions;
    std::string error;  // why the bytes could not be read; empty on success
};

// The motions of a motion file or of an animated OGF model (version 3 or 4): the motion
// parameters chunk and the motion keys chunk at the top level. Bytes with neither chunk
// give an empty set; one without the other, or anything broken, an error. The motions
// keep `file` for their keys.
MotionReadResult readMotions(std::shared_ptr<const FileBytes> file);
// The same from bytes that the motions take a copy of.
MotionReadResult readMotions(std::span<const std::uint8_t> file);

// The keys of a track, decoded as they are asked for, in the model's axes (see above):
// key i of size() keys, past the last the last, or keys first to first + n - 1 (each
// below size()) a block at a time: rotations as an array per component, translations
// as one array of x, y, z after each other. Made by rotationsOf
// and translationsOf, which check that the keys lie within the motion's bytes (a track
// from readMotions always does) and throw std::out_of_range when they do not; a view is
// valid while its motion's bytes are.
class RotationKeys {
public:
    RotationKeys(const std::uint8_t* keys, std::uint32_t count) : keys_(keys), count_(count) {}
    std::size_t size() const { return count_; }
    RotationKey operator[](std::size_t i) const;
    void decode(std::size_t first, std::size_t n, float* x, float* y, float* z, float* w) const;

private:
    const std::uint8_t* keys_;
    std::uint32_t count_;
};

class TranslationKeys {
public:
    TranslationKeys(const std::uint8_t* keys, std::uint32_t count, TranslationEncoding encoding, Vec3 scale, Vec3 start)
        : keys_(keys), count_(count), encoding_(encoding), scale_(scale), start_(start) {}
    std::size_t size() const { return count_; }
    Vec3 operator[](std::size_t i) const;
    void decode(std::size_t first, std::size_t n, float* xyz) const;

private:
    const std::uint8_t* keys_;
    std::uint32_t count_;
    TranslationEncoding encoding_;
    Vec3 scale_, start_;
};

RotationKeys rotationsOf(const Motion& motion, const MotionTrack& track);
TranslationKeys translationsOf(const Motion& motion, const MotionTrack& track);

// The motion references of an OGF model, in file order: the older chunk's one string of
// comma-separated names, or the newer chunk's count and names. Each name is a path
// without extension relative to the game's meshes folder, '\' separated. None when the
// model has no such chunk or the chunk is broken.
std::vector<std::string> readMotionReferences(std::span<const std::uint8_t> model);
