// Reads back what the glTF writer produces: the chunks of a .glb file, its JSON, the
// values of an accessor, and the pixels of an embedded PNG image.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// The two chunks of a .glb: its parsed JSON and its binary buffer, which stays empty when the file
// has no binary chunk.
struct Glb {
    nlohmann::json json;
    std::vector<std::uint8_t> bin;
};

// Splits a .glb file into its JSON and its binary chunk; throws on a malformed file.
inline Glb parseGlb(const std::vector<std::uint8_t>& file) {
    // Reads a 32-bit field in host byte order, throwing rather than reading past the end of the
    // file.
    const auto u32 = [&](std::size_t at) {
        if (at + 4 > file.size()) throw std::runtime_error("glb: cut off at byte " + std::to_string(at));
        std::uint32_t v;
        std::memcpy(&v, file.data() + at, 4);
        return v;
    };
    // The header's three words must be the expected magic value, version 2 and a total length
    // equal to the file size. A file shorter than 12 bytes throws from u32.
    if (u32(0) != 0x46546C67 || u32(4) != 2 || u32(8) != file.size()) throw std::runtime_error("glb: bad header");
    Glb glb;
    std::size_t at = 12;
    // Chunk 0 must have the type parsed as JSON and chunk 1 the binary type. Any other type, or a
    // third chunk, throws, so an accepted file has one or two chunks.
    for (int chunk = 0; at < file.size(); ++chunk) {
        const std::uint32_t length = u32(at), type = u32(at + 4);
        // A chunk length must be a multiple of 4, and the chunk must lie wholly inside the file.
        if (length % 4 != 0 || at + 8 + length > file.size()) throw std::runtime_error("glb: bad chunk length");
        const auto* data = file.data() + at + 8;
        if (chunk == 0 && type == 0x4E4F534A)
            glb.json = nlohmann::json::parse(data, data + length);
        else if (chunk == 1 && type == 0x004E4942)
            glb.bin.assign(data, data + length);
        else
            throw std::runtime_error("glb: unexpected chunk " + std::to_string(chunk));
        at += 8 + length;
    }
    return glb;
}

// The components of accessor `index`, converted to T (floats, or integer indices).
template <class T>
std::vector<T> accessorValues(const Glb& glb, std::size_t index) {
    const auto& accessor = glb.json.at("accessors").at(index);
    const auto& view = glb.json.at("bufferViews").at(accessor.at("bufferView").get<std::size_t>());
    const std::string type = accessor.at("type");
    // Types not listed here, such as VEC4, count as 4 components.
    const std::size_t components =
        type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "MAT4" ? 16 : 4;
    const int componentType = accessor.at("componentType");
    // Component type 5121 reads 1 byte, 5123 reads 2, and every other type reads 4.
    const std::size_t size = componentType == 5121 ? 1 : componentType == 5123 ? 2 : 4;
    const std::size_t elements = accessor.at("count").get<std::size_t>(), count = elements * components;
    // Elements follow each other at the view's stride, or packed without one.
    const std::size_t stride = view.value("byteStride", components * size);
    const std::size_t offset = view.at("byteOffset").get<std::size_t>() + accessor.value("byteOffset", std::size_t{0});
    // Reach is the span from the first element to the end of the last. For 10 VEC3 floats at a
    // stride of 16 it is 9 × 16 + 12 = 156.
    const std::size_t reach = elements == 0 ? 0 : (elements - 1) * stride + components * size;
    // The span is checked against both the binary chunk and the view's own length, so an accessor
    // cannot read into a neighbouring view.
    if (offset + reach > glb.bin.size() ||
        accessor.value("byteOffset", std::size_t{0}) + reach > view.at("byteLength").get<std::size_t>())
        throw std::runtime_error("accessor " + std::to_string(index) + " reaches past its data");
    std::vector<T> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Element i / components starts stride bytes after the previous element, and component i %
        // components sits size bytes further on. With VEC3 floats at stride 16, i = 4 reads from
        // offset + 16 + 4.
        const std::uint8_t* p = glb.bin.data() + offset + i / components * stride + i % components * size;
        if (componentType == 5126) {
            float f;
            std::memcpy(&f, p, 4);
            values[i] = static_cast<T>(f);
        } else if (componentType == 5125) {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            values[i] = static_cast<T>(u);
        } else if (componentType == 5121) {
            values[i] = static_cast<T>(*p);
        } else {
            std::uint16_t u;
            std::memcpy(&u, p, 2);
            values[i] = static_cast<T>(u);
        }
    }
    return values;
}

struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
};

// The PNG of image `index`, decoded to RGBA.
inline DecodedPng embeddedImage(const Glb& glb, std::size_t index) {
    // Finds the bufferView of image index; an image without a bufferView throws from at().
    const auto& view = glb.json.at("bufferViews").at(glb.json.at("images").at(index).at("bufferView").get<std::size_t>());
    const std::size_t offset = view.at("byteOffset"), length = view.at("byteLength");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The view's range is checked against the binary chunk before libpng reads the header from
    // memory.
    if (offset + length > glb.bin.size() || !png_image_begin_read_from_memory(&image, glb.bin.data() + offset, length))
        throw std::runtime_error("image " + std::to_string(index) + " is not a PNG");
    // Set after the header is read, so that finishing the read converts whatever the PNG holds to
    // 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE sizes the buffer for the width, height and requested format. The row stride
    // of 0 below asks for packed rows, top row first.
    DecodedPng decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        throw std::runtime_error("image " + std::to_string(index) + ": " + image.message);
    return decoded;
}
