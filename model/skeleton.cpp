/*
 * Builds bind-pose matrices for a skeleton and validates a model's skeleton and skin data.
 * boneLocalMatrix turns a bone's rotation angles and position into a matrix flipped into the
 * model's y-negated axes. bindPose chains these local matrices through the parent links into world
 * matrices. checkSkeleton first checks parent indices and cycles, then calls bindPose to test that
 * world matrices and bone-placed vertices are finite. It returns the first problem as text, or an
 * empty string when all checks pass.
 */
#include "skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Column-major storage: element (row 1, column 3) sits at m[13], so the translation is m[12..14].
float& at(Mat4& a, int row, int column) { return a.m[column * 4 + row]; }
float at(const Mat4& a, int row, int column) { return a.m[column * 4 + row]; }

// Axis 0, 1, 2 is x, y, z. Only the 2x2 block of the other two axes is set. Example: axis 2 at
// pi/2 gives c=0, s=1, so (0,1)=-1 and (1,0)=1, turning x onto y.
Mat4 rotation(int axis, float angle) {
    Mat4 r;
    const float c = std::cos(angle), s = std::sin(angle);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // x: (y, z), y: (z, x), z: (x, y)
    at(r, i, i) = c;
    at(r, i, j) = -s;
    at(r, j, i) = s;
    at(r, j, j) = c;
    return r;
}

}  // namespace

// r = a*b; with column vectors, b is applied first.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(a, row, k) * at(b, k, column);
            at(r, row, column) = sum;
        }
    return r;
}

// Holds only when the upper 3x3 is orthonormal: it is transposed, and the translation becomes -R^T
// t.
Mat4 inverseRigid(const Mat4& a) {
    Mat4 r;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) at(r, row, column) = at(a, column, row);
    for (int row = 0; row < 3; ++row)
        at(r, row, 3) = -(at(r, row, 0) * at(a, 0, 3) + at(r, row, 1) * at(a, 1, 3) + at(r, row, 2) * at(a, 2, 3));
    return r;
}

// Treats p as having w = 1, so the translation is added; row 3 is ignored.
Vec3 transformPoint(const Mat4& a, Vec3 p) {
    const float v[3] = {p.x, p.y, p.z};
    float out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = at(a, row, 0) * v[0] + at(a, row, 1) * v[1] + at(a, row, 2) * v[2] + at(a, row, 3);
    return Vec3{out[0], out[1], out[2]};
}

Mat4 boneLocalMatrix(const Bone& bone) {
    const Vec3 r = bone.bindRotation;
    // Ry * Rx * Rz: a column vector is turned about z first, then x, then y.
    Mat4 m = multiply(rotation(1, r.y), multiply(rotation(0, r.x), rotation(2, r.z)));
    at(m, 0, 3) = bone.bindPosition.x;
    at(m, 1, 3) = bone.bindPosition.y;
    at(m, 2, 3) = bone.bindPosition.z;
    // Into the model's axes: diag(1, -1, 1) * m * diag(1, -1, 1).
    for (int k = 0; k < 4; ++k)
        if (k != 1) {
            // Entry (1,1) is skipped because its two sign flips would cancel. Example: position
            // (1,2,3) ends as translation (1,-2,3).
            at(m, 1, k) = -at(m, 1, k);
            at(m, k, 1) = -at(m, k, 1);
        }
    return m;
}

BindPose bindPose(const Skeleton& skeleton) {
    const std::size_t count = skeleton.bones.size();
    BindPose pose;
    pose.local.reserve(count);
    for (const Bone& bone : skeleton.bones) pose.local.push_back(boneLocalMatrix(bone));
    // Roots, bones with out-of-range parents, and bones closing a cycle keep their local matrix as
    // their world matrix.
    pose.world = pose.local;
    // A bone takes its parent's world matrix once that is finished. A walk up the
    // parents stops at a finished bone, a root, or a bone already on the walk (a
    // cycle); it is then finished from its top down.
    enum : std::uint8_t { open, onWalk, done };
    std::vector<std::uint8_t> state(count, open);
    std::vector<std::size_t> walk;
    // A negative or too-large parent index counts as no parent.
    const auto parentOf = [&](std::size_t b) -> std::optional<std::size_t> {
        const std::int32_t parent = skeleton.bones[b].parent;
        if (parent < 0 || static_cast<std::size_t>(parent) >= count) return std::nullopt;
        return static_cast<std::size_t>(parent);
    };
    for (std::size_t first = 0; first < count; ++first) {
        std::optional<std::size_t> b = first;
        // Stops at a root, at a bone already done, or at a bone already on this walk, which means
        // a cycle.
        while (b && state[*b] == open) {
            state[*b] = onWalk;
            walk.push_back(*b);
            b = parentOf(*b);
        }
        // Runs top-most first, so each parent is done before its child. Example: bone 0's parent
        // is 1 and 1's parent is 0. The walk is [0,1]; bone 1's parent is still onWalk, so 1 keeps
        // its local matrix; bone 0 then gets world[1]*local[0].
        for (std::size_t k = walk.size(); k-- > 0;) {
            const std::size_t bone = walk[k];
            const auto parent = parentOf(bone);
            if (parent && state[*parent] == done) pose.world[bone] = multiply(pose.world[*parent], pose.local[bone]);
            state[bone] = done;
        }
        walk.clear();
    }
    return pose;
}

