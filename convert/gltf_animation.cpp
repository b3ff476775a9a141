// planAnimations: each motion's keys in one buffer view, its accessors, samplers and
// channels, and its parameters as extras.
#include "gltf_animation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "output_file.h"
#include "xml_text.h"

namespace {

constexpr float frameTime(std::uint32_t frame) { return static_cast<float>(frame) / motionFramesPerSecond; }

// True when every key equals the first.
template <class Keys>
bool neverChanges(const Keys& keys) {
    const auto first = keys[0];
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto k = keys[i];
        if constexpr (std::is_same_v<decltype(first), const RotationKey>) {
            if (k.x != first.x || k.y != first.y || k.z != first.z || k.w != first.w) return false;
        } else {
            if (k.x != first.x || k.y != first.y || k.z != first.z) return false;
        }
    }
    return true;
}

// One accessor of a motion, its floats made as the buffer view is written: key times,
// or the keys of one channel. The motion's accessors follow each other in one view.
struct Segment {
    const char* type;  // "SCALAR" times, "VEC4" rotations, "VEC3" translations
    std::size_t count;
    const Motion* motion;      // none for times
    const MotionTrack* track;  // none for times
    bool varying;              // times: one per frame; otherwise 0 then `end`
    float end;

    std::size_t components() const { return type[3] == '4' ? 4 : type[3] == '3' ? 3 : 1; }
};

// Keys are decoded and written a block at a time.
constexpr std::size_t keysPerBlock = 256;

// `count` values of `size` bytes, stored `n` at a time by `put(first, n, char* at)`.
template <std::size_t size, class Put>
void writeBlocks(OutputFile& out, std::size_t count, Put put) {
    for (std::size_t first = 0; first < count; first += keysPerBlock) {
        const std::size_t n = std::min(keysPerBlock, count - first);
        out.format(n * size, [&](char* at) {
            put(first, n, at);
            return at + n * size;
        });
    }
}

// Key i of a segment: a track that never changes repeats its first key. A keyed track
// holds the motion's length in keys (the reader makes sure); should it hold fewer, its
// last key stands for the rest (as the key views give it), so that the counts stay as
// planned.
void decodeBlock(const RotationKeys& keys, const Segment& s, std::size_t first, std::size_t n, float* x, float* y,
                 float* z, float* w) {
    if (s.varying && first + n <= keys.size()) return keys.decode(first, n, x, y, z, w);
    for (std::size_t i = 0; i < n; ++i)
        keys.decode(s.varying ? std::min(first + i, keys.size() - 1) : 0, 1, x + i, y + i, z + i, w + i);
}

void decodeBlock(const TranslationKeys& keys, const Segment& s, std::size_t first, std::size_t n, float* xyz) {
    if (s.varying && first + n <= keys.size()) return keys.decode(first, n, xyz);
    for (std::size_t i = 0; i < n; ++i) keys.decode(s.varying ? std::min(first + i, keys.size() - 1) : 0, 1, xyz + 3 * i);
}

