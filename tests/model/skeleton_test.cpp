// Skeleton models: bones, bind pose and bone links read from OGF files, the bind-pose
// matrices, and the consistency check over broken skeleton data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "model.h"
#include "ogf_builder.h"
#include "skeleton.h"
#include "skeleton_mutations.h"

namespace {

namespace fs = std::filesystem;

Model load(const std::vector<std::uint8_t>& bytes) {
    LoadResult r = loadModelFromMemory(bytes);
    EXPECT_TRUE(r.model) << r.error;
    return r.model ? std::move(*r.model) : Model{};
}

void expectNear(Vec3 v, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

TEST(Skeleton, GeneratedModelReadsBonesAndTheirBindPose) {
    const OgfSkeletonModel spec = skinnedOgfModel();
    const Model m = load(ogfSkeleton(spec));
    EXPECT_EQ(checkSkeleton(m), "");
    ASSERT_EQ(m.skeleton.bones.size(), spec.bones.size());
    const std::int32_t parents[] = {-1, 0, 1, 1};
    for (std::size_t b = 0; b < spec.bones.size(); ++b) {
        SCOPED_TRACE(spec.bones[b].name);
        const Bone& bone = m.skeleton.bones[b];
        const OgfBone& file = spec.bones[b];
        EXPECT_EQ(bone.name, file.name);
        EXPECT_EQ(bone.parentName, file.parent);
        EXPECT_EQ(bone.parent, parents[b]);
        // Kept in the file's axes, as stored.
        expectNear(bone.bindRotation, {file.rotation[0], file.rotation[1], file.rotation[2]}, 0);
        expectNear(bone.bindPosition, {file.position[0], file.position[1], file.position[2]}, 0);
        expectNear(bone.box.center, {file.boxCenter[0], file.boxCenter[1], file.boxCenter[2]}, 0);
        expectNear(bone.box.halfSize, {file.boxHalfSize[0], file.boxHalfSize[1], file.boxHalfSize[2]}, 0);
    }
}

// Each quad of the generated model uses one link count; every vertex gets the bones
// and weights the builder meant, unused slots zero, weights summing to one.
TEST(Skeleton, VerticesOfEveryLinkCountGetTheirBonesAndWeights) {
    const OgfSkeletonModel spec = skinnedOgfModel();
    const Model m = load(ogfSkeleton(spec));
    ASSERT_EQ(m.meshes.size(), 4u);
    for (std::size_t j = 0; j < spec.visuals.size(); ++j) {
        const OgfSkinnedVisual& visual = spec.visuals[j];
        const Mesh& mesh = m.meshes[j];
        SCOPED_TRACE(std::to_string(visual.links) + " links");
        ASSERT_EQ(mesh.skin.size(), mesh.vertices.size());
        EXPECT_EQ(mesh.skinSpace, SkinSpace::model);
        for (std::size_t v = 0; v < visual.vertices.size(); ++v) {
            const SkinInfluence& got = mesh.skin[v];
            const OgfSkinnedVertex& want = visual.vertices[v];
            float sum = 0;
            for (std::uint32_t k = 0; k < 4; ++k) {
                EXPECT_EQ(got.joints[k], k < visual.links ? want.bones[k] : 0u) << "vertex " << v << " slot " << k;
                EXPECT_NEAR(got.weights[k], k < visual.links ? want.weights[k] : 0.0f, 1e-6f)
                    << "vertex " << v << " slot " << k;
                sum += got.weights[k];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-6f);
        }
        // The geometry is read as for static vertices: y negated.
        EXPECT_EQ(mesh.vertices[2].y, -(visual.vertices[2].vertex.position[1]));
    }
}

TEST(Skeleton, ABoneNamedTwiceByOneVertexKeepsOneSlot) {
    OgfSkeletonModel spec = skinnedOgfModel();
    spec.visuals[1].vertices[0].bones = {2, 2, 0, 0};  // two links, both bone 2
    spec.visuals[1].vertices[0].weights = {0.75f, 0.25f, 0, 0};
    const Model m = load(ogfSkeleton(spec));
    const SkinInfluence& s = m.meshes[1].skin[0];
    EXPECT_EQ(s.joints[0], 2);
    EXPECT_FLOAT_EQ(s.weights[0], 1.0f);
    EXPECT_EQ(s.joints[1], 0);
    EXPECT_EQ(s.weights[1], 0.0f);
}

TEST(Skeleton, RigidPartsAreBoundWhollyToTheirBone) {
    const Model m = load(ogfSkeleton(rigidOgfModel()));
    EXPECT_EQ(checkSkeleton(m), "");
    ASSERT_EQ(m.skeleton.bones.size(), 3u);
    ASSERT_EQ(m.meshes.size(), 3u);
    for (std::uint16_t b = 0; b < 3; ++b)
        for (const SkinInfluence& s : m.meshes[b].skin) {
            EXPECT_EQ(s.joints[0], b);
            EXPECT_EQ(s.weights[0], 1.0f);
            EXPECT_EQ(s.weights[1] + s.weights[2] + s.weights[3], 0.0f);
        }
}

TEST(Skeleton, StaticModelsHaveNoSkeletonAndNoSkin) {
    const OgfVisual visual{"tex\\a", "default", {{{0, 0, 0}, {0, 0, 1}, {0, 0}}}, {0, 0, 0}};
    const Model m = load(ogfHierarchy(std::span(&visual, 1), "static"));
    EXPECT_TRUE(m.skeleton.bones.empty());
    EXPECT_EQ(m.skeleton.error, "");
    EXPECT_TRUE(m.meshes[0].skin.empty());
    EXPECT_EQ(checkSkeleton(m), "");
}

// The rigid model's door and wheel bones (see rigidOgfModel).
TEST(BindPose, FollowsTheEulerOrderAndTheModelAxes) {
    const Model m = load(ogfSkeleton(rigidOgfModel()));
    const BindPose pose = bindPose(m.skeleton);
    ASSERT_EQ(pose.world.size(), 3u);
    const Mat4& door = pose.world[1];
    // Bone-space z turns onto the file's +x; bone-space y stays up (down in the model).
    expectNear(transformPoint(door, {0, 0, 0}), {1, 0, 0});
    expectNear(transformPoint(door, {0, 0, 1}), {2, 0, 0});
    expectNear(transformPoint(door, {0, -1, 0}), {1, -1, 0});
    // The wheel turns z first, then x: its x axis ends up along z.
    expectNear(transformPoint(pose.world[2], {0, 0, 0}), {0, 0.5f, 0.5f});  // file y -0.5
    expectNear(transformPoint(pose.world[2], {1, 0, 0}), {0, 0.5f, 1.5f});

    // A child's world matrix is its parent's times its own local one, and the inverse
    // undoes it.
    const Model skinned = load(ogfSkeleton(skinnedOgfModel()));
    const BindPose chain = bindPose(skinned.skeleton);
    const Mat4 head = multiply(chain.world[1], chain.local[2]);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(chain.world[2].m[k], head.m[k], 1e-6f);
    const Vec3 p{0.3f, -0.7f, 1.1f};
    expectNear(transformPoint(inverseRigid(chain.world[3]), transformPoint(chain.world[3], p)), p);
}

// ---- Real files --------------------------------------------------------------------

const fs::path xrayDir = fs::path(LUMENO_SAMPLES_DIR) / "xray";

struct SampleSkeleton {
    const char* file;
    std::vector<std::pair<const char*, const char*>> bones;  // name, parent name
};

const SampleSkeleton sampleSkeletons[] = {
    {"test_fmt_ogf_gl.ogf", {{"bone_1", ""}, {"bone_2", "bone_1"}, {"bone_3", "bone_2"}}},
    {"test_fmt_ogf_pm_1_link.ogf", {{"bone_1", ""}, {"bone_2", "bone_1"}, {"bone_3", "bone_2"}}},
    {"test_fmt_ogf_pm_act.ogf", {{"bone_1", ""}, {"bone_2", "bone_1"}, {"bone_3", "bone_2"}}},
    {"test_fmt_ogf_st.ogf", {{"bone_1", ""}, {"bone_2", "bone_1"}, {"bone_3", "bone_2"}}},
    {"test_fmt_ogf_v3.ogf", {{"bone01", ""}}},
};

TEST(SkeletonSamples, ReadTheirBonesWithoutComplaint) {
    if (!fs::is_directory(xrayDir)) GTEST_SKIP() << "no samples in " << xrayDir;
    for (const SampleSkeleton& sample : sampleSkeletons) {
        SCOPED_TRACE(sample.file);
        const LoadResult r = loadModel((xrayDir / sample.file).string());
        ASSERT_TRUE(r.model) << r.error;
        EXPECT_EQ(checkSkeleton(*r.model), "");
        const std::vector<Bone>& bones = r.model->skeleton.bones;
        ASSERT_EQ(bones.size(), sample.bones.size());
        for (std::size_t b = 0; b < bones.size(); ++b) {
            EXPECT_EQ(bones[b].name, sample.bones[b].first);
            EXPECT_EQ(bones[b].parentName, sample.bones[b].second);
            EXPECT_EQ(bones[b].parent, static_cast<std::int32_t>(b) - 1);
        }
        for (const Mesh& mesh : r.model->meshes) EXPECT_EQ(mesh.skin.size(), mesh.vertices.size());
    }
}

// The check of the bind-pose convention against real data. Model-space vertices weighted
// wholly to one bone, taken into that bone's space, lie inside the bone's box (stored
// in bone space, file axes). The 4-byte-header sample keeps its one-link vertices in
// bone space; its bind pose puts them inside the mesh's model-space box.
TEST(SkeletonSamples, BindPosePutsVerticesInsideTheirBones) {
    if (!fs::is_directory(xrayDir)) GTEST_SKIP() << "no samples in " << xrayDir;
    const float slack = 1e-3f;
    for (const SampleSkeleton& sample : sampleSkeletons) {
        SCOPED_TRACE(sample.file);
        const LoadResult r = loadModel((xrayDir / sample.file).string());
        ASSERT_TRUE(r.model) << r.error;
        const BindPose pose = bindPose(r.model->skeleton);
        std::size_t checked = 0;
        for (const Mesh& mesh : r.model->meshes)
            for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
                const SkinInfluence& s = mesh.skin[v];
                if (s.weights[0] < 0.999f) continue;
                const Vertex& vertex = mesh.vertices[v];
                const Vec3 p{vertex.x, vertex.y, vertex.z};
                if (mesh.skinSpace == SkinSpace::bone) {
                    const Vec3 q = transformPoint(pose.world[s.joints[0]], p);
                    const float value[3] = {q.x, q.y, q.z};
                    const float lo[3] = {mesh.boxMin.x, mesh.boxMin.y, mesh.boxMin.z};
                    const float hi[3] = {mesh.boxMax.x, mesh.boxMax.y, mesh.boxMax.z};
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_GE(value[a], std::min(lo[a], hi[a]) - slack) << "vertex " << v << " axis " << a;
                        EXPECT_LE(value[a], std::max(lo[a], hi[a]) + slack) << "vertex " << v << " axis " << a;
                    }
                } else {
                    const Bone& bone = r.model->skeleton.bones[s.joints[0]];
                    Vec3 q = transformPoint(inverseRigid(pose.world[s.joints[0]]), p);
                    q.y = -q.y;  // back to the file's axes, where the box is
                    const float d[3] = {q.x - bone.box.center.x, q.y - bone.box.center.y, q.z - bone.box.center.z};
                    const float half[3] = {bone.box.halfSize.x, bone.box.halfSize.y, bone.box.halfSize.z};
                    for (int row = 0; row < 3; ++row) {
                        const float* axis = bone.box.rotation + 3 * row;
                        const float along = axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2];
                        EXPECT_LE(std::fabs(along), half[row] + slack) << "vertex " << v << " row " << row;
                    }
                }
                ++checked;
            }
        EXPECT_GT(checked, 0u);
    }
}

