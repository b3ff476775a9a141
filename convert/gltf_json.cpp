// The JSON chunk of a glTF plan. Arrays without records and values at their glTF
// defaults are left out.
#include <charconv>
#include <optional>
#include <type_traits>

#include "gltf_plan.h"
#include "xml_text.h"

namespace gltf {

// The shortest decimal that gives back the same value as a double, so that a reader
// that compares in double precision finds exactly the float of the data.
void appendJsonNumber(std::string& json, float value) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value)).ptr;
    json.append(text, end);
}

namespace {

void appendNumber(std::string& json, float value) { appendJsonNumber(json, value); }

void appendNumber(std::string& json, std::uint64_t value) { json += std::to_string(value); }
void appendNumber(std::string& json, int value) { json += std::to_string(value); }

void appendString(std::string& json, const std::string& text) {
    json += '"';
    appendJsonString(text, json);
    json += '"';
}

// ,"key":value
template <class Value>
void appendMember(std::string& json, const char* key, const Value& value) {
    json += ",\"";
    json += key;
    json += "\":";
    if constexpr (std::is_same_v<Value, std::string>) {
        appendString(json, value);
    } else if constexpr (std::is_same_v<Value, const char*>) {
        json += '"';
        json += value;
        json += '"';
    } else if constexpr (std::is_same_v<Value, bool>) {
        json += value ? "true" : "false";
    } else if constexpr (std::is_same_v<Value, float>) {
        appendNumber(json, value);
    } else if constexpr (std::is_same_v<Value, int>) {
        appendNumber(json, value);
    } else {
        appendNumber(json, std::uint64_t{value});
    }
}

template <class Value>
void appendOptional(std::string& json, const char* key, const std::optional<Value>& value) {
    if (value) appendMember(json, key, *value);
}

// [a,b,c]
template <class List, class Item>
void appendList(std::string& json, const List& list, Item item) {
    json += '[';
    bool first = true;
    for (const auto& element : list) {
        if (!first) json += ',';
        first = false;
        item(element);
    }
    json += ']';
}

void appendIndices(std::string& json, const std::vector<std::size_t>& indices) {
    appendList(json, indices, [&](std::size_t i) { appendNumber(json, std::uint64_t{i}); });
}

template <class Floats>
void appendFloats(std::string& json, const Floats& values) {
    appendList(json, values, [&](float f) { appendNumber(json, f); });
}

// ,"key":[{...},...] with each object's members from `members`, which writes them
// each with a leading comma; nothing for an empty list.
template <class Record, class Members>
void appendArray(std::string& json, const char* key, const std::vector<Record>& records, Members members) {
    if (records.empty()) return;
    json += ",\"";
    json += key;
    json += "\":";
    appendList(json, records, [&](const Record& record) {
        const std::size_t open = json.size();
        json += '{';
        members(record);
        if (json.size() > open + 1 && json[open + 1] == ',') json.erase(open + 1, 1);
        json += '}';
    });
}

}  // namespace

