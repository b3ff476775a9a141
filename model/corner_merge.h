// Merging identical corners into a compact vertex list.
#pragma once

#include <cstdint>
#include <span>

#include "model.h"

// Fills mesh.vertices and mesh.indices from a corner table and a triangle list of
// corner numbers: each corner number becomes the index of the first vertex that is
// bit-for-bit the same (sameVertex), new vertices being appended in first-use order.
// Runs in time linear in the number of corners. Throws LoadFailure when a corner number
// is outside the table or the mesh would need more vertices than 16-bit indices reach.
void mergeCorners(std::span<const Vertex> cornerTable, std::span<const std::uint32_t> cornerNumbers, Mesh& mesh);