// ---- Broken skeleton data ----------------------------------------------------------

// A vertex kept in its bone's space that the bind pose moves past the largest float.
TEST(BrokenSkeleton, BoneSpaceVerticesMustStayFiniteWhenPlaced) {
    Model m;
    Bone far;
    far.name = "far";
    far.bindPosition = {3e38f, 0, 0};
    m.skeleton.bones.push_back(far);
    Mesh mesh;
    mesh.vertices = {{0, 0, 0, 0, 0}, {3e38f, 0, 0, 0, 0}};
    mesh.normals.resize(2);
    mesh.skin.resize(2);
    mesh.skin[0].weights[0] = mesh.skin[1].weights[0] = 1;
    mesh.skinSpace = SkinSpace::bone;
    m.meshes.push_back(mesh);
    EXPECT_EQ(checkSkeleton(m), "mesh 0, vertex 1 has no finite position once its bone places it");
    m.meshes[0].skinSpace = SkinSpace::model;  // the same values, already in the model's space
    EXPECT_EQ(checkSkeleton(m), "");
}

void expectSameGeometry(const Model& a, const Model& b) {
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    EXPECT_EQ(a.materials.size(), b.materials.size());
    for (std::size_t k = 0; k < a.meshes.size(); ++k) {
        const Mesh& x = a.meshes[k];
        const Mesh& y = b.meshes[k];
        ASSERT_EQ(x.vertices.size(), y.vertices.size());
        EXPECT_EQ(std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(Vertex)), 0);
        EXPECT_EQ(std::memcmp(x.normals.data(), y.normals.data(), x.normals.size() * sizeof(Normal)), 0);
        EXPECT_EQ(x.indices, y.indices);
        EXPECT_EQ(x.materialIndex, y.materialIndex);
    }
}

TEST(BrokenSkeleton, GivesAReasonAndLeavesTheGeometryAlone) {
    const Model intact = load(ogfSkeleton(skinnedOgfModel()));
    ASSERT_EQ(checkSkeleton(intact), "");
    for (const SkeletonMutation& mutation : skeletonMutations()) {
        SCOPED_TRACE(mutation.name);
        OgfSkeletonModel spec = skinnedOgfModel();
        mutation.apply(spec);
        const LoadResult r = loadModelFromMemory(ogfSkeleton(spec));
        ASSERT_TRUE(r.model) << r.error;
        const std::string reason = checkSkeleton(*r.model);
        EXPECT_NE(reason.find(mutation.reason), std::string::npos) << reason;
        expectSameGeometry(*r.model, intact);
        bindPose(r.model->skeleton);  // finishes on a cycle
    }
}

}  // namespace
