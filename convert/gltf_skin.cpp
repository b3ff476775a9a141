// The rig of a skeleton model in a glTF plan; see gltf_skin.h for the axes.
#include "gltf_skin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "axis_maps.h"
#include "output_file.h"

namespace {

// Joint indices fit a byte up to this many bones.
constexpr std::size_t maxBonesForByteJoints = 256;

// D * m * D for D = diag(1, -1, -1, 1): the motion m in glTF's axes. Only signs change.
Mat4 toGltfAxes(const Mat4& m) {
    // Entry (row, column) of D * m * D is m's entry times the row's sign and the column's sign,
    // read from column-major storage. For example, the translation's y (row 1, column 3) flips to
    // -y, while rotation entry (1, 2) keeps its sign, since (-1)(-1) = 1.
    constexpr float sign[4] = {1, -1, -1, 1};
    Mat4 r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) r.m[column * 4 + row] = sign[row] * sign[column] * m.m[column * 4 + row];
    return r;
}

// The unit quaternion (x, y, z, w) of the rotation part of m.
std::array<float, 4> rotationOf(const Mat4& m) {
    // Reads row and column from the column-major array, widened to double for the square roots and
    // divisions below.
    const auto at = [&](int row, int column) { return double{m.m[column * 4 + row]}; };
    const double trace = at(0, 0) + at(1, 1) + at(2, 2);
    double q[4];  // x, y, z, w
    // Each branch divides by s taken from the largest of w, x, y and z, which keeps s away from
    // zero. For the identity, the trace is 3, s = 2 * sqrt(4) = 4, so w = 1 and x = y = z = 0.
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        q[3] = s / 4;
        q[0] = (at(2, 1) - at(1, 2)) / s;
        q[1] = (at(0, 2) - at(2, 0)) / s;
        q[2] = (at(1, 0) - at(0, 1)) / s;
    } else if (at(0, 0) > at(1, 1) && at(0, 0) > at(2, 2)) {
        const double s = 2 * std::sqrt(1 + at(0, 0) - at(1, 1) - at(2, 2));
        q[3] = (at(2, 1) - at(1, 2)) / s;
        q[0] = s / 4;
        q[1] = (at(0, 1) + at(1, 0)) / s;
        q[2] = (at(0, 2) + at(2, 0)) / s;
    } else if (at(1, 1) > at(2, 2)) {
        const double s = 2 * std::sqrt(1 + at(1, 1) - at(0, 0) - at(2, 2));
        q[3] = (at(0, 2) - at(2, 0)) / s;
        q[0] = (at(0, 1) + at(1, 0)) / s;
        q[1] = s / 4;
        q[2] = (at(1, 2) + at(2, 1)) / s;
    } else {
        const double s = 2 * std::sqrt(1 + at(2, 2) - at(0, 0) - at(1, 1));
        q[3] = (at(1, 0) - at(0, 1)) / s;
        q[0] = (at(0, 2) + at(2, 0)) / s;
        q[1] = (at(1, 2) + at(2, 1)) / s;
        q[2] = s / 4;
    }
    // Dividing by the length gives a unit quaternion even when m's rotation part is not exactly
    // orthonormal. Because q and -q are the same rotation, forcing w >= 0 makes the result unique,
    // apart from w = 0.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const double sign = q[3] < 0 ? -1 : 1;  // the same rotation with w >= 0
    std::array<float, 4> out;
    for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(sign * q[k] / length);
    return out;
}

// The direction n turned by the rotation part of m.
Vec3 rotate(const Mat4& m, Vec3 n) {
    // Only the upper 3x3 part is used and the translation in c[12..14] is skipped, so this moves
    // directions and not points.
    const float* c = m.m;  // columns: c[0..2] the image of x, c[4..6] of y, c[8..10] of z
    return {c[0] * n.x + c[4] * n.y + c[8] * n.z, c[1] * n.x + c[5] * n.y + c[9] * n.z,
            c[2] * n.x + c[6] * n.y + c[10] * n.z};
}

// One vertex's influences as written: weights non-negative and summing to 1, joint 0
// in every slot of weight 0.
struct WrittenInfluence {
    // Joints are 16-bit so that the unsigned-short layout used above 256 bones can be copied
    // straight from here.
    std::uint16_t joints[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

WrittenInfluence written(const SkinInfluence& s) {
    WrittenInfluence out;
    // Most vertices already hold non-negative weights whose sum is exactly 1.
    const float* f = s.weights;
    // The sum is taken in double and compared exactly. Weights (0.5, 0.5, 0, 0) pass unchanged,
    // and their slots 2 and 3 get joint 0.
    if (f[0] >= 0 && f[1] >= 0 && f[2] >= 0 && f[3] >= 0 && double{f[0]} + f[1] + f[2] + f[3] == 1.0) {
        for (int k = 0; k < 4; ++k) {
            out.weights[k] = f[k];
            out.joints[k] = f[k] > 0 ? s.joints[k] : 0;
        }
        return out;
    }
    double w[4], sum = 0;
    // Negative weights become 0, then all are rescaled. For example, (-0.2, 0.6, 0.2, 0) gives a
    // sum of 0.8 and a scale of 1.25, so the weights become (0, 0.75, 0.25, 0). The slot that held
    // -0.2 keeps its default joint 0.
    for (int k = 0; k < 4; ++k) sum += w[k] = std::max(0.0, double{s.weights[k]});
    // With nothing positive left, slot 0 takes all the weight and keeps s.joints[0].
    if (sum <= 0) {
        w[0] = sum = 1;
        w[1] = w[2] = w[3] = 0;
    }
    const double scale = 1 / sum;
    for (int k = 0; k < 4; ++k) {
        out.weights[k] = static_cast<float>(w[k] * scale);
        if (out.weights[k] > 0) out.joints[k] = s.joints[k];
    }
    return out;
}

}  // namespace

SkinNodes planSkin(gltf::Plan& plan, const Model& model) {
    SkinNodes nodes;
    const std::vector<Bone>& bones = model.skeleton.bones;
    // With no bones, the result has no nodes and no skin, and the plan is left untouched.
    if (bones.empty()) return nodes;
    const BindPose pose = bindPose(model.skeleton);

    for (std::size_t b = 0; b < bones.size(); ++b) {
        const Mat4 local = toGltfAxes(pose.local[b]);
        gltf::Node node;
        node.name = bones[b].name;
        node.translation = std::array<float, 3>{local.m[12], local.m[13], local.m[14]};
        node.rotation = rotationOf(local);
        // All bone nodes are added before any parent link is made, so a parent index resolves
        // whatever order the bones come in.
        nodes.boneNodes.push_back(gltf::addNode(plan, std::move(node)));
    }
    gltf::Node root;
    root.name = "skeleton";
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const std::int32_t parent = bones[b].parent;
        // The root is not yet in the plan, so bones without a parent go into its local children
        // list. Nothing is added to plan.nodes in this loop, so the reference stays valid.
        auto& children = parent < 0 ? root.children : plan.nodes[nodes.boneNodes[static_cast<std::size_t>(parent)]].children;
        children.push_back(nodes.boneNodes[b]);
    }
    const std::size_t rootNode = gltf::addNode(plan, std::move(root));
    plan.scene.nodes.push_back(rootNode);