void writeSegment(OutputFile& out, const Segment& s) {
    if (!s.track) {
        writeBlocks<sizeof(float)>(out, s.count, [&](std::size_t first, std::size_t n, char* at) {
            for (std::size_t i = first; i < first + n; ++i, at += sizeof(float)) {
                const float time = s.varying ? frameTime(static_cast<std::uint32_t>(i)) : i == 0 ? 0 : s.end;
                std::memcpy(at, &time, sizeof time);
            }
        });
    } else if (s.components() == 4) {
        // In glTF's axes, (x, -y, -z, w); each rotation on the side of the key before it
        // as written: the shorter way between them. The side follows from the keys as
        // read (the change of axes keeps dot products), so that the chain from one key to
        // the next is a sign alone.
        const RotationKeys keys = rotationsOf(*s.motion, *s.track);
        float before[4] = {0, 0, 0, 1};  // the key before the block
        float sign = 1;
        writeBlocks<4 * sizeof(float)>(out, s.count, [&](std::size_t first, std::size_t n, char* at) {
            float x[keysPerBlock], y[keysPerBlock], z[keysPerBlock], w[keysPerBlock], side[keysPerBlock];
            decodeBlock(keys, s, first, n, x, y, z, w);
            // Each key's dot product with the key before it, as read; then the sign that
            // it goes out with.
            side[0] = x[0] * before[0] + y[0] * before[1] + z[0] * before[2] + w[0] * before[3];
            for (std::size_t i = 1; i < n; ++i) side[i] = x[i] * x[i - 1] + y[i] * y[i - 1] + z[i] * z[i - 1] + w[i] * w[i - 1];
            if (first == 0) side[0] = 1;  // the first key as it is
            for (std::size_t i = 0; i < n; ++i) {
                const bool flip = side[i] < 0, keep = side[i] > 0;
                sign = flip ? -sign : keep ? sign : 1;
                side[i] = sign;
            }
            before[0] = x[n - 1], before[1] = y[n - 1], before[2] = z[n - 1], before[3] = w[n - 1];
            float v[4 * keysPerBlock];
            for (std::size_t i = 0; i < n; ++i) {
                v[4 * i] = side[i] * x[i];
                v[4 * i + 1] = -side[i] * y[i];
                v[4 * i + 2] = -side[i] * z[i];
                v[4 * i + 3] = side[i] * w[i];
            }
            std::memcpy(at, v, n * 4 * sizeof(float));
        });
    } else {
        const TranslationKeys keys = translationsOf(*s.motion, *s.track);
        writeBlocks<3 * sizeof(float)>(out, s.count, [&](std::size_t first, std::size_t n, char* at) {
            // In glTF's axes, (x, -y, -z).
            float v[3 * keysPerBlock];
            decodeBlock(keys, s, first, n, v);
            for (std::size_t i = 0; i < 3 * n; i += 3) {
                v[i + 1] = -v[i + 1];
                v[i + 2] = -v[i + 2];
            }
            std::memcpy(at, v, n * 3 * sizeof(float));
        });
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
    channels.reserve(2 * motion.tracks.size());
    std::vector<bool> moved(plan.nodes.size());
    for (const MotionTrack& track : motion.tracks) {
        const auto found = nodeOfBone.find(track.boneName);
        if (found == nodeOfBone.end()) continue;
        const std::size_t node = found->second;
        // Two tracks of one name: the first moves the bone; glTF takes one per target.
        if (moved.at(node)) continue;
        moved[node] = true;
        const RotationKeys rotations = rotationsOf(motion, track);
        const TranslationKeys translations = translationsOf(motion, track);
        channels.push_back({node, "rotation", &track, rotations.size() > 1 && !neverChanges(rotations)});
        channels.push_back({node, "translation", &track, translations.size() > 1 && !neverChanges(translations)});
    }
    if (channels.empty()) return;

    // Keyed tracks share the motion's frame times; constant ones a single time, or the
    // first and last frame when nothing else gives the motion its length.
    const bool anyVarying = std::any_of(channels.begin(), channels.end(), [](const Channel& c) { return c.varying; });
    const std::uint32_t length = std::max<std::uint32_t>(motion.length, 1);
    const std::size_t constantKeys = !anyVarying && length > 1 ? 2 : 1;

    const float end = frameTime(length - 1);
    std::vector<Segment> segments;
    segments.reserve(channels.size() + 2);
    std::size_t frameTimes = 0, constantTimes = 0;
    if (anyVarying) {
        frameTimes = segments.size();
        segments.push_back({"SCALAR", length, nullptr, nullptr, true, end});
    }
    const bool anyConstant = std::any_of(channels.begin(), channels.end(), [](const Channel& c) { return !c.varying; });
    if (anyConstant) {
        constantTimes = segments.size();
        segments.push_back({"SCALAR", constantKeys, nullptr, nullptr, false, end});
    }
    for (const Channel& c : channels)
        segments.push_back(
            {c.path[0] == 'r' ? "VEC4" : "VEC3", c.varying ? length : constantKeys, &motion, c.track, c.varying, 0});

    std::uint64_t bytes = 0;
    std::vector<std::size_t> accessors;
    accessors.reserve(segments.size());
    for (const Segment& segment : segments) {
        gltf::Accessor accessor = gltf::accessor(0, gltf::floatComponent, segment.count, segment.type);
        accessor.byteOffset = bytes;
        bytes += segment.count * segment.components() * sizeof(float);
        accessors.push_back(gltf::addAccessor(plan, std::move(accessor)));
    }
    const std::size_t view = gltf::addBufferView(plan, bytes, 0, [segments = std::move(segments)](OutputFile& out) {
        for (const Segment& segment : segments) writeSegment(out, segment);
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
    animation.samplers.reserve(channels.size());
    animation.channels.reserve(channels.size());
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
    // Two accessors of times per motion and two of keys per track, at most.
    std::size_t accessors = plan.accessors.size();
    for (const Motion& motion : motions.motions) accessors += 2 + 2 * motion.tracks.size();
    plan.accessors.reserve(accessors);
    plan.animations.reserve(plan.animations.size() + motions.motions.size());
    plan.bufferViews.reserve(plan.bufferViews.size() + motions.motions.size());
    for (const Motion& motion : motions.motions) planMotion(plan, motion, motions, nodeOfBone);
}
