// Skeleton models in the glTF output: the bone nodes and the skin as written, the
// mesh posed through them by our own reader, and what the glTF validator, Blender and
// assimp make of the files; broken skeletons are bad for format 10 alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "assimp_info.h"
#include "call_writer.h"
#include "glb_reader.h"
#include "gltf_plan.h"
#include "gltf_tools.h"
#include "ogf_builder.h"
#include "skeleton.h"
#include "skeleton_mutations.h"
#include "writer_test_support.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

using Vec = std::array<double, 3>;
// 4 x 4, column by column, as glTF stores matrices.
using Matrix = std::array<double, 16>;

// Multiplies a by b with both stored column by column: element (row, column) sits at column * 4 +
// row.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k) r[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return r;
}

// Applies the upper 3 x 4 part of m to a point with w = 1, so the translation in m[12] to m[14] is
// added.
Vec transformed(const Matrix& m, const Vec& p) {
    Vec r;
    for (int row = 0; row < 3; ++row) r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    return r;
}

// The matrix of a translation and a unit quaternion (x, y, z, w).
Matrix fromTrs(const Vec& t, const std::array<double, 4>& q) {
    // Builds the rotation part column by column; the last column holds the translation. The
    // quaternion is not normalized, so a non-unit q also scales. The identity (0, 0, 0, 1) gives
    // the identity matrix.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            t[0],                    t[1],                    t[2],                    1};
}

// A model point in glTF's axes.
Vec toGltf(Vec3 p) { return {p.x, -double{p.y}, -double{p.z}}; }

// Encodes the spec as OGF bytes and loads them. A load failure is recorded as a test failure and
// yields an empty Model, so the caller goes on.
Model loadSpec(const OgfSkeletonModel& spec) {
    LoadResult r = loadModelFromMemory(ogfSkeleton(spec));
    EXPECT_TRUE(r.model) << r.error;
    return r.model ? std::move(*r.model) : Model{};
}

// Writes the model with the glTF writer, then parses the file that was written, whatever the
// result of the call.
Glb writeAndRead(const Model& model, const std::string& path) {
    std::string error;
    EXPECT_TRUE(callWriter(writeGlb, path, model, error)) << error;
    return parseGlb(readBytes(path));
}

// The stream is a temporary, so the file is closed at the end of the statement; write errors are
// not checked.
void saveFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A chain of `count` bones, each one unit above its parent, and one quad whose corners
// hang on bones 0, count / 2, count - 2 and count - 1.
OgfSkeletonModel longChain(std::uint32_t count) {
    // Bone b is named "b<b>" with parent "b<b - 1>". The root has no parent name and a zero
    // offset.
    OgfSkeletonModel m;
    for (std::uint32_t b = 0; b < count; ++b)
        m.bones.push_back({"b" + std::to_string(b), b == 0 ? "" : "b" + std::to_string(b - 1), {}, {0, b == 0 ? 0.0f : 1.0f, 0}});
    OgfSkinnedVisual quad{"chain", "default", 1, {}, {0, 1, 2, 0, 2, 3}};
    // For 300 bones the corners hang on bones 0, 150, 298 and 299, the joint values
    // ManyBonesTakeShortJointsAndValidate expects.
    const std::uint32_t bones[4] = {0, count / 2, count - 2, count - 1};
    // Corner c lies at x = c & 1, y = its bone number, z = c >> 1. Each corner lists one joint in
    // its first slot.
    for (std::uint32_t c = 0; c < 4; ++c)
        quad.vertices.push_back({{{float(c & 1), float(bones[c]), float(c >> 1)}, {0, 0, 1}, {0, 0}}, {bones[c], 0, 0, 0}});
    m.visuals.push_back(std::move(quad));
    return m;
}

