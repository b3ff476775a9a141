// The glTF plan on its own: records numbered as they are added, and a document with
// what the model writer does not make yet (a skin, joints and weights, an animation,
// node children, a sampler) framed as a .glb that reads back and validates.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "glb_reader.h"
#include "gltf_plan.h"
#include "gltf_tools.h"
#include "output_file.h"
#include "writer_test_support.h"

namespace {

using gltf::accessor;

// Returns the index of a new buffer view of `bytes` bytes. The values are moved into the callback,
// so the data stays alive as long as the plan holds the callback, and it is written only when the
// plan is written out. Target 0 stands for a view with no target.
template <class T>
std::size_t addData(gltf::Plan& plan, std::vector<T> values, int target) {
    // The size is taken here because `values` is moved into the lambda in the next statement.
    const std::uint64_t bytes = values.size() * sizeof(T);
    return gltf::addBufferView(plan, bytes, target, [values = std::move(values)](OutputFile& out) {
        out.bytes(values.data(), values.size() * sizeof(T));
    });
}

// One triangle bound to two joints, the second turning a quarter about z in one second.
gltf::Plan skinnedTriangle() {
    gltf::Plan plan;
    // Accessor 0 is a right triangle in the z = 0 plane. Its min and max are set because glTF
    // requires them on POSITION accessors.
    gltf::Accessor positions = accessor(addData<float>(plan, {0, 0, 0, 1, 0, 0, 0, 1, 0}, gltf::arrayBuffer),
                                        gltf::floatComponent, 3, "VEC3");
    positions.min = {0, 0, 0};
    positions.max = {1, 1, 0};
    const std::size_t position = gltf::addAccessor(plan, positions);
    // Three bytes of indices: the next view must start on a 4-byte boundary.
    const std::size_t indices = gltf::addAccessor(
        plan, accessor(addData<std::uint8_t>(plan, {0, 1, 2}, gltf::elementArrayBuffer), gltf::unsignedByte, 3, "SCALAR"));
    // Accessor 2 holds four joints per vertex: vertex 0 on joint 0, vertex 1 on joints 0 and 1,
    // vertex 2 on joint 1 in its first slot.
    const std::size_t joints = gltf::addAccessor(
        plan, accessor(addData<std::uint16_t>(plan, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}, gltf::arrayBuffer),
                       gltf::unsignedShort, 3, "VEC4"));
    // Accessor 3 holds the matching weights, each row summing to 1: 1 on joint 0, then 0.5 and
    // 0.5, then 1 on joint 1.
    const std::size_t weights = gltf::addAccessor(
        plan, accessor(addData<float>(plan, {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0}, gltf::arrayBuffer),
                       gltf::floatComponent, 3, "VEC4"));
    // Two identity matrices: flat indices 0, 5, 10 and 15 (k % 5 == 0) are the diagonal of a 4 x 4
    // matrix. This is accessor 4, with no buffer target.
    std::vector<float> identities;
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 16; ++k) identities.push_back(k % 5 == 0 ? 1.0f : 0.0f);
    const std::size_t inverseBinds =
        gltf::addAccessor(plan, accessor(addData(plan, identities, 0), gltf::floatComponent, 2, "MAT4"));
    // Key times 0 and 1 form accessor 5. glTF requires min and max on an animation sampler's
    // input.
    gltf::Accessor times = accessor(addData<float>(plan, {0, 1}, 0), gltf::floatComponent, 2, "SCALAR");
    times.min = {0};
    times.max = {1};
    const std::size_t input = gltf::addAccessor(plan, times);
    // Accessor 6 holds two quaternions (x, y, z, w): the identity, then a quarter turn about z,
    // with sin and cos of 45 degrees in z and w.
    const std::size_t output = gltf::addAccessor(
        plan, accessor(addData<float>(plan, {0, 0, 0, 1, 0, 0, 0.70710677f, 0.70710677f}, 0), gltf::floatComponent, 2,
                       "VEC4"));

    // The primitive uses accessors 0 to 3, added above in that order.
    gltf::Primitive primitive;
    primitive.attributes = {{"POSITION", position}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}};
    primitive.indices = indices;
    gltf::Node meshNode;
    meshNode.name = "body";
    meshNode.mesh = gltf::addMesh(plan, {"body", {primitive}});
    meshNode.skin = 0;
    // Node numbers follow the order of addNode: the mesh node is 0 and root is 1. Tip becomes 2,
    // so root.children names it before it exists, and the check after it confirms that number.
    gltf::Node root, tip;
    root.name = "root";
    root.children = {2};
    tip.name = "tip";
    plan.scene.nodes = {gltf::addNode(plan, meshNode), gltf::addNode(plan, root)};
    EXPECT_EQ(gltf::addNode(plan, tip), 2u);
    // The skin has both bone nodes as joints and the root as skeleton. Its inverse binds are
    // accessor 4, matching the meshNode.skin = 0 set above.
    gltf::Skin skin;
    skin.inverseBindMatrices = inverseBinds;
    skin.skeleton = 1;
    skin.joints = {1, 2};
    EXPECT_EQ(gltf::addSkin(plan, skin), 0u);
    gltf::Animation turn;
    turn.name = "turn";
    // One STEP sampler from times to rotations, driving the rotation of the tip node (2).
    turn.samplers = {{input, output, "STEP"}};
    turn.channels = {{0, 2, "rotation"}};
    EXPECT_EQ(gltf::addAnimation(plan, turn), 0u);
    return plan;
}

