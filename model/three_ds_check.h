// The checked subset of a 3DS file that is handed to lib3ds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Walks the chunk tree of a 3DS file and returns a new, well-formed 3DS file that holds
// only what the model uses: per material its name and first texture map name, per
// triangle object its points, texture coordinates, matrix, faces and face material
// groups. Everything copied is checked first: chunk sizes within their parents, counts
// within their chunks, names that fit lib3ds's 64-byte fields, face indices below the
// point count and material-group entries below the face count. Throws LoadFailure with
// the reason when the file breaks any of these.
std::vector<std::uint8_t> checked3dsCopy(std::span<const std::uint8_t> file);