// The skinned positions of mesh node `meshNode`'s primitive, with node `posed` turned a
// quarter about its own x axis (none: the bind pose).
std::vector<Vec> skinnedPositions(const Glb& glb, std::size_t meshNode, std::optional<std::size_t> posed) {
    // Poses the mesh with plain linear blend skinning, using nothing but the JSON and binary chunk
    // of the file.
    const auto& json = glb.json;
    const auto& nodes = json.at("nodes");
    // Each node's parent is taken from the children arrays; a node named by no children array is
    // left without a parent.
    std::vector<std::optional<std::size_t>> parent(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n)
        for (std::size_t child : nodes[n].value("children", std::vector<std::size_t>{})) parent[child] = n;
    const double half = std::sqrt(0.5);
    const Matrix quarterAboutX = fromTrs({0, 0, 0}, {half, 0, 0, half});
    // The world matrix is built from the node up to its root, multiplying each local TRS on the
    // left. A missing translation or rotation counts as the identity.
    const auto world = [&](std::size_t node) {
        Matrix m = fromTrs({0, 0, 0}, {0, 0, 0, 1});
        for (std::optional<std::size_t> n = node; n; n = parent[*n]) {
            const auto& record = nodes[*n];
            Matrix local = fromTrs(record.value("translation", Vec{0, 0, 0}),
                                   record.value("rotation", std::array<double, 4>{0, 0, 0, 1}));
            // Multiplying on the right applies the quarter turn in the node's own frame, so it
            // turns about the node's x axis through its origin. With no posed node this comparison
            // is always false.
            if (n == posed) local = product(local, quarterAboutX);
            m = product(local, m);
        }
        return m;
    };
    // Each joint matrix is the joint node's world matrix times its inverse bind matrix, the j-th
    // block of 16 values, column by column.
    const auto& skin = json.at("skins").at(nodes[meshNode].at("skin").get<std::size_t>());
    const auto inverseBinds = accessorValues<double>(glb, skin.at("inverseBindMatrices"));
    std::vector<Matrix> joints;
    for (std::size_t j = 0; j < skin.at("joints").size(); ++j) {
        Matrix inverse;
        std::copy_n(inverseBinds.begin() + static_cast<std::ptrdiff_t>(16 * j), 16, inverse.begin());
        joints.push_back(product(world(skin["joints"][j]), inverse));
    }
    const auto& attributes =
        json.at("meshes").at(nodes[meshNode].at("mesh").get<std::size_t>()).at("primitives")[0].at("attributes");
    const auto positions = accessorValues<double>(glb, attributes.at("POSITION"));
    const auto jointIndices = accessorValues<std::size_t>(glb, attributes.at("JOINTS_0"));
    const auto weights = accessorValues<double>(glb, attributes.at("WEIGHTS_0"));
    std::vector<Vec> out;
    // Each vertex is the weighted sum of its four joint matrices applied to the stored position.
    // Zero weights add nothing, but their joint index must still be a valid entry in joints, since
    // at() checks it.
    for (std::size_t v = 0; v < positions.size() / 3; ++v) {
        const Vec p{positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
        Vec sum{0, 0, 0};
        for (std::size_t k = 0; k < 4; ++k) {
            const Vec q = transformed(joints.at(jointIndices[4 * v + k]), p);
            for (int c = 0; c < 3; ++c) sum[c] += weights[4 * v + k] * q[c];
        }
        out.push_back(sum);
    }
    return out;
}

void expectNear(const Vec& got, const Vec& want, double tolerance, const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " axis " << c;
}

// Every bone must be a node carrying translation and rotation. It hangs under the skeleton root if
// it has no parent, or else under its parent bone's node.
TEST(GltfSkin, BonesBecomeNodesUnderOneRootAndMeshesKeepTheFilesWeights) {
    const Model model = loadSpec(skinnedOgfModel());
    const Glb glb = writeAndRead(model, scratchDir() + "/skinned.glb");
    const auto& json = glb.json;
    const auto& nodes = json.at("nodes");
    ASSERT_EQ(json.at("skins").size(), 1u);
    const auto& skin = json["skins"][0];
    const auto joints = skin.at("joints").get<std::vector<std::size_t>>();
    ASSERT_EQ(joints.size(), model.skeleton.bones.size());
    const std::size_t root = skin.at("skeleton");
    // The skeleton root is the last node of the scene.
    EXPECT_EQ(json["scenes"][0]["nodes"].back(), root);
    for (std::size_t b = 0; b < joints.size(); ++b) {
        const Bone& bone = model.skeleton.bones[b];
        const auto& node = nodes[joints[b]];
        EXPECT_EQ(node.at("name"), bone.name);
        EXPECT_FALSE(node.contains("matrix"));
        EXPECT_TRUE(node.contains("translation") && node.contains("rotation")) << bone.name;
        const std::size_t parent = bone.parent < 0 ? root : joints[static_cast<std::size_t>(bone.parent)];
        const auto children = nodes[parent].at("children").get<std::vector<std::size_t>>();
        EXPECT_NE(std::find(children.begin(), children.end(), joints[b]), children.end()) << bone.name;
    }
    // Node k carries mesh k, skinned by skin 0 and untransformed.
    for (std::size_t k = 0; k < model.meshes.size(); ++k) {
        SCOPED_TRACE("mesh " + std::to_string(k));
        const auto& node = nodes[k];
        EXPECT_EQ(node.at("skin"), 0);
        EXPECT_FALSE(node.contains("translation") || node.contains("rotation"));
        const auto& attributes = json["meshes"][node.at("mesh").get<std::size_t>()]["primitives"][0]["attributes"];
        // This model's joint indices fit in unsigned bytes.
        EXPECT_EQ(json["accessors"][attributes.at("JOINTS_0").get<std::size_t>()]["componentType"], gltf::unsignedByte);
        const auto jointValues = accessorValues<int>(glb, attributes["JOINTS_0"]);
        const auto weights = accessorValues<float>(glb, attributes["WEIGHTS_0"]);
        const std::vector<SkinInfluence>& skinData = model.meshes[k].skin;
        ASSERT_EQ(weights.size(), 4 * skinData.size());
        for (std::size_t v = 0; v < skinData.size(); ++v)
            for (std::size_t s = 0; s < 4; ++s) {
                EXPECT_NEAR(weights[4 * v + s], skinData[v].weights[s], 1e-6) << v;
                // A slot with zero weight is written with joint 0, whatever joint the model gives
                // it.
                EXPECT_EQ(jointValues[4 * v + s], weights[4 * v + s] > 0 ? skinData[v].joints[s] : 0) << v;
            }
    }
}

// 300 bones do not fit in a byte, so joints are written as unsigned shorts. Each corner keeps its
// one bone in the first slot, and the empty slots are 0.
TEST(GltfSkin, ManyBonesTakeShortJointsAndValidate) {
    const Model model = loadSpec(longChain(300));
    const std::string path = scratchDir() + "/chain.glb";
    const Glb glb = writeAndRead(model, path);
    const auto& attributes = glb.json["meshes"][0]["primitives"][0]["attributes"];
    EXPECT_EQ(glb.json["accessors"][attributes.at("JOINTS_0").get<std::size_t>()]["componentType"], gltf::unsignedShort);
    EXPECT_EQ(accessorValues<int>(glb, attributes["JOINTS_0"]),
              (std::vector<int>{0, 0, 0, 0, 150, 0, 0, 0, 298, 0, 0, 0, 299, 0, 0, 0}));
    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const ProcessResult r = validateGltf(path);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// Our own skinning of the written file: in the bind pose every vertex stays where the
// file puts it; with one bone turned a quarter about its x axis, the vertices wholly
// on that bone turn about its head, and those on no bone of its branch stay.
TEST(GltfSkin, PosingABoneTurnsItsVerticesAboutItsHead) {
    struct Case {
        const char* name;
        OgfSkeletonModel spec;
        std::size_t bone;
    };
    // Both models are posed at bone 1.
    const Case cases[] = {{"rigid door", rigidOgfModel(), 1}, {"skinned spine", skinnedOgfModel(), 1}};
    const std::string dir = scratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Model model = loadSpec(c.spec);
        const Glb glb = writeAndRead(model, dir + "/" + c.name + ".glb");
        const std::size_t boneNode = glb.json["skins"][0]["joints"][c.bone];
        const BindPose pose = bindPose(model.skeleton);
        const Mat4& bind = pose.world[c.bone];
        // The bone's head and a point one unit along its x axis, both in the bind pose, give the
        // turning axis in glTF's axes. The formula below treats that axis as unit length, so the
        // bind matrix must not scale.
        const Vec head = toGltf(transformPoint(bind, {0, 0, 0}));
        const Vec tip = toGltf(transformPoint(bind, {1, 0, 0}));
        const Vec axis{tip[0] - head[0], tip[1] - head[1], tip[2] - head[2]};
        // On the branch: the bone and its descendants.
        std::vector<bool> onBranch(model.skeleton.bones.size());
        // A bone is on the branch when walking up its parents from itself reaches c.bone.
        for (std::size_t b = 0; b < onBranch.size(); ++b)
            for (std::int32_t a = static_cast<std::int32_t>(b); a >= 0; a = model.skeleton.bones[a].parent)
                if (static_cast<std::size_t>(a) == c.bone) onBranch[b] = true;
        // Vertices partly on the branch are checked only at rest; the two counters cover the rest.
        std::size_t turned = 0, stayed = 0;
        for (std::size_t k = 0; k < model.meshes.size(); ++k) {
            const Mesh& mesh = model.meshes[k];
            const auto rest = skinnedPositions(glb, k, std::nullopt);
            const auto posed = skinnedPositions(glb, k, boneNode);
            for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
                const Vertex& vertex = mesh.vertices[v];
                const Vec p = toGltf({vertex.x, vertex.y, vertex.z});
                const std::string what = "mesh " + std::to_string(k) + " vertex " + std::to_string(v);
                expectNear(rest[v], p, 1e-5, what + " at rest");
                const SkinInfluence& s = mesh.skin[v];
                double onBone = 0, onBranchWeight = 0;
                for (int slot = 0; slot < 4; ++slot) {
                    // Slots naming the same bone add up, and a sum above 0.999 counts as wholly on
                    // the bone despite float rounding.
                    if (s.joints[slot] == c.bone) onBone += s.weights[slot];
                    if (onBranch[s.joints[slot]]) onBranchWeight += s.weights[slot];
                }
                if (onBone > 0.999) {
                    // Rodrigues for a quarter turn: a x d + a (a . d).
                    const Vec d{p[0] - head[0], p[1] - head[1], p[2] - head[2]};
                    // For a 90-degree turn, Rodrigues' formula reduces to a x d + a (a . d), since
                    // cos is 0 and sin is 1. Here `along` is a . d, and each component adds the
                    // cross product term to it.
                    const double along = axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2];
                    const Vec want{head[0] + axis[1] * d[2] - axis[2] * d[1] + axis[0] * along,
                                   head[1] + axis[2] * d[0] - axis[0] * d[2] + axis[1] * along,
                                   head[2] + axis[0] * d[1] - axis[1] * d[0] + axis[2] * along};
                    expectNear(posed[v], want, 1e-5, what + " turned");
                    ++turned;
                } else if (onBranchWeight == 0) {
                    expectNear(posed[v], p, 1e-5, what + " left alone");
                    ++stayed;
                }
            }
        }
        // Each model must exercise both kinds of vertex, or the test would prove nothing for it.
        EXPECT_GT(turned, 0u);
        EXPECT_GT(stayed, 0u);
    }
}

