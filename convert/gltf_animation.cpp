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

// One accessor of a motion, its floats made as the buffer view is written: key times,
// or the keys of one channel. The motion's accessors follow each other in one view.
struct Segment {
    const char* type;  // "SCALAR" times, "VEC4" rotations, "VEC3" translations
    std::size_t count;
    const MotionTrack* track;  // none for times
    bool varying;              // times: one per frame; otherwise 0 then `end`
    float end;

    std::size_t components() const { return type[3] == '4' ? 4 : type[3] == '3' ? 3 : 1; }
};

// Key i of `count` as it goes out: a track that never changes repeats its first key.
// A keyed track holds the motion's length in keys (the reader makes sure); should it
// hold fewer, its last key stands for the rest, so that the counts stay as planned.
template <class Key>
const Key& keyAt(const std::vector<Key>& keys, std::size_t i, bool varying) {
    return varying ? keys[std::min(i, keys.size() - 1)] : keys[0];
}

// Floats gathered to go out in blocks rather than one key at a time.
class FloatBlock {
public:
    explicit FloatBlock(OutputFile& out) : out_(out) {}
    ~FloatBlock() { flush(); }
    FloatBlock(const FloatBlock&) = delete;
    FloatBlock& operator=(const FloatBlock&) = delete;

    template <std::size_t n>
    void put(const std::array<float, n>& values) {
        if (used_ + n > std::size(block_)) flush();
        std::copy(values.begin(), values.end(), block_ + used_);
        used_ += n;
    }

private:
    void flush() {
        out_.bytes(block_, used_ * sizeof(float));
        used_ = 0;
    }

    OutputFile& out_;
    float block_[1024];
    std::size_t used_ = 0;
};

void writeSegment(FloatBlock& out, const Segment& s) {
    if (!s.track) {
        for (std::size_t i = 0; i < s.count; ++i)
            out.put(std::array{s.varying ? frameTime(static_cast<std::uint32_t>(i)) : i == 0 ? 0 : s.end});
    } else if (s.components() == 4) {
        // Each rotation on the side of the key before it: the shorter way between them.
        std::array<float, 4> previous{0, 0, 0, 1};
        for (std::size_t i = 0; i < s.count; ++i) {
            auto q = gltfRotation(keyAt(s.track->rotations, i, s.varying));
            if (i > 0 && q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] < 0)
                for (float& c : q) c = -c;
            out.put(q);
            previous = q;
        }
    } else {
        for (std::size_t i = 0; i < s.count; ++i) out.put(gltfTranslation(keyAt(s.track->translations, i, s.varying)));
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

    const float end = frameTime(length - 1);
    std::vector<Segment> segments;
    std::size_t frameTimes = 0, constantTimes = 0;
    if (anyVarying) {
        frameTimes = segments.size();
        segments.push_back({"SCALAR", length, nullptr, true, end});
    }
    const bool anyConstant = std::any_of(channels.begin(), channels.end(), [](const Channel& c) { return !c.varying; });
    if (anyConstant) {
        constantTimes = segments.size();
        segments.push_back({"SCALAR", constantKeys, nullptr, false, end});
    }
    for (const Channel& c : channels)
        segments.push_back({c.path[0] == 'r' ? "VEC4" : "VEC3", c.varying ? length : constantKeys, c.track, c.varying, 0});

    std::uint64_t bytes = 0;
    std::vector<std::size_t> accessors;
    for (const Segment& segment : segments) {
        gltf::Accessor accessor = gltf::accessor(0, gltf::floatComponent, segment.count, segment.type);
        accessor.byteOffset = bytes;
        bytes += segment.count * segment.components() * sizeof(float);
        accessors.push_back(gltf::addAccessor(plan, std::move(accessor)));
    }
    const std::size_t view = gltf::addBufferView(plan, bytes, 0, [segments](OutputFile& out) {
        FloatBlock block(out);
        for (const Segment& segment : segments) writeSegment(block, segment);
    });
    for (std::size_t a : accessors) plan.accessors[a].bufferView = view;
    // Sampler inputs carry their bounds.
    const auto bound = [&](std::size_t range, float last) {
        plan.accessors[accessors[range]].min = {0};
        plan.accessors[accessors[range]].max = {last};
    };
    if (anyVarying) bound(frameTimes, end);
    if (anyConstant) bound(constantTimes, constantKeys == 2 ? end : 0);

    gltf::Animation animation;
    animation.name = motion.name;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::size_t input = accessors[channels[c].varying ? frameTimes : constantTimes];
        animation.samplers.push_back({input, accessors[c + (anyVarying ? 1 : 0) + (anyConstant ? 1 : 0)], nullptr});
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
