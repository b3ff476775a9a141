// The readers behind loadModel. Each fills `model` from the whole file's bytes and
// throws LoadFailure (byte_reader.h) with a reason when the file is broken.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "byte_reader.h"
#include "model.h"

// X-Ray OGF; `type` is modeltype::ogf4 or modeltype::ogf3.
void readOgf(std::span<const std::uint8_t> file, ModelType type, Model& model);
// X-Ray editor object.
void readEditorObject(std::span<const std::uint8_t> file, Model& model);
// m2033 model; `type` is modeltype::m2033Header or modeltype::m2033Plain.
void readM2033(std::span<const std::uint8_t> file, ModelType type, Model& model);
// Orion msh; `type` is modeltype::orion101 or modeltype::orion102.
void readOrion(std::span<const std::uint8_t> file, ModelType type, Model& model);
// ds2md mesh list.
void readDs2md(std::span<const std::uint8_t> file, Model& model);
// A DDS image shown on a quad; `fileName` is the model file name as given to loadModel
// (empty when the bytes came from memory) and names the texture.
void readDdsQuad(std::span<const std::uint8_t> file, std::string_view fileName, Model& model);

// Index of the material with exactly these texture and shader names; a new material
// is appended when no earlier one has both.
std::uint32_t findOrAddMaterial(Model& model, std::string textureName, std::string shaderName);

// ---- Shared by the readers -----------------------------------------------------

// A file's vector in the model's axes: y negated.
inline Vec3 negateY(Vec3 v) { return Vec3{v.x, -v.y, v.z}; }

// The sphere around a box: its centre and half its diagonal.
struct Sphere {
    Vec3 center;
    float radius = 0;
};
Sphere sphereAroundBox(Vec3 boxMin, Vec3 boxMax);

// An index list as the chunked formats store it: an unsigned 32-bit count, then that
// many 16-bit indices. Replaces the mesh's indices.
void readIndexList(ByteReader& r, Mesh& mesh);
