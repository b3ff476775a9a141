// Motions into the glTF binary: which sources a model's motions come from and what is
// left out with a note (gatherMotions), and the animations made of them on bone nodes
// (planAnimations): times, key values in glTF's axes, constant tracks, extras.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>

#include "gather_motions.h"
#include "glb_reader.h"
#include "gltf_animation.h"
#include "gltf_tools.h"
#include "motion_builder.h"
#include "ogf_builder.h"
#include "run_process.h"
#include "samples_dir.h"
#include "skeleton.h"
#include "writer_test_support.h"

namespace {

namespace fs = std::filesystem;

void saveFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::shared_ptr<const FileBytes> sharedBytes(const std::vector<std::uint8_t>& bytes) {
    return std::make_shared<const FileBytes>(bytes.begin(), bytes.end());
}

// `set` with every use of bone `from` renamed `to`.
omf::Set renamed(omf::Set set, const std::string& from, const std::string& to) {
    for (BonePart& part : set.parts)
        for (std::string& bone : part.bones)
            if (bone == from) bone = to;
    for (omf::Motion& motion : set.motions)
        for (omf::Track& track : motion.tracks)
            if (track.boneName == from) track.boneName = to;
    return set;
}

// The skinned fixture (bones root, spine, head, arm) with `inside` as its own motions
// and the references `names`.
std::vector<std::uint8_t> animatedModel(const omf::Set& inside, std::span<const std::string> names, bool newer) {
    ChunkWriter out;
    out.append(ogfSkeleton(skinnedOgfModel()));
    if (!inside.motions.empty()) omf::writeMotionChunks(out, inside);
    omf::writeMotionReferences(out, names, newer);
    return out.take();
}

std::vector<std::string> namesOf(const MotionSet& set) {
    std::vector<std::string> names;
    for (const Motion& motion : set.motions) names.push_back(motion.name);
    return names;
}

// A model in a game tree whose references lead to every kind of file: two good ones
// (one named twice, in another letter case), one missing, one keying a bone the model
// lacks, one broken, and one whose first motion repeats a name that came before.
TEST(GatherMotions, TakesMatchingSourcesOnceAndNotesEachOneLeftOut) {
    const fs::path meshes = fs::path(scratchDir()) / "gamedata" / "meshes";
    const std::vector<std::string> bones = {"root", "spine", "head", "arm"};
    const std::vector<std::string> references = {"actors\\walk", "Actors\\WALK", "actors\\missing",
                                                 "actors\\leg",  "actors\\broken", "actors\\run"};
    saveFile(meshes / "actors/walk.omf", omf::motionFile(omf::generatedMotions(std::span(bones).last(2), 2, 4)));
    saveFile(meshes / "actors/run.omf", omf::motionFile(renamed(omf::sampleMotions(), "leg", "arm")));
    saveFile(meshes / "actors/leg.omf", omf::motionFile(omf::sampleMotions()));
    const auto good = omf::motionFile(omf::sampleMotions());
    saveFile(meshes / "actors/broken.omf", std::span(good).first(good.size() / 2));

    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer references" : "older references");
        const std::string path = (meshes / "actors/model.ogf").string();
        const auto bytes = sharedBytes(
            animatedModel(omf::generatedMotions(std::span(bones).first(2), 1, 3), references, newer));
        saveFile(path, *bytes);
        const LoadResult loaded = loadModel(path);
        ASSERT_TRUE(loaded.model) << loaded.error;

        const GatheredMotions got = gatherMotions(path, bytes, *loaded.model, {}, {});
        // Inside: motion000; walk: motion001 (its motion000 came before); run: walk, idle.
        EXPECT_EQ(namesOf(got.motions), (std::vector<std::string>{"motion000", "motion001", "walk", "idle"}));
        ASSERT_EQ(got.notes.size(), 3u) << testing::PrintToString(got.notes);
        EXPECT_EQ(got.notes[0],
                  "motion reference 'actors\\missing' left out: no motion file under the model's meshes folder or "
                  "the base paths");
        EXPECT_TRUE(got.notes[1].starts_with("motion file '") &&
                    got.notes[1].ends_with("leg.omf' left out: bones that the model does not have ('leg')"))
            << got.notes[1];
        EXPECT_TRUE(got.notes[2].starts_with("motion file '") && got.notes[2].find("broken.omf' left out: ") !=
                                                                        std::string::npos)
            << got.notes[2];
        // Parts of all sources, each motion still naming its own.
        ASSERT_EQ(got.motions.motions[2].bonePart, 3u);
        EXPECT_EQ(got.motions.parts[3].name, "legs");
        EXPECT_EQ(got.motions.parts[3].bones, std::vector<std::string>{"arm"});
        EXPECT_EQ(got.motions.motions[3].bonePart, allBoneParts);
    }
}