// The 4-byte-header sample keeps its vertices relative to their bone: the file holds
// them where the bind pose puts them.
TEST(GltfSkin, BoneSpaceVerticesGoWhereTheirBonePlacesThem) {
    // The sample file is optional; without it the test is skipped.
    const fs::path sample = fs::path(LUMENO_SAMPLES_DIR) / "xray/test_fmt_ogf_v3.ogf";
    if (!fs::exists(sample)) GTEST_SKIP() << sample << " is not there";
    const LoadResult loaded = loadModel(sample.string());
    ASSERT_TRUE(loaded.model) << loaded.error;
    const Model& model = *loaded.model;
    const Mesh& mesh = model.meshes.at(0);
    ASSERT_EQ(mesh.skinSpace, SkinSpace::bone);
    const Glb glb = writeAndRead(model, scratchDir() + "/v3.glb");
    const auto& primitive = glb.json["meshes"][0]["primitives"][0];
    // The written positions are the bind-pose world matrix of each vertex's first joint applied to
    // its stored bone-space position. Skinning at rest must then reproduce them.
    const auto positions = accessorValues<double>(glb, primitive["attributes"]["POSITION"]);
    const BindPose pose = bindPose(model.skeleton);
    ASSERT_EQ(positions.size(), 3 * mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vertex& p = mesh.vertices[v];
        const Vec want = toGltf(transformPoint(pose.world[mesh.skin[v].joints[0]], {p.x, p.y, p.z}));
        expectNear({positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]}, want, 1e-6,
                   "vertex " + std::to_string(v));
    }
    const auto rest = skinnedPositions(glb, 0, std::nullopt);
    for (std::size_t v = 0; v < rest.size(); ++v)
        expectNear(rest[v], {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]}, 1e-5, "rest");
}