std::string gltfJson(const Plan& plan) {
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"morvane\"},\"scene\":0,\"scenes\":[{";
    if (!plan.scene.nodes.empty()) {
        json += "\"nodes\":";
        appendIndices(json, plan.scene.nodes);
    }
    json += "}]";
    appendArray(json, "nodes", plan.nodes, [&](const Node& node) {
        appendMember(json, "name", node.name);
        appendOptional(json, "mesh", node.mesh);
        appendOptional(json, "skin", node.skin);
        if (!node.children.empty()) {
            json += ",\"children\":";
            appendIndices(json, node.children);
        }
        if (node.translation) {
            json += ",\"translation\":";
            appendFloats(json, *node.translation);
        }
        if (node.rotation) {
            json += ",\"rotation\":";
            appendFloats(json, *node.rotation);
        }
    });
    appendArray(json, "meshes", plan.meshes, [&](const Mesh& mesh) {
        appendMember(json, "name", mesh.name);
        json += ",\"primitives\":";
        appendList(json, mesh.primitives, [&](const Primitive& primitive) {
            json += "{\"attributes\":{";
            bool first = true;
            for (const auto& [name, accessor] : primitive.attributes) {
                if (!first) json += ',';
                first = false;
                appendString(json, name);
                json += ':';
                appendNumber(json, std::uint64_t{accessor});
            }
            json += '}';
            appendOptional(json, "indices", primitive.indices);
            appendOptional(json, "material", primitive.material);
            json += '}';
        });
    });
    appendArray(json, "materials", plan.materials, [&](const Material& material) {
        appendMember(json, "name", material.name);
        json += ",\"pbrMetallicRoughness\":{";
        if (material.baseColorTexture) {
            json += "\"baseColorTexture\":{\"index\":";
            appendNumber(json, std::uint64_t{*material.baseColorTexture});
            json += "},";
        }
        json += "\"metallicFactor\":";
        appendNumber(json, material.metallicFactor);
        json += ",\"roughnessFactor\":";
        appendNumber(json, material.roughnessFactor);
        json += '}';
        if (material.alphaMode) appendMember(json, "alphaMode", material.alphaMode);
        appendOptional(json, "alphaCutoff", material.alphaCutoff);
        if (material.doubleSided) appendMember(json, "doubleSided", true);
    });
    appendArray(json, "textures", plan.textures, [&](const Texture& texture) {
        appendMember(json, "source", texture.source);
        appendOptional(json, "sampler", texture.sampler);
    });
    appendArray(json, "samplers", plan.samplers, [&](const Sampler& sampler) {
        for (const auto& [key, value] : {std::pair{"magFilter", sampler.magFilter}, std::pair{"minFilter", sampler.minFilter},
                                         std::pair{"wrapS", sampler.wrapS}, std::pair{"wrapT", sampler.wrapT}})
            if (value != 0) appendMember(json, key, value);
    });
    appendArray(json, "images", plan.images, [&](const Image& image) {
        appendMember(json, "name", image.name);
        if (!image.uri.empty()) appendMember(json, "uri", image.uri);
        if (image.mimeType) appendMember(json, "mimeType", image.mimeType);
        appendOptional(json, "bufferView", image.bufferView);
    });
    appendArray(json, "skins", plan.skins, [&](const Skin& skin) {
        appendOptional(json, "inverseBindMatrices", skin.inverseBindMatrices);
        appendOptional(json, "skeleton", skin.skeleton);
        json += ",\"joints\":";
        appendIndices(json, skin.joints);
    });
    appendArray(json, "animations", plan.animations, [&](const Animation& animation) {
        if (!animation.name.empty()) appendMember(json, "name", animation.name);
        json += ",\"samplers\":";
        appendList(json, animation.samplers, [&](const AnimationSampler& sampler) {
            json += "{\"input\":";
            appendNumber(json, std::uint64_t{sampler.input});
            appendMember(json, "output", sampler.output);
            if (sampler.interpolation) appendMember(json, "interpolation", sampler.interpolation);
            json += '}';
        });
        json += ",\"channels\":";
        appendList(json, animation.channels, [&](const AnimationChannel& channel) {
            json += "{\"sampler\":";
            appendNumber(json, std::uint64_t{channel.sampler});
            json += ",\"target\":{\"node\":";
            appendNumber(json, std::uint64_t{channel.node});
            appendMember(json, "path", channel.path);
            json += "}}";
        });
        if (!animation.extras.empty()) json += ",\"extras\":" + animation.extras;
    });
    appendArray(json, "accessors", plan.accessors, [&](const Accessor& accessor) {
        appendMember(json, "bufferView", accessor.bufferView);
        if (accessor.byteOffset != 0) appendMember(json, "byteOffset", accessor.byteOffset);
        appendMember(json, "componentType", accessor.componentType);
        if (accessor.normalized) appendMember(json, "normalized", true);
        appendMember(json, "count", accessor.count);
        appendMember(json, "type", accessor.type);
        if (!accessor.min.empty()) {
            json += ",\"min\":";
            appendFloats(json, accessor.min);
        }
        if (!accessor.max.empty()) {
            json += ",\"max\":";
            appendFloats(json, accessor.max);
        }
    });
    appendArray(json, "bufferViews", plan.bufferViews, [&](const BufferView& view) {
        json += ",\"buffer\":0";
        appendMember(json, "byteOffset", view.byteOffset);
        appendMember(json, "byteLength", view.byteLength);
        if (view.byteStride != 0) appendMember(json, "byteStride", std::uint64_t{view.byteStride});
        if (view.target != 0) appendMember(json, "target", view.target);
    });
    if (plan.binaryLength > 0) {
        json += ",\"buffers\":[{\"byteLength\":";
        appendNumber(json, plan.binaryLength);
        json += "}]";
    }
    json += '}';
    return json;
}

}  // namespace gltf
