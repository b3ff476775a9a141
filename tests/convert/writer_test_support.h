// Small models built in code, a scratch directory per test, and readers for the bytes
// that the writers produce.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model.h"

// One mesh from its vertices and indices; normal k is (0, k, 1) unless given.
inline Mesh makeMesh(std::vector<Vertex> vertices, std::vector<Index> indices, std::uint32_t material = 0,
                     std::vector<Normal> normals = {}) {
    Mesh mesh;
    if (normals.empty())
        for (std::size_t k = 0; k < vertices.size(); ++k) normals.push_back({0, float(k), 1});
    mesh.vertices = std::move(vertices);
    mesh.normals = std::move(normals);
    mesh.indices = std::move(indices);
    mesh.materialIndex = material;
    return mesh;
}

// `count` distinct vertices (k, 2k, 3k) with texture coordinates (k/4, 1 - k/4).
inline std::vector<Vertex> rampVertices(std::size_t count) {
    std::vector<Vertex> vertices(count);
    for (std::size_t k = 0; k < count; ++k) {
        const float f = float(k);
        vertices[k] = {f, 2 * f, 3 * f, f / 4, 1 - f / 4};
    }
    return vertices;
}

inline Material makeMaterial(std::string texture, std::string shader = "default") {
    Material m;
    m.textureName = std::move(texture);
    m.shaderName = std::move(shader);
    return m;
}

inline Model makeModel(std::vector<Mesh> meshes, std::vector<Material> materials) {
    Model model;
    model.meshes = std::move(meshes);
    model.materials = std::move(materials);
    for (const Mesh& m : model.meshes) {
        model.vertexTotal += vertexCount(m);
        model.indexTotal += indexCount(m);
    }
    return model;
}

// Where this test process keeps its files; removed when the process's tests end.
inline std::filesystem::path scratchRoot() {
    return std::filesystem::temp_directory_path() / ("lumeno-writers-" + std::to_string(::getpid()));
}

class ScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(scratchRoot(), ignored);
    }
};
inline ::testing::Environment* const scratchCleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// A directory of its own for the running test, emptied first.
inline std::string scratchDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    for (char& c : name)
        if (c == '/') c = '-';
    const auto dir = scratchRoot() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readText(const std::string& path) {
    const auto bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Writes a file, creating its folder first.
inline void saveFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian values at a byte offset.
inline std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, &b.at(at + 1) - 1, 2);
    return v;
}
inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b.at(at + 3) - 3, 4);
    return v;
}
inline float leF32(const std::vector<std::uint8_t>& b, std::size_t at) {
    float v;
    std::memcpy(&v, &b.at(at + 3) - 3, 4);
    return v;
}
inline std::string textAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
    return {b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + size)};
}
