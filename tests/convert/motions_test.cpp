// Motions into the glTF binary: which sources a model's motions come from and what is
// left out with a note (gatherMotions), and the animations made of them on bone nodes
// (planAnimations): times, key values in glTF's axes, constant tracks, extras.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "gather_motions.h"
#include "glb_reader.h"
#include "gltf_animation.h"
#include "gltf_tools.h"
#include "motion_builder.h"
#include "ogf_builder.h"
#include "writer_test_support.h"

namespace {

namespace fs = std::filesystem;

void saveFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `set` with every use of bone `from` renamed `to`.
MotionSet renamed(MotionSet set, const std::string& from, const std::string& to) {
    for (BonePart& part : set.parts)
        for (std::string& bone : part.bones)
            if (bone == from) bone = to;
    for (Motion& motion : set.motions)
        for (MotionTrack& track : motion.tracks)
            if (track.boneName == from) track.boneName = to;
    return set;
}

// The skinned fixture (bones root, spine, head, arm) with `inside` as its own motions
// and the references `names`.
std::vector<std::uint8_t> animatedModel(const MotionSet& inside, std::span<const std::string> names, bool newer) {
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
        saveFile(path, animatedModel(omf::generatedMotions(std::span(bones).first(2), 1, 3), references, newer));
        const LoadResult loaded = loadModel(path);
        ASSERT_TRUE(loaded.model) << loaded.error;

        const GatheredMotions got = gatherMotions(path, *loaded.model, {}, {});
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
    saveFile(model, ogfSkeleton(skinnedOgfModel()));
    const std::vector<std::string> files = {(dir / "a.omf").string(), (dir / "b.omf").string(),
                                            (dir / "nothing.omf").string(), (dir / "empty.omf").string(),
                                            (dir / "." / "a.omf").string()};
    const LoadResult loaded = loadModel(model);
    ASSERT_TRUE(loaded.model) << loaded.error;
    const GatheredMotions got = gatherMotions(model, *loaded.model, files, {});
    EXPECT_EQ(namesOf(got.motions), std::vector<std::string>{"motion000"});
    ASSERT_EQ(got.notes.size(), 3u) << testing::PrintToString(got.notes);
    EXPECT_EQ(got.notes[0], "motion file '" + files[1] + "' left out: bones that the model does not have ('hand')");
    EXPECT_TRUE(got.notes[1].starts_with("motion file '" + files[2] + "' left out: cannot open")) << got.notes[1];
    EXPECT_EQ(got.notes[2], "motion file '" + files[3] + "' left out: it holds no motions");

    // Without bones there is nothing to move: each named file is left out.
    const GatheredMotions none = gatherMotions(model, Model{}, std::span(files).first(2), {});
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

TEST(GltfAnimation, KeysTimesConstantTracksAndExtras) {
    MotionSet set;
    set.parts = {{"upper", {"spine", "head"}}};
    Motion turn;
    turn.name = "turn";
    turn.length = 3;
    turn.flags = motionflag::fx | motionflag::stopAtEnd;
    turn.bonePart = 0;
    turn.speed = 1.5f;
    turn.marks = {{"step", {{0.25f, 0.5f}}}};
    const RotationKey q0 = omf::unitQuaternion(1, 2, 3, 0.5f), q1 = omf::unitQuaternion(1, 2, 3, 1.0f),
                      q2 = omf::unitQuaternion(1, 2, 3, 1.5f);
    // The second key on the far side of the sphere: written on the side of the first.
    turn.tracks.push_back({"spine", {q0, negated(q1), q2}, {Vec3{1, 2, 3}}});
    turn.tracks.push_back({"nobody", {q0}, {Vec3{}}});
    turn.tracks.push_back({"head", {q1, q1, q1}, {}});
    turn.tracks.push_back({"spine", {q2}, {Vec3{}}});  // a second track for one bone
    Motion still;
    still.name = "still";
    still.length = 5;
    still.tracks.push_back({"root", {q2}, {Vec3{0, -1, 0}}});
    Motion ghost;
    ghost.name = "ghost";
    ghost.length = 2;
    ghost.tracks.push_back({"nobody", {q0, q1}, {Vec3{}}});
    set.motions = {turn, ghost, still};

    const std::string path = scratchDir() + "/motions.glb";
    {
        PlannedMotions planned = planOn(set);
        std::string error;
        ASSERT_TRUE(gltf::writeGlbFile(path, planned.plan, error)) << error;
    }
    const Glb glb = parseGlb(readBytes(path));
    const auto& animations = glb.json.at("animations");
    ASSERT_EQ(animations.size(), 2u);  // "ghost" moves no bone of the model
    const auto& a = animations[0];
    EXPECT_EQ(a.at("name"), "turn");
    EXPECT_EQ(a.at("extras"), nlohmann::json::parse(R"({"speed":1.5,"power":1,"accrue":2,"falloff":2,"flags":3,
        "bonePart":"upper","marks":[{"name":"step","intervals":[[0.25,0.5]]}]})"));
    const auto channel = [&](const nlohmann::json& animation, std::size_t c) {
        const auto& ch = animation.at("channels").at(c);
        const auto& sampler = animation.at("samplers").at(ch.at("sampler").get<std::size_t>());
        EXPECT_FALSE(sampler.contains("interpolation"));  // LINEAR
        return std::tuple{ch.at("target").at("node").get<int>(), ch.at("target").at("path").get<std::string>(),
                          accessorValues<float>(glb, sampler.at("input")),
                          accessorValues<float>(glb, sampler.at("output"))};
    };
    ASSERT_EQ(a.at("channels").size(), 3u);
    const auto [node0, path0, times0, rotations] = channel(a, 0);
    EXPECT_EQ(node0, 1);
    EXPECT_EQ(path0, "rotation");
    EXPECT_EQ(times0, (std::vector<float>{0, 1 / 30.0f, 2 / 30.0f}));
    // (x, y, z, w) in model axes is (x, -y, -z, w) in glTF's.
    EXPECT_EQ(rotations, (std::vector<float>{q0.x, -q0.y, -q0.z, q0.w, q1.x, -q1.y, -q1.z, q1.w, q2.x, -q2.y, -q2.z,
                                             q2.w}));
    const auto [node1, path1, times1, translation] = channel(a, 1);
    EXPECT_EQ(node1, 1);
    EXPECT_EQ(path1, "translation");
    EXPECT_EQ(times1, std::vector<float>{0});
    EXPECT_EQ(translation, (std::vector<float>{1, -2, -3}));
    const auto [node2, path2, times2, headRotation] = channel(a, 2);
    EXPECT_EQ(node2, 2);
    EXPECT_EQ(headRotation, (std::vector<float>{q1.x, -q1.y, -q1.z, q1.w}));  // never changes: one key

    // Nothing changes in "still": its keys at the first and last frame keep its length.
    const auto& s = animations[1];
    EXPECT_EQ(s.at("name"), "still");
    EXPECT_FALSE(s.at("extras").contains("bonePart"));
    const auto [node3, path3, times3, stillRotation] = channel(s, 0);
    EXPECT_EQ(node3, 0);
    EXPECT_EQ(times3, (std::vector<float>{0, 4 / 30.0f}));
    EXPECT_EQ(stillRotation, (std::vector<float>{q2.x, -q2.y, -q2.z, q2.w, q2.x, -q2.y, -q2.z, q2.w}));
    const auto& input = glb.json.at("accessors").at(s.at("samplers")[0].at("input").get<std::size_t>());
    EXPECT_EQ(input.at("min"), nlohmann::json::parse("[0]"));
    EXPECT_EQ(input.at("max")[0].get<float>(), 4 / 30.0f);

    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const ProcessResult v = validateGltf(path);
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
}

}  // namespace