TEST(GatherMotions, NamedFilesAndModelsWithoutSkeleton) {
    const fs::path dir = scratchDir();
    const std::vector<std::string> bones = {"root", "spine", "head", "arm"};
    saveFile(dir / "a.omf", omf::motionFile(omf::generatedMotions(bones, 1, 2)));
    saveFile(dir / "b.omf", omf::motionFile(renamed(omf::generatedMotions(bones, 1, 2), "head", "hand")));
    saveFile(dir / "empty.omf", omf::motionFile({}));
    const std::string model = (dir / "model.ogf").string();
    const auto bytes = sharedBytes(ogfSkeleton(skinnedOgfModel()));
    saveFile(model, *bytes);
    const std::vector<std::string> files = {(dir / "a.omf").string(), (dir / "b.omf").string(),
                                            (dir / "nothing.omf").string(), (dir / "empty.omf").string(),
                                            (dir / "." / "a.omf").string()};
    const LoadResult loaded = loadModel(model);
    ASSERT_TRUE(loaded.model) << loaded.error;
    const GatheredMotions got = gatherMotions(model, bytes, *loaded.model, files, {});
    EXPECT_EQ(namesOf(got.motions), std::vector<std::string>{"motion000"});
    ASSERT_EQ(got.notes.size(), 3u) << testing::PrintToString(got.notes);
    EXPECT_EQ(got.notes[0], "motion file '" + files[1] + "' left out: bones that the model does not have ('hand')");
    EXPECT_TRUE(got.notes[1].starts_with("motion file '" + files[2] + "' left out: cannot open")) << got.notes[1];
    EXPECT_EQ(got.notes[2], "motion file '" + files[3] + "' left out: it holds no motions");

    // Without bones there is nothing to move: each named file is left out.
    const GatheredMotions none = gatherMotions(model, bytes, Model{}, std::span(files).first(2), {});
    EXPECT_TRUE(none.motions.motions.empty());
    EXPECT_EQ(none.notes, (std::vector<std::string>{"motion file '" + files[0] + "' left out: the model has no skeleton",
                                                    "motion file '" + files[1] + "' left out: the model has no skeleton"}));
}

// The skinned fixture with a plain node per bone, and motions planned on them.
struct PlannedMotions {
    Model model;
    gltf::Plan plan;
};

PlannedMotions planOn(const MotionSet& set) {
    PlannedMotions out{*loadModelFromMemory(ogfSkeleton(skinnedOgfModel())).model, {}};
    std::vector<std::size_t> nodes;
    for (const Bone& bone : out.model.skeleton.bones) {
        gltf::Node node;
        node.name = bone.name;
        nodes.push_back(gltf::addNode(out.plan, node));
        out.plan.scene.nodes.push_back(nodes.back());
    }
    planAnimations(out.plan, out.model, set, nodes);
    return out;
}

RotationKey negated(RotationKey q) { return {-q.x, -q.y, -q.z, -q.w}; }