// The generated models whose files the outside readers judge.
struct Generated {
    const char* name;
    OgfSkeletonModel spec;
};
// The same two generated models feed the validator and Blender tests.
std::vector<Generated> generatedModels() { return {{"skinned", skinnedOgfModel()}, {"rigid", rigidOgfModel()}}; }

TEST(GltfSkin, ValidatorAcceptsTheGeneratedSkeletonModels) {
    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const std::string dir = scratchDir();
    for (const Generated& g : generatedModels()) {
        SCOPED_TRACE(g.name);
        const std::string path = dir + "/" + g.name + ".glb";
        writeAndRead(loadSpec(g.spec), path);
        const ProcessResult r = validateGltf(path);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
}

// Blender (y up in glTF, z up in Blender): glTF (x, y, z) is Blender's (x, -z, y), so
// a model point (x, y, z) is Blender's (x, z, -y).
Vec toBlender(Vec3 p) { return {p.x, p.z, -double{p.y}}; }

// Blender must build exactly one armature per file. Each bone keeps its name and parent name, and
// its head lies where the bind pose puts the bone's origin, in Blender's axes.
TEST(GltfSkin, BlenderMakesOneArmatureWithTheBindPoseAndTheFilesWeights) {
    if (!haveBlender()) GTEST_SKIP() << blenderMissing;
    const std::string dir = scratchDir();
    std::vector<std::string> files;
    std::vector<Model> models;
    for (const Generated& g : generatedModels()) {
        models.push_back(loadSpec(g.spec));
        files.push_back(dir + "/" + g.name + ".glb");
        writeAndRead(models.back(), files.back());
    }
    std::string log;
    const auto imported = blenderImport(files, log);
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f]);
        ASSERT_TRUE(imported.contains(files[f])) << log;
        const auto& result = imported.at(files[f]);
        const Model& model = models[f];
        ASSERT_EQ(result.at("armatures").size(), 1u);
        const auto& bones = result["armatures"][0].at("bones");
        ASSERT_EQ(bones.size(), model.skeleton.bones.size());
        const BindPose pose = bindPose(model.skeleton);
        for (std::size_t b = 0; b < bones.size(); ++b) {
            const Bone& bone = model.skeleton.bones[b];
            EXPECT_EQ(bones[b].at("name"), bone.name);
            EXPECT_EQ(bones[b].at("parent"), bone.parentName);
            expectNear(bones[b].at("head").get<Vec>(), toBlender(transformPoint(pose.world[b], {0, 0, 0})), 1e-5,
                       bone.name);
        }
        const auto& meshes = result.at("meshes");
        ASSERT_EQ(meshes.size(), model.meshes.size());
        for (std::size_t k = 0; k < model.meshes.size(); ++k) {
            const Mesh& mesh = model.meshes[k];
            const auto& weights = meshes[k].at("weights");  // meshes sorted by name: Mesh00000...
            ASSERT_EQ(weights.size(), mesh.vertices.size());
            // Blender may reorder vertices, so each reported vertex is matched to the first model
            // vertex within 1e-5 of it by summed axis distances.
            for (const auto& vertex : weights) {
                const Vec at = vertex.at("at").get<Vec>();
                std::size_t v = 0;
                while (v < mesh.vertices.size()) {
                    const Vec p = toBlender({mesh.vertices[v].x, mesh.vertices[v].y, mesh.vertices[v].z});
                    if (std::abs(p[0] - at[0]) + std::abs(p[1] - at[1]) + std::abs(p[2] - at[2]) < 1e-5) break;
                    ++v;
                }
                ASSERT_LT(v, mesh.vertices.size()) << vertex.dump();
                // Expected groups sum the positive weights per bone name, since two slots may name
                // the same bone. Zero-weight slots make no group.
                std::map<std::string, double> want;
                for (int slot = 0; slot < 4; ++slot)
                    if (mesh.skin[v].weights[slot] > 0)
                        want[model.skeleton.bones[mesh.skin[v].joints[slot]].name] += mesh.skin[v].weights[slot];
                const auto got = vertex.at("groups").get<std::map<std::string, double>>();
                ASSERT_EQ(got.size(), want.size()) << vertex.dump();
                for (const auto& [name, weight] : want) EXPECT_NEAR(got.at(name), weight, 1e-6) << name;
            }
        }
    }
}