    std::vector<float> inverseBinds;
    inverseBinds.reserve(16 * bones.size());
    // The accessor below declares bones.size() matrices, one per pose.world entry, in bone order.
    for (const Mat4& world : pose.world) {
        const Mat4 inverse = inverseRigid(toGltfAxes(world));
        inverseBinds.insert(inverseBinds.end(), std::begin(inverse.m), std::end(inverse.m));
    }
    const std::uint64_t bytes = 4 * inverseBinds.size();
    // The lambda owns the moved matrices, so they live until the plan writes them. For example, 3
    // bones give 48 floats, or 192 bytes.
    const std::size_t view = gltf::addBufferView(plan, bytes, 0, [values = std::move(inverseBinds)](OutputFile& out) {
        out.bytes(values.data(), 4 * values.size());
    });
    gltf::Skin skin;
    skin.inverseBindMatrices =
        gltf::addAccessor(plan, gltf::accessor(view, gltf::floatComponent, bones.size(), "MAT4"));
    skin.skeleton = rootNode;
    // Joint i is node boneNodes[i], which lets the bone indices in JOINTS_0 address the skin
    // directly.
    skin.joints = nodes.boneNodes;
    nodes.skin = gltf::addSkin(plan, std::move(skin));
    return nodes;
}

void addSkinAttributes(gltf::Plan& plan, const Model& model, const Mesh& mesh, gltf::Primitive& primitive) {
    const std::uint64_t count = mesh.skin.size();
    // Bone indices 0 to 255 fit a byte, so exactly 256 bones still uses bytes and 257 switches to
    // shorts.
    const bool wide = model.skeleton.bones.size() > maxBonesForByteJoints;
    // One pass makes both attributes, interleaved: each vertex's joints, then its weights.
    const std::uint32_t jointBytes = wide ? 8 : 4, stride = jointBytes + 16;
    const std::size_t view =
        gltf::addBufferView(plan, stride * count, gltf::arrayBuffer, [&mesh, wide](OutputFile& out) {
            std::uint8_t record[24];
            for (const SkinInfluence& s : mesh.skin) {
                const WrittenInfluence w = written(s);
                if (wide) {
                    std::memcpy(record, w.joints, 8);
                } else {
                    // The cast keeps the low byte, and with at most 256 bones a joint index fits.
                    for (int k = 0; k < 4; ++k) record[k] = static_cast<std::uint8_t>(w.joints[k]);
                }
                std::memcpy(record + (wide ? 8 : 4), w.weights, 16);
                out.bytes(record, wide ? 24 : 20);
            }
        });
    // The stride lets both accessors read the same interleaved records.
    plan.bufferViews[view].byteStride = stride;
    gltf::Accessor weights = gltf::accessor(view, gltf::floatComponent, count, "VEC4");
    // Weights start after each record's joints, while the joints accessor starts at offset 0.
    weights.byteOffset = jointBytes;
    primitive.attributes.emplace_back(
        "JOINTS_0",
        gltf::addAccessor(plan, gltf::accessor(view, wide ? gltf::unsignedShort : gltf::unsignedByte, count, "VEC4")));
    primitive.attributes.emplace_back("WEIGHTS_0", gltf::addAccessor(plan, std::move(weights)));
}

std::shared_ptr<const PlacedVertices> placeBoneSpaceVertices(const Mesh& mesh, const BindPose& pose) {
    // Null unless the vertices are in bone space and each vertex has exactly one influence.
    if (mesh.skinSpace != SkinSpace::bone || mesh.skin.size() != mesh.vertices.size()) return nullptr;
    auto placed = std::make_shared<PlacedVertices>();
    placed->positions.reserve(mesh.vertices.size());
    placed->normals.reserve(mesh.normals.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        // Each vertex is placed wholly by its first joint's world matrix, and the other slots and
        // weights play no part.
        const Mat4& world = pose.world[mesh.skin[v].joints[0]];
        const Vertex& p = mesh.vertices[v];
        placed->positions.push_back(transformPoint(world, {p.x, p.y, p.z}));
        placed->normals.push_back(rotate(world, mesh.normals[v]));
    }
    return placed;
}