// Each kind of record is numbered from 0 on its own. Views start on 4-byte boundaries: 3 bytes at
// 0, then 1 byte at 4, then a float at 8, giving a binary length of 12.
TEST(GltfPlan, AddsNumberRecordsInOrderAndAlignViews) {
    gltf::Plan plan;
    EXPECT_EQ(addData<std::uint8_t>(plan, {1, 2, 3}, 0), 0u);
    EXPECT_EQ(addData<std::uint8_t>(plan, {4}, 0), 1u);
    EXPECT_EQ(addData<float>(plan, {5}, 0), 2u);
    EXPECT_EQ(plan.bufferViews[1].byteOffset, 4u);
    EXPECT_EQ(plan.bufferViews[2].byteOffset, 8u);
    EXPECT_EQ(plan.binaryLength, 12u);
    EXPECT_EQ(gltf::addAccessor(plan, accessor(2, gltf::floatComponent, 1, "SCALAR")), 0u);
    EXPECT_EQ(gltf::addAccessor(plan, accessor(0, gltf::unsignedByte, 3, "SCALAR")), 1u);
    EXPECT_EQ(gltf::addSampler(plan, {9729, 9987, 0, 0}), 0u);
    EXPECT_EQ(gltf::addImage(plan, {"a", 1, "image/png"}), 0u);
    gltf::Texture texture;
    texture.sampler = 0;
    EXPECT_EQ(gltf::addTexture(plan, texture), 0u);
    EXPECT_EQ(gltf::addTexture(plan, texture), 1u);
    EXPECT_EQ(gltf::addMaterial(plan, {}), 0u);
}

// The plan is written to a .glb, read back and checked field by field. The validator is only
// consulted at the end, when it is installed.
TEST(GltfPlan, SkinsAndAnimationsReadBack) {
    const std::string path = scratchDir() + "/skinned.glb";
    std::string error;
    ASSERT_TRUE(gltf::writeGlbFile(path, skinnedTriangle(), error)) << error;
    const Glb glb = parseGlb(readBytes(path));
    const auto& json = glb.json;
    EXPECT_EQ(json.at("scenes")[0].at("nodes"), nlohmann::json::parse("[0,1]"));
    EXPECT_EQ(json.at("nodes")[0].at("skin"), 0);
    EXPECT_EQ(json.at("nodes")[1].at("children"), nlohmann::json::parse("[2]"));
    EXPECT_FALSE(json.at("nodes")[2].contains("mesh"));
    EXPECT_EQ(json.at("skins")[0],
              nlohmann::json::parse(R"({"inverseBindMatrices":4,"skeleton":1,"joints":[1,2]})"));
    EXPECT_EQ(json.at("animations")[0], nlohmann::json::parse(R"({"name":"turn",
        "samplers":[{"input":5,"output":6,"interpolation":"STEP"}],
        "channels":[{"sampler":0,"target":{"node":2,"path":"rotation"}}]})"));
    EXPECT_EQ(json.at("accessors")[4].at("type"), "MAT4");
    // Positions take 36 bytes at 0 and indices 3 bytes at 36. The joints view therefore starts at
    // 40, not 39.
    EXPECT_EQ(json.at("bufferViews")[2].at("byteOffset"), 40);  // 36 bytes, 3 bytes, then aligned
    // Unsigned shorts come back widened to int.
    EXPECT_EQ(accessorValues<int>(glb, 2), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(accessorValues<float>(glb, 6).back(), 0.70710677f);
    EXPECT_EQ(json.at("buffers")[0].at("byteLength"), glb.bin.size());

    if (!haveGltfValidator()) GTEST_SKIP() << gltfValidatorMissing;
    const ProcessResult r = validateGltf(path);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The JSON goes to a file as it is made and its length into the header afterwards, or,
// to a pipe, whole after the header: the same bytes either way, also when the JSON is
// many times the buffers it passes through.
TEST(GltfPlan, LargeDocumentsAreTheSameInAFileAndThroughAPipe) {
    // 30000 nodes with quoted names push the JSON past a megabyte, far more than any buffer it
    // passes through. The triangle's 3 nodes bring the total to 30003.
    gltf::Plan plan = skinnedTriangle();
    for (int i = 0; i < 30000; ++i) {
        gltf::Node node;
        node.name = "node \"" + std::to_string(i) + "\" of many";
        node.translation = {{0.1f * float(i), 0, 1}};
        plan.scene.nodes.push_back(gltf::addNode(plan, std::move(node)));
    }
    const std::string file = scratchDir() + "/large.glb", pipe = scratchDir() + "/large.pipe";
    std::string error;
    ASSERT_TRUE(gltf::writeGlbFile(file, plan, error)) << error;
    const std::vector<std::uint8_t> written = readBytes(file);
    ASSERT_GT(written.size(), 1u << 20);

    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::uint8_t> piped;
    // Opening a fifo for writing blocks until a reader opens it, so the reader runs on its own
    // thread before the write starts. It reads to end of file, which comes when the writer closes.
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        piped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    EXPECT_TRUE(gltf::writeGlbFile(pipe, plan, error)) << error;
    reader.join();
    // A pipe cannot seek, so the header cannot be patched afterwards, yet the bytes must match the
    // seekable file exactly.
    EXPECT_TRUE(piped == written);

    const Glb glb = parseGlb(written);
    EXPECT_EQ(glb.json.at("nodes").size(), 30003u);
    EXPECT_EQ(glb.json.at("nodes").back().at("name"), "node \"29999\" of many");
    // The JSON chunk, parsed and dumped again, must equal the plan's own JSON text parsed and
    // dumped, so formatting differences do not count.
    EXPECT_EQ(glb.json.dump(), nlohmann::json::parse(gltf::gltfJson(plan)).dump());
}

}  // namespace
