// The bind pose of a skeleton model as matrices, and the consistency check that a
// writer of rigs runs before it trusts Model::skeleton and Mesh::skin.
#pragma once

#include <string>
#include <vector>

#include "model.h"

// A 4 x 4 matrix for column vectors, stored column by column (m[12..14] is the
// translation), the order glTF uses.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat4 multiply(const Mat4& a, const Mat4& b);
// The inverse of a rotation followed by a translation (no scale, no shear).
Mat4 inverseRigid(const Mat4& a);
Vec3 transformPoint(const Mat4& a, Vec3 p);

// The matrices of one bone, in the model's axes (y negated like every position).
//
// Convention: with column vectors and right-handed rotation matrices Rx, Ry, Rz, the
// file's bone sits at
//     local = T(bindPosition) * Ry(rotation.y) * Rx(rotation.x) * Rz(rotation.z)
// relative to its parent (z turned first, then x, then y), and world = parent's world
// * local. Changing to the model's axes conjugates each matrix by diag(1, -1, 1).
// This was checked against real files: the skinned vertices of the version 4 samples,
// taken into each bone's space by the inverse world matrix, lie inside that bone's
// oriented box (which the file gives in bone space), and only this order turns the
// bone-space vertices of the 4-byte-header sample (angles pi/2, -pi, -pi/2) onto the
// model-space box of its mesh. The order is also what the public Blender importer of
// these files documents (an Euler of the negated angles in 'YXZ' order after its y/z
// axis swap).
Mat4 boneLocalMatrix(const Bone& bone);

struct BindPose {
    std::vector<Mat4> local;  // per bone, relative to its parent
    std::vector<Mat4> world;  // per bone, in the model's space
};
// A bone without a parent, or caught in a cycle (which checkSkeleton reports), gets its
// local matrix as its world matrix.
BindPose bindPose(const Skeleton& skeleton);

// Empty when the skeleton and the skin data of `model` agree, otherwise why not: the
// reader's own complaint, a parent name that names no bone, a cycle of parents, skin
// data that does not match its mesh, a vertex naming a bone that does not exist, a
// weight that is not finite, a bind pose that is not finite, or a vertex kept in its
// bone's space (SkinSpace::bone) that the bind pose moves beyond the range of a float.
// A model without bones and without skin data passes.
std::string checkSkeleton(const Model& model);