// The motions of each set, each set read from a motion file of its own, in one set
// with the first one's parts.
MotionSet readSets(std::initializer_list<omf::Set> sets) {
    MotionSet all;
    for (const omf::Set& set : sets) {
        MotionReadResult read = readMotions(omf::motionFile(set));
        EXPECT_EQ(read.error, "");
        if (all.parts.empty()) all.parts = read.motions.parts;
        for (Motion& motion : read.motions.motions) all.motions.push_back(std::move(motion));
    }
    return all;
}

void expectNearFloats(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " " << i;
}

TEST(GltfAnimation, KeysTimesConstantTracksAndExtras) {
    // The playback parameters of the sample's "walk", its keys our own, on parts that
    // name a bone the model lacks and one bone twice.
    omf::Set set = omf::sampleMotions();
    set.parts = {{"torso", {"spine", "nobody"}}, {"legs", {"head", "spine"}}};
    omf::Motion turn = set.motions[0];
    turn.name = "turn";
    turn.length = 3;
    turn.marks = {{"step", {{0.25f, 0.5f}}}};
    turn.tracks.clear();
    const RotationKey q0 = omf::unitQuaternion(1, 2, 3, 0.5f), q1 = omf::unitQuaternion(1, 2, 3, 1.0f),
                      q2 = omf::unitQuaternion(1, 2, 3, 1.5f);
    // The second key on the far side of the sphere: written on the side of the first.
    turn.tracks.push_back({"spine", {q0, negated(q1), q2}, {Vec3{1, 2, 3}}});
    turn.tracks.push_back({"nobody", {q0}, {Vec3{}}});
    turn.tracks.push_back({"head", {q1, q1, q1}, {Vec3{}}});
    turn.tracks.push_back({"spine", {q2}, {Vec3{}}});  // a second track for one bone
    omf::Motion still;
    still.name = "still";
    still.length = 5;
    still.tracks.push_back({"spine", {q2}, {Vec3{0, -1, 0}}});
    set.motions = {turn, still};
    // A file whose one motion keys only a bone the model does not have.
    omf::Motion ghost;
    ghost.name = "ghost";
    ghost.length = 2;
    ghost.tracks.push_back({"nobody", {q0, q1}, {Vec3{}}});
    const MotionSet motions = readSets({set, omf::Set{{}, {ghost}}});

    const std::string path = scratchDir() + "/motions.glb";
    {
        PlannedMotions planned = planOn(motions);
        std::string error;
        ASSERT_TRUE(gltf::writeGlbFile(path, planned.plan, error)) << error;
    }
    const Glb glb = parseGlb(readBytes(path));
    const auto& animations = glb.json.at("animations");
    ASSERT_EQ(animations.size(), 2u);  // "ghost" moves no bone of the model
    const auto& a = animations[0];
    EXPECT_EQ(a.at("name"), "turn");
    EXPECT_EQ(a.at("extras"), nlohmann::json::parse(R"({"speed":1.5,"power":0.5,"accrue":3,"falloff":4,"flags":65,
        "bonePart":"legs","marks":[{"name":"step","intervals":[[0.25,0.5]]}]})"));
    const auto channel = [&](const nlohmann::json& animation, std::size_t c) {
        const auto& ch = animation.at("channels").at(c);
        const auto& sampler = animation.at("samplers").at(ch.at("sampler").get<std::size_t>());
        EXPECT_FALSE(sampler.contains("interpolation"));  // LINEAR
        return std::tuple{ch.at("target").at("node").get<int>(), ch.at("target").at("path").get<std::string>(),
                          accessorValues<float>(glb, sampler.at("input")),
                          accessorValues<float>(glb, sampler.at("output"))};
    };
    ASSERT_EQ(a.at("channels").size(), 4u);  // rotation and translation of spine and head
    const auto [node0, path0, times0, rotations] = channel(a, 0);
    EXPECT_EQ(node0, 1);
    EXPECT_EQ(path0, "rotation");
    EXPECT_EQ(times0, (std::vector<float>{0, 1 / 30.0f, 2 / 30.0f}));
    // (x, y, z, w) in model axes is (x, -y, -z, w) in glTF's; the file holds 16-bit keys.
    expectNearFloats(rotations,
                     {q0.x, -q0.y, -q0.z, q0.w, q1.x, -q1.y, -q1.z, q1.w, q2.x, -q2.y, -q2.z, q2.w}, "spine");
    const auto [node1, path1, times1, translation] = channel(a, 1);
    EXPECT_EQ(node1, 1);
    EXPECT_EQ(path1, "translation");
    EXPECT_EQ(times1, std::vector<float>{0});
    EXPECT_EQ(translation, (std::vector<float>{1, -2, -3}));
    const auto [node2, path2, times2, headRotation] = channel(a, 2);
    EXPECT_EQ(node2, 2);
    expectNearFloats(headRotation, {q1.x, -q1.y, -q1.z, q1.w}, "head");  // never changes: one key

    // Nothing changes in "still": its keys at the first and last frame keep its length.
    const auto& s = animations[1];
    EXPECT_EQ(s.at("name"), "still");
    EXPECT_FALSE(s.at("extras").contains("bonePart"));
    const auto [node3, path3, times3, stillRotation] = channel(s, 0);
    EXPECT_EQ(node3, 1);
    EXPECT_EQ(times3, (std::vector<float>{0, 4 / 30.0f}));
    expectNearFloats(stillRotation, {q2.x, -q2.y, -q2.z, q2.w, q2.x, -q2.y, -q2.z, q2.w}, "still");
    const auto& input = glb.json.at("accessors").at(s.at("samplers")[0].at("input").get<std::size_t>());
    EXPECT_EQ(input.at("min"), nlohmann::json::parse("[0]"));
    EXPECT_EQ(input.at("max")[0].get<float>(), 4 / 30.0f);

    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const ProcessResult v = validateGltf(path);
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
}

