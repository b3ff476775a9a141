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
// - a translation key (x, y, z) of the file becomes (x, -y, z);
// - a rotation is stored as four signed 16-bit components in the order x, y, z, w, each
//   the quaternion component times 32767. The file's rotation q = (x, y, z, w)
//   (w the scalar part) turns a bone about the axis (x, y, z) in the file's axes; seen
//   with y negated, that is the same turn mirrored, M R M with M = diag(1, -1, 1), whose
//   quaternion is (-x, y, -z, w). That is what a key holds, normalised to unit length
//   (a stored all-zero quaternion, which names no rotation, reads as the identity).
// Keys are bone-local, relative to the parent bone, like the bind pose.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model.h"

// One rotation key: a unit quaternion, w the scalar part.
struct RotationKey {
    float x = 0, y = 0, z = 0, w = 1;
};

// The keys of one bone in one motion: one key per frame, or a single key when the
// file stores the value as constant over the whole motion.
struct MotionTrack {
    std::string boneName;
    std::vector<RotationKey> rotations;  // 1 or the motion's length
    std::vector<Vec3> translations;      // 1 or the motion's length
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
// give an empty set; one without the other, or anything broken, an error.
MotionReadResult readMotions(std::span<const std::uint8_t> file);

// The motion references of an OGF model, in file order: the older chunk's one string of
// comma-separated names, or the newer chunk's count and names. Each name is a path
// without extension relative to the game's meshes folder, '\' separated. None when the
// model has no such chunk or the chunk is broken.
std::vector<std::string> readMotionReferences(std::span<const std::uint8_t> model);
