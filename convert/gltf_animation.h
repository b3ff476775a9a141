// The motions of a skeleton model as glTF animations on its bone nodes.
//
// One animation per motion, named as the motion, with a rotation and a translation
// channel per track whose bone the skeleton has. Keys run at 30 frames per second, frame
// f at f / 30 seconds, LINEAR. A track whose keys never change is one key at time 0 (two,
// at the start and the end, when no track of the motion changes, so that the animation
// keeps its length). The playback parameters that glTF has no place for go into the
// animation's extras: speed, power, accrue, falloff, flags, the bone part's name and the
// marks.
//
// Axes: a key is bone-local in the model's axes (motion.h); glTF's axes are the model's
// turned half about x (D = diag(1, -1, -1)), as for every point the writer stores. A
// translation (x, y, z) goes out as (x, -y, -z), in the file's units (metres); a
// rotation R as D R D, whose quaternion of (x, y, z, w) is (x, -y, -z, w), in glTF's
// order x, y, z, w, with each key's sign chosen so that it lies on the same side as the
// key before it (the shorter way between them).
#pragma once

#include <cstddef>
#include <span>

#include "gltf_plan.h"
#include "motion.h"

// Frames per second of every motion.
inline constexpr float motionFramesPerSecond = 30;

// Adds the animations of `motions` to the plan; `boneNodes[i]` is the node of bone i of
// the model's skeleton. A track is matched to the first bone of its name; tracks of
// other names are left out, and so is a motion left without a channel. The keys are
// converted as the buffer views are written: `motions` must outlive the plan.
void planAnimations(gltf::Plan& plan, const Model& model, const MotionSet& motions,
                    std::span<const std::size_t> boneNodes);
