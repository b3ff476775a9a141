// The rig of a skeleton model in a glTF plan: a node per bone under one root node, the
// skin with its inverse bind matrices, and each skinned mesh's JOINTS_0 and WEIGHTS_0.
//
// Axes: the geometry goes from the model's axes to glTF's through D = diag(1, -1, -1)
// (axis_maps.h, axes::glb), so a bone matrix B of the model's space (skeleton.h,
// bindPose) becomes D * B * D: the same rigid motion seen in glTF's axes. A bone node
// carries its local matrix of the bind pose as translation and rotation (never as a
// matrix, so that animations may target it), and its inverse bind matrix is the
// inverse of its world matrix in glTF's axes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "gltf_plan.h"
#include "skeleton.h"

struct SkinNodes {
    std::vector<std::size_t> boneNodes;  // the node of bone i of Model::skeleton
    std::optional<std::size_t> skin;     // joint i is bone i; none for a model without bones
};

// Adds a node per bone (its parent bone's node as glTF parent, root bones under one
// root node that joins the scene) and the skin. Nothing for a model without bones. The
// model must pass checkSkeleton. The mesh nodes are the caller's: a node whose mesh
// has a primitive with the attributes of skinAttributes takes the skin.
SkinNodes planSkin(gltf::Plan& plan, const Model& model);

// JOINTS_0 and WEIGHTS_0 of a mesh with skin data, appended to `primitive`. Each
// vertex's weights are made non-negative and scaled to sum to 1; a vertex whose
// weights are all zero goes wholly to its first bone. A slot of weight zero names
// joint 0. Joints are unsigned bytes up to 256 bones, otherwise unsigned shorts.
// `mesh` must outlive the plan.
void addSkinAttributes(gltf::Plan& plan, const Model& model, const Mesh& mesh, gltf::Primitive& primitive);

// The positions and normals, in the model's space, of a mesh whose vertices are kept
// relative to their bone (SkinSpace::bone): each moved by its bone's bind pose.
struct PlacedVertices {
    std::vector<Vec3> positions;
    std::vector<Normal> normals;
};
// Null for a mesh kept in the model's space.
std::shared_ptr<const PlacedVertices> placeBoneSpaceVertices(const Mesh& mesh, const BindPose& pose);