std::string checkSkeleton(const Model& model) {
    const Skeleton& skeleton = model.skeleton;
    // An error recorded earlier on the skeleton wins over every check below.
    if (!skeleton.error.empty()) return skeleton.error;
    const std::size_t count = skeleton.bones.size();
    for (std::size_t b = 0; b < count; ++b) {
        const Bone& bone = skeleton.bones[b];
        // Negative means a root, so only too-large indices fail here. After this loop, every
        // non-negative parent is a valid index, which the walk below relies on.
        if (bone.parent >= 0 && static_cast<std::size_t>(bone.parent) >= count)
            return "bone '" + bone.name + "' has parent index " + std::to_string(bone.parent) + ", but there are " +
                   std::to_string(count) + " bones";
        if (!bone.parentName.empty() && bone.parent < 0)
            return "bone '" + bone.name + "' names the parent '" + bone.parentName + "', which is no bone";
    }
    // Parent links are a forest: walking up from any bone reaches a root in fewer steps
    // than there are bones. Marks make the whole test linear.
    std::vector<std::uint8_t> state(count, 0);  // 0 open, 1 on the current walk, 2 reaches a root
    std::vector<std::size_t> walk;
    for (std::size_t first = 0; first < count; ++first) {
        std::size_t b = first;
        for (;;) {
            if (state[b] == 2) break;
            // Reaching a bone already on this walk means the walk has looped.
            if (state[b] == 1)
                return "bone '" + skeleton.bones[b].name + "' is its own ancestor (its parents form a cycle)";
            state[b] = 1;
            walk.push_back(b);
            if (skeleton.bones[b].parent < 0) break;
            b = static_cast<std::size_t>(skeleton.bones[b].parent);
        }
        // Marking the whole walk lets later walks stop at any of its bones, so each bone is walked
        // only once.
        for (std::size_t k : walk) state[k] = 2;
        walk.clear();
    }
    // Matrices and bone-space vertices that leave the range of a float would give
    // writers infinities and NaNs to store.
    const BindPose pose = bindPose(skeleton);
    for (std::size_t b = 0; b < count; ++b)
        if (!std::ranges::all_of(pose.world[b].m, [](float f) { return std::isfinite(f); }))
            return "bone '" + skeleton.bones[b].name + "' has a bind pose that is not a finite number";
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const Mesh& mesh = model.meshes[m];
        if (mesh.skin.empty()) continue;
        // Skin, when present, needs one entry per vertex.
        if (mesh.skin.size() != mesh.vertices.size())
            return "mesh " + std::to_string(m) + " has skin data for " + std::to_string(mesh.skin.size()) +
                   " vertices, but " + std::to_string(mesh.vertices.size()) + " vertices";
        for (std::size_t v = 0; v < mesh.skin.size(); ++v)
            for (int slot = 0; slot < 4; ++slot) {
                // Each of the four slots must name an existing bone, whatever its weight.
                const std::size_t joint = mesh.skin[v].joints[slot];
                if (joint >= count)
                    return "mesh " + std::to_string(m) + ", vertex " + std::to_string(v) + " names bone " +
                           std::to_string(joint) + ", but there are " + std::to_string(count) + " bones";
                if (!std::isfinite(mesh.skin[v].weights[slot]))
                    return "mesh " + std::to_string(m) + ", vertex " + std::to_string(v) +
                           " has a weight that is not a finite number";
            }
        if (mesh.skinSpace == SkinSpace::bone)
            for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
                const Vertex& vertex = mesh.vertices[v];
                // Only joints[0] places a bone-space vertex; large coordinates can overflow to
                // infinity here.
                const Vec3 p = transformPoint(pose.world[mesh.skin[v].joints[0]], {vertex.x, vertex.y, vertex.z});
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return "mesh " + std::to_string(m) + ", vertex " + std::to_string(v) +
                           " has no finite position once its bone places it";
            }
    }
    // Empty means every check passed.
    return {};
}
