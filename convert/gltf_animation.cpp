// planAnimations: each motion's keys in one buffer view, its accessors, samplers and
// channels, and its parameters as extras.
#include "gltf_animation.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "output_file.h"
#include "xml_text.h"

namespace {

constexpr float frameTime(std::uint32_t frame) { return static_cast<float>(frame) / motionFramesPerSecond; }

std::array<float, 4> gltfRotation(const RotationKey& q) { return {q.x, -q.y, -q.z, q.w}; }
std::array<float, 3> gltfTranslation(const Vec3& t) { return {t.x, -t.y, -t.z}; }

template <class Key>
bool neverChanges(const std::vector<Key>& keys) {
    return std::all_of(keys.begin(), keys.end(), [&](const Key& k) {
        if constexpr (std::is_same_v<Key, RotationKey>)
            return k.x == keys[0].x && k.y == keys[0].y && k.z == keys[0].z && k.w == keys[0].w;
        else
            return k.x == keys[0].x && k.y == keys[0].y && k.z == keys[0].z;
    });
}

// The floats of one motion's accessors, laid out one after another in one buffer view.
struct MotionData {
    std::vector<float> values;
    struct Range {
        std::size_t start, count;
        const char* type;
    };
    std::vector<Range> ranges;

    std::size_t begin(std::size_t count, const char* type) {
        ranges.push_back({values.size(), count, type});
        return ranges.size() - 1;
    }
};

// Key i of `count` as it goes out: a track that never changes repeats its first key.
// A keyed track holds the motion's length in keys (the reader makes sure); should it
// hold fewer, its last key stands for the rest, so that the counts stay as planned.
template <class Key>
const Key& keyAt(const std::vector<Key>& keys, std::size_t i, bool varying) {
    return varying ? keys[std::min(i, keys.size() - 1)] : keys[0];
}

// Rotations keep to the side of the key before them.
void appendRotations(MotionData& data, const std::vector<RotationKey>& keys, std::size_t count, bool varying) {
    std::array<float, 4> previous{0, 0, 0, 1};
    for (std::size_t i = 0; i < count; ++i) {
        auto q = gltfRotation(keyAt(keys, i, varying));
        if (i > 0 && q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] < 0)
            for (float& c : q) c = -c;
        data.values.insert(data.values.end(), q.begin(), q.end());
        previous = q;
    }
}

void appendTranslations(MotionData& data, const std::vector<Vec3>& keys, std::size_t count, bool varying) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto t = gltfTranslation(keyAt(keys, i, varying));
        data.values.insert(data.values.end(), t.begin(), t.end());
    }
}

void appendQuoted(std::string& json, const std::string& text) {
    json += '"';
    appendJsonString(text, json);
    json += '"';
}

std::string extrasOf(const Motion& motion, const MotionSet& set) {
    std::string json = "{";
    for (const auto& [key, value] : {std::pair{"speed", motion.speed}, std::pair{"power", motion.power},
                                     std::pair{"accrue", motion.accrue}, std::pair{"falloff", motion.falloff}}) {
        json += std::string(json.size() > 1 ? "," : "") + '"' + key + "\":";
        gltf::appendJsonNumber(json, value);
    }
    json += ",\"flags\":" + std::to_string(motion.flags);
    if (motion.bonePart < set.parts.size()) {
        json += ",\"bonePart\":";
        appendQuoted(json, set.parts[motion.bonePart].name);
    }
    if (!motion.marks.empty()) {
        json += ",\"marks\":[";
        for (std::size_t m = 0; m < motion.marks.size(); ++m) {
            json += m > 0 ? ",{\"name\":" : "{\"name\":";
            appendQuoted(json, motion.marks[m].name);
            json += ",\"intervals\":[";
            for (std::size_t i = 0; i < motion.marks[m].intervals.size(); ++i) {
                json += i > 0 ? ",[" : "[";
                gltf::appendJsonNumber(json, motion.marks[m].intervals[i].first);
                json += ',';
                gltf::appendJsonNumber(json, motion.marks[m].intervals[i].second);
                json += ']';
            }
            json += "]}";
        }
        json += ']';
    }
    return json + '}';
}