// Keys go out in blocks: a track longer than several blocks, each stored key on the far
// side from the one before, comes out whole, every key on the side of the key before
// it, each the stored rotation; its translations whole and in order.
TEST(GltfAnimation, LongTracksStayOnOneSideAcrossBlocks) {
    constexpr std::uint32_t frames = 700;
    omf::Motion swing;
    swing.name = "swing";
    swing.length = frames;
    omf::Track spine{"spine", {}, {}};
    for (std::uint32_t f = 0; f < frames; ++f) {
        const RotationKey q = omf::unitQuaternion(1, 2, 2, 0.01f * float(f));
        spine.rotations.push_back(f % 2 ? negated(q) : q);
        spine.translations.push_back(Vec3{0.001f * float(f), 0, 0});
    }
    swing.tracks = {spine};
    const MotionSet motions = readSets({omf::Set{{}, {swing}}});
    const std::string path = scratchDir() + "/swing.glb";
    {
        PlannedMotions planned = planOn(motions);
        std::string error;
        ASSERT_TRUE(gltf::writeGlbFile(path, planned.plan, error)) << error;
    }
    const Glb glb = parseGlb(readBytes(path));
    const auto& a = glb.json.at("animations").at(0);
    const auto values = [&](std::size_t channel) {
        const auto& ch = a.at("channels").at(channel);
        return accessorValues<float>(glb, a.at("samplers").at(ch.at("sampler").get<std::size_t>()).at("output"));
    };
    const std::vector<float> rotations = values(0), translations = values(1);
    ASSERT_EQ(rotations.size(), 4u * frames);
    ASSERT_EQ(translations.size(), 3u * frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const RotationKey q = omf::unitQuaternion(1, 2, 2, 0.01f * float(f));
        const float* r = &rotations[4 * f];
        // (x, -y, -z, w) of the stored rotation, never its negation: the angles here stay
        // far below a half turn, so the first key's side is every key's.
        EXPECT_NEAR(r[0], q.x, 1e-4) << "frame " << f;
        EXPECT_NEAR(r[1], -q.y, 1e-4) << "frame " << f;
        EXPECT_NEAR(r[2], -q.z, 1e-4) << "frame " << f;
        EXPECT_NEAR(r[3], q.w, 1e-4) << "frame " << f;
        EXPECT_NEAR(translations[3 * f], 0.001f * float(f), 1e-4) << "frame " << f;
    }
}

}  // namespace

