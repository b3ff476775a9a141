// The JSON chunk of a glTF plan. Arrays without records and values at their glTF
// defaults are left out.
//
// A plan of many animations has tens of thousands of accessors, samplers and channels,
// and the chunk megabytes of text: it is built a piece at a time in a small buffer,
// from pieces whose lengths are known where they are written, and handed on whenever
// the buffer is full, so that the whole text is never held.
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "gltf_plan.h"
#include "xml_text.h"

namespace gltf {

namespace {

// Room enough for any one number.
constexpr std::size_t numberRoom = 40;

// The shortest decimal that gives back the same value as a double, so that a reader
// that compares in double precision finds exactly the float of the data.
char* formatFloat(char* at, float value) {
    // std::to_chars on a double with no format or precision writes the shortest decimal that reads
    // back as that double, and widening a float to double is exact. For 0.1f the output is
    // 0.10000000149011612 rather than 0.1, because 0.1 would read back as a different double.
    return std::to_chars(at, at + numberRoom, static_cast<double>(value)).ptr;
}

// Text is collected in a fixed buffer of `capacity` bytes and handed to the sink whenever the next
// piece would not fit. `size_` is the filled length and `first_` decides whether the next member
// needs a leading comma. The sink is held by reference, so it must outlive the writer.
class Json {
public:
    // The buffer is left uninitialised, since only its first `size_` bytes are ever handed on.
    explicit Json(const JsonSink& sink) : sink_(sink), text_(std::make_unique_for_overwrite<char[]>(capacity)) {}

    // Hands on what is left.
    void finish() { drain(); }