void planMotion(gltf::Plan& plan, const Motion& motion, const MotionSet& set,
                const std::unordered_map<std::string, std::size_t>& nodeOfBone) {
    struct Channel {
        std::size_t node;
        const char* path;
        const MotionTrack* track;
        bool varying;
    };
    std::vector<Channel> channels;
    for (const MotionTrack& track : motion.tracks) {
        const auto found = nodeOfBone.find(track.boneName);
        if (found == nodeOfBone.end()) continue;
        const std::size_t node = found->second;
        // Two tracks of one name: the first moves the bone; glTF takes one per target.
        if (std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.node == node; }) !=
            channels.end())
            continue;
        if (!track.rotations.empty())
            channels.push_back({node, "rotation", &track, track.rotations.size() > 1 && !neverChanges(track.rotations)});
        if (!track.translations.empty())
            channels.push_back(
                {node, "translation", &track, track.translations.size() > 1 && !neverChanges(track.translations)});
    }
    if (channels.empty()) return;

    // Keyed tracks share the motion's frame times; constant ones a single time, or the
    // first and last frame when nothing else gives the motion its length.
    const bool anyVarying = std::any_of(channels.begin(), channels.end(), [](const Channel& c) { return c.varying; });
    const std::uint32_t length = std::max<std::uint32_t>(motion.length, 1);
    const std::size_t constantKeys = !anyVarying && length > 1 ? 2 : 1;

    MotionData data;
    std::size_t frameTimes = 0, constantTimes = 0;
    if (anyVarying) {
        frameTimes = data.begin(length, "SCALAR");
        for (std::uint32_t f = 0; f < length; ++f) data.values.push_back(frameTime(f));
    }
    const bool anyConstant = std::any_of(channels.begin(), channels.end(), [](const Channel& c) { return !c.varying; });
    if (anyConstant) {
        constantTimes = data.begin(constantKeys, "SCALAR");
        data.values.push_back(0);
        if (constantKeys == 2) data.values.push_back(frameTime(length - 1));
    }
    std::vector<std::size_t> outputs;
    for (const Channel& c : channels) {
        const bool rotation = c.path[0] == 'r';
        const std::size_t keys = c.varying ? length : constantKeys;
        outputs.push_back(data.begin(keys, rotation ? "VEC4" : "VEC3"));
        if (rotation)
            appendRotations(data, c.track->rotations, keys, c.varying);
        else
            appendTranslations(data, c.track->translations, keys, c.varying);
    }

    const std::uint64_t bytes = data.values.size() * sizeof(float);
    const std::vector<MotionData::Range> ranges = data.ranges;
    const std::size_t view = gltf::addBufferView(plan, bytes, 0, [values = std::move(data.values)](OutputFile& out) {
        out.bytes(values.data(), values.size() * sizeof(float));
    });
    // Accessor numbers of the ranges, in the order they were laid out.
    std::vector<std::size_t> accessors;
    for (const MotionData::Range& range : ranges) {
        gltf::Accessor accessor = gltf::accessor(view, gltf::floatComponent, range.count, range.type);
        accessor.byteOffset = range.start * sizeof(float);
        accessors.push_back(gltf::addAccessor(plan, std::move(accessor)));
    }
    // Sampler inputs carry their bounds.
    const auto bound = [&](std::size_t range, float last) {
        plan.accessors[accessors[range]].min = {0};
        plan.accessors[accessors[range]].max = {last};
    };
    if (anyVarying) bound(frameTimes, frameTime(length - 1));
    if (anyConstant) bound(constantTimes, constantKeys == 2 ? frameTime(length - 1) : 0);

    gltf::Animation animation;
    animation.name = motion.name;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::size_t input = accessors[channels[c].varying ? frameTimes : constantTimes];
        animation.samplers.push_back({input, accessors[outputs[c]], nullptr});
        animation.channels.push_back({c, channels[c].node, channels[c].path});
    }
    animation.extras = extrasOf(motion, set);
    gltf::addAnimation(plan, std::move(animation));
}

}  // namespace

void planAnimations(gltf::Plan& plan, const Model& model, const MotionSet& motions,
                    std::span<const std::size_t> boneNodes) {
    std::unordered_map<std::string, std::size_t> nodeOfBone;
    const auto& bones = model.skeleton.bones;
    for (std::size_t i = 0; i < bones.size() && i < boneNodes.size(); ++i) nodeOfBone.emplace(bones[i].name, boneNodes[i]);
    for (const Motion& motion : motions.motions) planMotion(plan, motion, motions, nodeOfBone);
}