// ---- The animated model as a glTF reader poses it --------------------------------------

struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
};

Quat operator*(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat quat(const RotationKey& q) { return {q.x, q.y, q.z, q.w}; }
RotationKey key(const Quat& q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

// A rigid transform, column vectors: p -> rotation(p) + translation.
struct Rigid {
    Quat rotation;
    std::array<double, 3> translation{};

    std::array<double, 3> operator()(std::array<double, 3> p) const {
        const Quat turned = rotation * Quat{p[0], p[1], p[2], 0} * Quat{-rotation.x, -rotation.y, -rotation.z, rotation.w};
        return {turned.x + translation[0], turned.y + translation[1], turned.z + translation[2]};
    }
    Rigid operator*(const Rigid& b) const { return {rotation * b.rotation, (*this)(b.translation)}; }
};

// The skinned positions of every mesh of a .glb at `frame` of animation `animation`
// (none: the nodes' own transforms), as a glTF reader computes them: joint matrices
// from the node tree, times the inverse bind matrices, blended by the weights.
std::vector<std::array<double, 3>> posed(const Glb& glb, std::optional<std::size_t> animation, std::size_t frame) {
    const auto& nodes = glb.json.at("nodes");
    std::vector<Rigid> local(nodes.size());
    std::vector<std::optional<std::size_t>> parent(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const auto& node = nodes[n];
        if (node.contains("rotation")) {
            const auto r = node.at("rotation").get<std::vector<double>>();
            local[n].rotation = {r[0], r[1], r[2], r[3]};
        }
        if (node.contains("translation")) {
            const auto t = node.at("translation").get<std::vector<double>>();
            local[n].translation = {t[0], t[1], t[2]};
        }
        for (std::size_t child : node.value("children", std::vector<std::size_t>{})) parent[child] = n;
    }
    if (animation) {
        const auto& a = glb.json.at("animations").at(*animation);
        for (const auto& channel : a.at("channels")) {
            const auto& sampler = a.at("samplers").at(channel.at("sampler").get<std::size_t>());
            const auto values = accessorValues<double>(glb, sampler.at("output"));
            const std::size_t node = channel.at("target").at("node");
            // Keys are per frame, or all alike for a track that never changes.
            const bool rotation = channel.at("target").at("path") == "rotation";
            const std::size_t width = rotation ? 4 : 3, keys = values.size() / width;
            const double* v = values.data() + std::min(frame, keys - 1) * width;
            if (rotation)
                local[node].rotation = {v[0], v[1], v[2], v[3]};
            else
                local[node].translation = {v[0], v[1], v[2]};
        }
    }
    const auto world = [&](std::size_t n) {
        Rigid w = local[n];
        for (auto p = parent[n]; p; p = parent[*p]) w = local[*p] * w;
        return w;
    };
    const auto& skin = glb.json.at("skins").at(0);
    const auto inverseBinds = accessorValues<double>(glb, skin.at("inverseBindMatrices"));
    std::vector<std::array<double, 16>> jointMatrices;
    for (std::size_t j = 0; j < skin.at("joints").size(); ++j) {
        const Rigid w = world(skin.at("joints")[j]);
        // w as a matrix times the inverse bind matrix, both column by column.
        std::array<double, 16> product{};
        for (int column = 0; column < 4; ++column) {
            const double* ib = inverseBinds.data() + j * 16 + column * 4;
            const auto moved = w({ib[0], ib[1], ib[2]});
            const auto origin = w({0, 0, 0});
            for (int row = 0; row < 3; ++row)
                product[column * 4 + row] = moved[row] - origin[row] * (1 - ib[3]);
            product[column * 4 + 3] = ib[3];
        }
        jointMatrices.push_back(product);
    }
    std::vector<std::array<double, 3>> out;
    for (const auto& mesh : glb.json.at("meshes")) {
        const auto& attributes = mesh.at("primitives")[0].at("attributes");
        const auto positions = accessorValues<double>(glb, attributes.at("POSITION"));
        const auto joints = accessorValues<std::size_t>(glb, attributes.at("JOINTS_0"));
        const auto weights = accessorValues<double>(glb, attributes.at("WEIGHTS_0"));
        for (std::size_t v = 0; v < positions.size() / 3; ++v) {
            std::array<double, 3> sum{};
            for (std::size_t k = 0; k < 4; ++k) {
                const auto& m = jointMatrices.at(joints[v * 4 + k]);
                const double* p = &positions[v * 3];
                for (int row = 0; row < 3; ++row)
                    sum[row] += weights[v * 4 + k] * (m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row]);
            }
            out.push_back(sum);
        }
    }
    return out;
}

// The bind pose of bone b relative to its parent in the model's axes, as a motion key:
// the file's rotation Ry Rx Rz (skeleton.h) as a quaternion, seen with y negated.
std::pair<RotationKey, Vec3> bindKey(const Bone& bone) {
    const Vec3 r = bone.bindRotation, t = bone.bindPosition;
    const Quat q = quat(omf::unitQuaternion(0, 1, 0, r.y)) * quat(omf::unitQuaternion(1, 0, 0, r.x)) *
                   quat(omf::unitQuaternion(0, 0, 1, r.z));
    return {key({-q.x, q.y, -q.z, q.w}), Vec3{t.x, -t.y, t.z}};
}

fs::path saveAnimatedModel(const fs::path& dir, const omf::Set& set) {
    const fs::path path = dir / "model.ogf";
    saveFile(path, animatedModel(set, {}, true));
    return path;
}

ProcessResult convert(const fs::path& dir, const std::vector<std::string>& args) {
    return runProcess(MORVANE_PATH, args, dir.string());
}

void expectNear(const std::vector<std::array<double, 3>>& got, const std::vector<std::array<double, 3>>& want,
                const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t v = 0; v < got.size(); ++v)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[v][c], want[v][c], 1e-4) << what << ", vertex " << v << "." << c;
}

