// Corner merge with an open-addressing hash table over the five 32-bit words of a
// vertex. The result is the one a search over the earlier vertices gives: the same
// distinct vertices, in first-use order.
#include "corner_merge.h"

#include <cstring>
#include <vector>

#include "byte_reader.h"

namespace {

constexpr std::uint32_t emptySlot = 0xFFFFFFFF;
constexpr std::size_t indexLimit = std::size_t{1} << 16;

std::uint64_t hashVertex(const Vertex& v) {
    std::uint32_t words[5];
    std::memcpy(words, &v, sizeof words);
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t w : words) {
        h ^= w;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

}  // namespace

void mergeCorners(std::span<const Vertex> cornerTable, std::span<const std::uint32_t> cornerNumbers, Mesh& mesh) {
    mesh.vertices.clear();
    mesh.indices.assign(cornerNumbers.size(), 0);

    // Slots hold vertex numbers; the table doubles whenever it would be more than half
    // full, so its size follows the number of distinct vertices, not of corners.
    std::vector<std::uint32_t> slots(64, emptySlot);
    std::size_t mask = slots.size() - 1;
    const auto findSlot = [&](const Vertex& v) {
        std::size_t slot = static_cast<std::size_t>(hashVertex(v)) & mask;
        while (slots[slot] != emptySlot && !sameVertex(mesh.vertices[slots[slot]], v)) slot = (slot + 1) & mask;
        return slot;
    };

    for (std::size_t i = 0; i < cornerNumbers.size(); ++i) {
        const std::uint32_t number = cornerNumbers[i];
        if (number >= cornerTable.size())
            failLoad("corner %u at position %zu is outside the corner table of %zu", number, i, cornerTable.size());
        const Vertex& corner = cornerTable[number];
        std::size_t slot = findSlot(corner);
        if (slots[slot] == emptySlot) {
            if (mesh.vertices.size() == indexLimit)
                failLoad("a mesh needs more than %zu distinct vertices, more than 16-bit indices can name",
                         indexLimit);
            if (2 * (mesh.vertices.size() + 1) > slots.size()) {
                slots.assign(2 * slots.size(), emptySlot);
                mask = slots.size() - 1;
                for (std::size_t k = 0; k < mesh.vertices.size(); ++k)
                    slots[findSlot(mesh.vertices[k])] = static_cast<std::uint32_t>(k);
                slot = findSlot(corner);
            }
            slots[slot] = static_cast<std::uint32_t>(mesh.vertices.size());
            mesh.vertices.push_back(corner);
        }
        mesh.indices[i] = static_cast<Index>(slots[slot]);
    }
}