// assimp must read the file and report bones. Each bone name must appear in its output as a line
// ending with the name after the character U+2574.
TEST(GltfSkin, AssimpListsTheBones) {
    if (!haveAssimp()) GTEST_SKIP() << "assimp is not installed";
    const Model model = loadSpec(skinnedOgfModel());
    const std::string path = scratchDir() + "/skinned.glb";
    writeAndRead(model, path);
    const AssimpInfo info = assimpInfo(path);
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_GT(info.bones, 0) << info.output;
    for (const Bone& bone : model.skeleton.bones)
        EXPECT_NE(info.output.find("\u2574" + bone.name + "\n"), std::string::npos) << bone.name << info.output;
}

// A broken skeleton: format 10 says the model is bad, with the reason, and keeps the
// old file; formats 0 to 9 give what they give for the intact model, byte for byte.
TEST(GltfSkin, BrokenSkeletonsAreBadForTheGltfOutputAlone) {
    // Each run calls the MORVANE program with a format number, model.ogf as input and "out" as
    // output, inside the given directory.
    const fs::path root = scratchDir();
    const fs::path intactDir = root / "intact";
    fs::create_directories(intactDir);
    saveFile(intactDir / "model.ogf", ogfSkeleton(skinnedOgfModel()));
    const auto run = [](const fs::path& dir, int format) {
        return runProcess(MORVANE_PATH, {std::to_string(format), "model.ogf", "out"}, dir.string());
    };
    // For formats 0 to 9 the intact model's result and output bytes are recorded; no output counts
    // as empty. The output is then removed so the next format does not see it.
    std::vector<std::pair<ProcessResult, std::vector<std::uint8_t>>> intact;
    for (int format = 0; format <= 9; ++format) {
        const ProcessResult r = run(intactDir, format);
        intact.emplace_back(r, fs::exists(intactDir / "out") ? readBytes((intactDir / "out").string())
                                                              : std::vector<std::uint8_t>{});
        fs::remove(intactDir / "out");
    }
    // Each mutation gets its own directory with the broken model and an "out" that already holds
    // "old".
    for (const SkeletonMutation& mutation : skeletonMutations()) {
        SCOPED_TRACE(mutation.name);
        OgfSkeletonModel spec = skinnedOgfModel();
        mutation.apply(spec);
        const fs::path dir = root / mutation.name;
        fs::create_directories(dir);
        saveFile(dir / "model.ogf", ogfSkeleton(spec));
        saveFile(dir / "out", {'o', 'l', 'd'});
        // Format 10 must exit with 1 and report the model as bad on stdout. It must also print an
        // error starting with "MORVANE: " that names the reason, and leave "out" as it was.
        const ProcessResult bad = run(dir, 10);
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_EQ(bad.out, "MORVANE: model model.ogf is bad.\n");
        EXPECT_EQ(bad.err.rfind("MORVANE: ", 0), 0u) << bad.err;
        EXPECT_NE(bad.err.find(mutation.reason), std::string::npos) << bad.err;
        EXPECT_EQ(readText((dir / "out").string()), "old");
        // The writer called on its own refuses the model too.
        const LoadResult loaded = loadModelFromMemory(ogfSkeleton(spec));
        ASSERT_TRUE(loaded.model) << loaded.error;
        std::string error;
        EXPECT_FALSE(callWriter(writeGlb, (dir / "direct.glb").string(), *loaded.model, error));
        EXPECT_NE(error.find(mutation.reason), std::string::npos) << error;

        // The old output is removed so that formats 0 to 9 compare with the intact runs, where no
        // output read as empty.
        fs::remove(dir / "out");
        for (int format = 0; format <= 9; ++format) {
            const ProcessResult r = run(dir, format);
            EXPECT_EQ(r.exitCode, intact[format].first.exitCode) << format;
            EXPECT_EQ(r.out, intact[format].first.out) << format;
            EXPECT_EQ(r.err, intact[format].first.err) << format;
            const auto bytes = fs::exists(dir / "out") ? readBytes((dir / "out").string()) : std::vector<std::uint8_t>{};
            EXPECT_EQ(bytes, intact[format].second) << format;
            fs::remove(dir / "out");
        }
    }
}

}  // namespace