    void put(std::string_view text) {
        // A piece longer than the whole buffer cannot go through room(), whose request must be at
        // most `capacity`. The buffered text is drained first so that order is kept, then the
        // piece goes straight to the sink.
        if (text.size() > capacity) {
            drain();
            sink_(text);
            return;
        }
        std::memcpy(room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    void put(char c) {
        *room(1) = c;
        ++size_;
    }
    void number(std::uint64_t value) {
        // A full numberRoom is reserved before the digits' length is known, so a drain can come up
        // to 40 bytes early; only the written digits are counted.
        char* at = room(numberRoom);
        size_ += static_cast<std::size_t>(std::to_chars(at, at + numberRoom, value).ptr - at);
    }
    void number(int value) {
        char* at = room(numberRoom);
        size_ += static_cast<std::size_t>(std::to_chars(at, at + numberRoom, value).ptr - at);
    }
    void number(float value) {
        char* at = room(numberRoom);
        size_ += static_cast<std::size_t>(formatFloat(at, value) - at);
    }
    void quoted(const std::string& text) {
        // The escaped form goes through a temporary string. A long string may therefore reach
        // put()'s direct path.
        std::string escaped;
        appendJsonString(text, escaped);
        put('"');
        put(escaped);
        put('"');
    }

    // Objects: open() writes '{', each member() its key after a comma unless it is the
    // object's first, and close() the '}' of an object that is a member itself.
    void open() {
        // first_ = true means the object's first member gets no comma.
        put('{');
        first_ = true;
    }
    void close() {
        // After a nested object closes, the enclosing object already has a member (the nested
        // object's key), so its next member needs a comma.
        put('}');
        first_ = false;
    }
    void member(std::string_view key) {
        if (!first_) put(',');
        first_ = false;
        put('"');
        put(key);
        put("\":");
    }
    // The same for a key written in the source, copied as one piece of known length.
    template <std::size_t n>
    void member(const char (&key)[n]) {
        // The longest write is a comma, two quotes, the key's n - 1 characters and `":`, that is n
        // + 3. For "name" (n = 5) it is `,"name":`, eight characters.
        static_assert(n + 3 <= numberRoom);
        char* at = room(n + 3);
        if (!first_) *at++ = ',';
        first_ = false;
        *at++ = '"';
        std::memcpy(at, key, n - 1);
        std::memcpy(at + n - 1, "\":", 2);
        // The length is taken from where `at` ends, so it is right whether or not the comma was
        // written: the key's n - 1 characters plus the two of `":` end at at + n + 1.
        size_ = static_cast<std::size_t>(at + n + 1 - text_.get());
    }

private:
    // 64 KiB.
    static constexpr std::size_t capacity = 64 << 10;

    // Where the next `n` characters go (n at most `capacity`).
    char* room(std::size_t n) {
        // When fewer than n bytes remain, the buffer is emptied. Because n is at most `capacity`,
        // the request then always fits.
        if (capacity - size_ < n) drain();
        return text_.get() + size_;
    }
    [[gnu::noinline]] void drain() {
        // An empty buffer is not handed on, so finish() after a drain sends nothing more.
        if (size_ > 0) sink_(std::string_view(text_.get(), size_));
        size_ = 0;
    }

    const JsonSink& sink_;
    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0;
    bool first_ = true;
};

// The key is either a literal, which takes the copy-at-once overload, or a std::string or
// string_view, which takes the string_view overload.
template <class Key, class Value>
void member(Json& json, const Key& key, const Value& value) {
    json.member(key);
    if constexpr (std::is_same_v<Value, std::string>) {
        json.quoted(value);
    } else if constexpr (std::is_same_v<Value, const char*>) {
        json.put('"');
        json.put(value);
        json.put('"');
    } else if constexpr (std::is_same_v<Value, bool>) {
        json.put(value ? "true" : "false");
    } else if constexpr (std::is_same_v<Value, float> || std::is_same_v<Value, int>) {
        json.number(value);
    } else {
        // Any other value is brace-converted to uint64_t. A narrowing conversion, such as from a
        // signed type, fails to compile instead of wrapping.
        json.number(std::uint64_t{value});
    }
}

template <class Key, class Value>
void optionalMember(Json& json, const Key& key, const std::optional<Value>& value) {
    // An empty optional writes neither key nor value, which leaves the glTF default.
    if (value) member(json, key, *value);
}

// [a,b,c]
template <class List, class Item>
void list(Json& json, const List& items, Item item) {
    // Commas go between items only; an empty list gives [].
    json.put('[');
    bool first = true;
    for (const auto& element : items) {
        if (!first) json.put(',');
        first = false;
        item(element);
    }
    json.put(']');
}

void indices(Json& json, const std::vector<std::size_t>& values) {
    list(json, values, [&](std::size_t i) { json.number(std::uint64_t{i}); });
}

template <class Floats>
void floats(Json& json, const Floats& values) {
    list(json, values, [&](float f) { json.number(f); });
}

// ,"key":[{...},...] with each object's members from `members`; nothing for an empty
// list.
template <class Record, class Members>
void array(Json& json, std::string_view key, const std::vector<Record>& records, Members members) {
    if (records.empty()) return;
    // The leading comma is always right, because the top-level object already holds "asset",
    // "scene" and "scenes" before any array.
    json.put(",\"");
    json.put(key);
    json.put("\":");
    list(json, records, [&](const Record& record) {
        json.open();
        members(record);
        json.close();
    });
}

}  // namespace

void appendJsonNumber(std::string& json, float value) {
    // The stack buffer of numberRoom bytes gives the same digits the chunk writes for a float.
    char text[numberRoom];
    json.append(text, formatFloat(text, value));
}

std::string gltfJson(const Plan& plan) {
    std::string text;
    // Concatenating the sink's pieces in order yields the whole chunk, unpadded.
    writeGltfJson(plan, [&](std::string_view piece) { text += piece; });
    return text;
}

void writeGltfJson(const Plan& plan, const JsonSink& sink) {
    Json json(sink);
    // There is always exactly one scene, and "scene" names it as index 0.
    json.put("{\"asset\":{\"version\":\"2.0\",\"generator\":\"morvane\"},\"scene\":0,\"scenes\":[{");
    // With no root nodes the scene is written as {}.
    if (!plan.scene.nodes.empty()) {
        json.put("\"nodes\":");
        indices(json, plan.scene.nodes);
    }
    json.put("}]");
    array(json, "nodes", plan.nodes, [&](const Node& node) {
        member(json, "name", node.name);
        optionalMember(json, "mesh", node.mesh);
        optionalMember(json, "skin", node.skin);
        if (!node.children.empty()) {
            json.member("children");
            indices(json, node.children);
        }
        if (node.translation) {
            json.member("translation");
            floats(json, *node.translation);
        }
        if (node.rotation) {
            json.member("rotation");
            floats(json, *node.rotation);
        }
    });
    array(json, "meshes", plan.meshes, [&](const Mesh& mesh) {
        member(json, "name", mesh.name);
        json.member("primitives");
        list(json, mesh.primitives, [&](const Primitive& primitive) {
            json.open();
            json.member("attributes");
            json.open();
            // Attribute names are written unescaped through the string_view key overload.
            for (const auto& [name, accessor] : primitive.attributes) member(json, name, accessor);
            json.close();
            optionalMember(json, "indices", primitive.indices);
            optionalMember(json, "material", primitive.material);
            json.close();
        });
    });
    array(json, "materials", plan.materials, [&](const Material& material) {
        member(json, "name", material.name);
        json.member("pbrMetallicRoughness");
        json.open();
        if (material.baseColorTexture) {
            json.member("baseColorTexture");
            json.open();
            member(json, "index", *material.baseColorTexture);
            json.close();
        }
        member(json, "metallicFactor", material.metallicFactor);
        member(json, "roughnessFactor", material.roughnessFactor);
        json.close();
        // A null alphaMode is glTF's default OPAQUE and is left out, as is doubleSided when false.
        if (material.alphaMode) member(json, "alphaMode", material.alphaMode);
        optionalMember(json, "alphaCutoff", material.alphaCutoff);
        if (material.doubleSided) member(json, "doubleSided", true);
    });
    array(json, "textures", plan.textures, [&](const Texture& texture) {
        member(json, "source", texture.source);
        optionalMember(json, "sampler", texture.sampler);
    });
    array(json, "samplers", plan.samplers, [&](const Sampler& sampler) {
        // A zero field is left unwritten, so a sampler with every field at 0 becomes {}.
        for (const auto& [key, value] : {std::pair{"magFilter", sampler.magFilter}, std::pair{"minFilter", sampler.minFilter},
                                         std::pair{"wrapS", sampler.wrapS}, std::pair{"wrapT", sampler.wrapT}})
            if (value != 0) member(json, key, value);
    });
    array(json, "images", plan.images, [&](const Image& image) {
        member(json, "name", image.name);
        // An image is written either with a uri, or with a bufferView and mimeType, as planGltf
        // fills it.
        if (!image.uri.empty()) member(json, "uri", image.uri);
        if (image.mimeType) member(json, "mimeType", image.mimeType);
        optionalMember(json, "bufferView", image.bufferView);
    });
    array(json, "skins", plan.skins, [&](const Skin& skin) {
        optionalMember(json, "inverseBindMatrices", skin.inverseBindMatrices);
        optionalMember(json, "skeleton", skin.skeleton);
        json.member("joints");
        indices(json, skin.joints);
    });
    array(json, "animations", plan.animations, [&](const Animation& animation) {
        if (!animation.name.empty()) member(json, "name", animation.name);
        json.member("samplers");
        list(json, animation.samplers, [&](const AnimationSampler& sampler) {
            json.open();
            member(json, "input", sampler.input);
            member(json, "output", sampler.output);
            // A null interpolation is glTF's default LINEAR.
            if (sampler.interpolation) member(json, "interpolation", sampler.interpolation);
            json.close();
        });
        json.member("channels");
        list(json, animation.channels, [&](const AnimationChannel& channel) {
            json.open();
            member(json, "sampler", channel.sampler);
            json.member("target");
            json.open();
            member(json, "node", channel.node);
            member(json, "path", channel.path);
            json.close();
            json.close();
        });
        if (!animation.extras.empty()) {
            json.member("extras");
            // The extras text goes out verbatim, so it must already be one valid JSON object.
            json.put(animation.extras);
        }
    });
    array(json, "accessors", plan.accessors, [&](const Accessor& accessor) {
        member(json, "bufferView", accessor.bufferView);
        if (accessor.byteOffset != 0) member(json, "byteOffset", accessor.byteOffset);
        member(json, "componentType", accessor.componentType);
        if (accessor.normalized) member(json, "normalized", true);
        member(json, "count", accessor.count);
        member(json, "type", accessor.type);
        if (!accessor.min.empty()) {
            json.member("min");
            floats(json, accessor.min);
        }
        if (!accessor.max.empty()) {
            json.member("max");
            floats(json, accessor.max);
        }
    });
    array(json, "bufferViews", plan.bufferViews, [&](const BufferView& view) {
        // Every view is in buffer 0, the single binary chunk.
        member(json, "buffer", 0);
        member(json, "byteOffset", view.byteOffset);
        member(json, "byteLength", view.byteLength);
        // byteStride is uint32_t; the explicit uint64_t picks member()'s unsigned branch directly.
        if (view.byteStride != 0) member(json, "byteStride", std::uint64_t{view.byteStride});
        if (view.target != 0) member(json, "target", view.target);
    });
    // The buffer is listed only when the binary chunk has content.
    if (plan.binaryLength > 0) {
        json.put(",\"buffers\":[{\"byteLength\":");
        json.number(plan.binaryLength);
        json.put("}]");
    }
    json.put('}');
    // Without this last drain, up to 64 KiB of buffered text would never reach the sink.
    json.finish();
}

}  // namespace gltf