// Keys equal to the bind pose (some on the other side of the sphere) leave every vertex
// where the static export puts it, at every frame.
TEST(MotionConvention, BindPoseKeysLeaveTheStaticMesh) {
    const fs::path dir = scratchDir();
    const Model model = *loadModelFromMemory(ogfSkeleton(skinnedOgfModel())).model;
    omf::Set set;
    omf::Motion rest;
    rest.name = "rest";
    rest.length = 3;
    for (const Bone& bone : model.skeleton.bones) {
        const auto [rotation, translation] = bindKey(bone);
        const RotationKey otherSide{-rotation.x, -rotation.y, -rotation.z, -rotation.w};
        rest.tracks.push_back({bone.name, {rotation, otherSide, rotation}, {translation, translation, translation}});
    }
    set.motions = {rest};
    saveAnimatedModel(dir, set);
    const ProcessResult r = convert(dir, {"10", "model.ogf", "model.glb"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Glb glb = parseGlb(readBytes((dir / "model.glb").string()));
    ASSERT_TRUE(glb.json.contains("animations")) << r.err;
    ASSERT_EQ(glb.json.at("animations").size(), 1u);
    const auto unposed = posed(glb, std::nullopt, 0);
    std::vector<std::array<double, 3>> stored;
    for (const auto& mesh : glb.json.at("meshes")) {
        const auto p = accessorValues<double>(glb, mesh.at("primitives")[0].at("attributes").at("POSITION"));
        for (std::size_t v = 0; v < p.size(); v += 3) stored.push_back({p[v], p[v + 1], p[v + 2]});
    }
    expectNear(unposed, stored, "bind pose");
    for (std::size_t frame = 0; frame < 3; ++frame) expectNear(posed(glb, 0, frame), stored, "frame " + std::to_string(frame));
}

// A quarter turn of the spine about its own x axis turns the spine and everything below
// it about the spine's head, the right way round; the root's vertices stay.
TEST(MotionConvention, AQuarterTurnTurnsAboutTheBonesHead) {
    const fs::path dir = scratchDir();
    const Model model = *loadModelFromMemory(ogfSkeleton(skinnedOgfModel())).model;
    const std::size_t spine = 1;
    ASSERT_EQ(model.skeleton.bones[spine].name, "spine");
    const auto [bind, translation] = bindKey(model.skeleton.bones[spine]);
    // About the bone's x axis in the model's axes, which is x in the file's too.
    const Quat quarter = quat(omf::unitQuaternion(1, 0, 0, std::numbers::pi_v<float> / 2));
    omf::Set set;
    omf::Motion turn;
    turn.name = "turn";
    turn.length = 1;
    turn.tracks = {{"spine", {key(quat(bind) * quarter)}, {translation}}};
    set.motions = {turn};
    saveAnimatedModel(dir, set);
    const ProcessResult r = convert(dir, {"10", "model.ogf", "model.glb"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Glb glb = parseGlb(readBytes((dir / "model.glb").string()));

    // The spine's head and its x axis in glTF's axes, from the bind pose.
    const BindPose pose = bindPose(model.skeleton);
    const Vec3 head = transformPoint(pose.world[spine], Vec3{0, 0, 0});
    const Vec3 tip = transformPoint(pose.world[spine], Vec3{1, 0, 0});
    const std::array<double, 3> h{head.x, -head.y, -head.z};
    const std::array<double, 3> axis{tip.x - head.x, -(tip.y - head.y), -(tip.z - head.z)};
    const double s = std::sqrt(0.5);
    const Rigid quarterTurn{Quat{axis[0] * s, axis[1] * s, axis[2] * s, s}, {}};
    const auto turned = [&](std::array<double, 3> p) {
        const auto q = quarterTurn({p[0] - h[0], p[1] - h[1], p[2] - h[2]});
        return std::array<double, 3>{q[0] + h[0], q[1] + h[1], q[2] + h[2]};
    };

    // Expected: each vertex's bind position blended between staying (root) and turned
    // (spine, head, arm: the spine and the bones below it).
    const auto still = posed(glb, std::nullopt, 0);
    std::vector<std::array<double, 3>> want;
    std::size_t v = 0;
    for (const auto& mesh : glb.json.at("meshes")) {
        const auto& attributes = mesh.at("primitives")[0].at("attributes");
        const auto joints = accessorValues<std::size_t>(glb, attributes.at("JOINTS_0"));
        const auto weights = accessorValues<double>(glb, attributes.at("WEIGHTS_0"));
        for (std::size_t i = 0; i < joints.size() / 4; ++i, ++v) {
            const auto moved = turned(still[v]);
            std::array<double, 3> sum{};
            for (std::size_t k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c)
                    sum[c] += weights[i * 4 + k] * (joints[i * 4 + k] == 0 ? still[v][c] : moved[c]);
            want.push_back(sum);
        }
    }
    expectNear(posed(glb, 0, 0), want, "quarter turn");
}

// ---- morvane 10 with motions ------------------------------------------------------------

// Models in a game tree with motions inside and references of either kind to two motion
// files and a missing one: every motion once, one line for the missing file, a file
// that the validator passes without a warning, and one Blender action per motion over
// its frames.
TEST(MorvaneMotions, InsideAndReferencedMotionsGoOut) {
    const fs::path dir = scratchDir();
    const fs::path meshes = dir / "gamedata" / "meshes";
    const std::vector<std::string> bones = {"root", "spine", "head", "arm"};
    saveFile(meshes / "actors/walk.omf", omf::motionFile(omf::generatedMotions(bones, 2, 4)));
    saveFile(meshes / "actors/run.omf", omf::motionFile(renamed(omf::sampleMotions(), "leg", "arm")));
    const std::vector<std::string> references = {"actors\\walk", "actors\\missing", "actors\\run"};
    std::vector<std::string> outputs;
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer references" : "older references");
        const std::string name = newer ? "newer" : "older";
        omf::Set inside = omf::generatedMotions(bones, 1, 6);
        inside.motions[0].name = "inside";
        saveFile(meshes / "actors" / (name + ".ogf"), animatedModel(inside, references, newer));
        const ProcessResult r = convert(meshes / "actors", {"10", name + ".ogf", name + ".glb"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("MORVANE: motion reference 'actors\\missing' left out: no motion file under the model's "
                             "meshes folder or the base paths\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("MORVANE: motion"), r.err.rfind("MORVANE: motion")) << r.err;  // that line alone
        outputs.push_back((meshes / "actors" / (name + ".glb")).string());
        const Glb glb = parseGlb(readBytes(outputs.back()));
        std::vector<std::string> names;
        for (const auto& animation : glb.json.at("animations")) names.push_back(animation.at("name"));
        EXPECT_EQ(names, (std::vector<std::string>{"inside", "motion000", "motion001", "walk", "idle"}));
        if (haveGltfValidator()) {
            const ProcessResult v = validateGltf(outputs.back());
            EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
        }
    }
    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    if (!haveBlender()) GTEST_SKIP() << blenderMissing;
    std::string log;
    const auto imported = blenderImport(outputs, log);
    for (const std::string& output : outputs) {
        ASSERT_TRUE(imported.contains(output)) << log;
        // Each action is named after its animation and the armature; its frames at
        // Blender's 24 a second from 0 to 0.8 (length - 1), and at least one frame long.
        EXPECT_EQ(imported.at(output).at("actions"), nlohmann::json::parse(R"([
            {"name":"idle_skeleton","frames":[0.0,1.0]},{"name":"inside_skeleton","frames":[0.0,4.0]},
            {"name":"motion000_skeleton","frames":[0.0,2.4]},{"name":"motion001_skeleton","frames":[0.0,2.4]},
            {"name":"walk_skeleton","frames":[0.0,3.2]}])")) << log;
    }
}

// The real motion file, whose bones are none of the sample model's: one line, and a
// valid file; the sample's own references lead nowhere: one line each.
TEST(MorvaneMotions, RealMotionFileThatDoesNotMatch) {
    SKIP_WITHOUT_SAMPLES();
    const fs::path dir = scratchDir();
    const std::string model = LUMENO_SAMPLES_DIR "/xray/test_fmt_ogf_pm_act.ogf";
    const std::string motions = LUMENO_SAMPLES_DIR "/xray/test_fmt.omf";
    const ProcessResult r = convert(dir, {"10", model, "act.glb", "--motions", motions});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("MORVANE: motion file '" + motions +
                         "' left out: none of its bones is a bone of the model ('test_omf_bone_01', "
                         "'test_omf_bone_02')\n"),
              std::string::npos)
        << r.err;
    for (const char* reference : {"motions_1", "motions_2", "motions_3"})
        EXPECT_NE(r.err.find(std::string("MORVANE: motion reference 'test_fmt_ogf\\") + reference + "' left out"),
                  std::string::npos)
            << r.err;
    const Glb glb = parseGlb(readBytes((dir / "act.glb").string()));
    EXPECT_FALSE(glb.json.contains("animations"));
    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const ProcessResult v = validateGltf((dir / "act.glb").string());
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
}
