// How each output format places the model: the axis map of its points and normals,
// whether its texture coordinate v runs the other way, and the order in which a
// triangle's stored corners go out. Every writer takes its format's row from here.
//
// The model's y axis points down and its v runs downwards (v = 0 is the top row of the
// image). Its triangles (i0, i1, i2) run clockwise seen from their front.
// - OBJ, COLLADA, MilkShape and glTF are right-handed with y up: a point goes out as
//   (x, -y, -z), a half turn about x, no mirror; a triangle as (i0, i2, i1), counter-
//   clockwise. OBJ and COLLADA count v upwards (1 - v); MilkShape and glTF as stored.
// - SMD, ASE, STL and DXF have z up: a point goes out as (x, z, -y), which stands the
//   model up without mirroring it; a triangle as (i0, i2, i1), or the same turn started
//   at i2 (i2, i1, i0) in SMD and DXF. SMD and ASE count v upwards.
// - LightWave is left-handed with y up: a point goes out as (x, -y, z), the same place
//   in its left-handed frame, and a triangle as (i0, i1, i2), clockwise as LightWave
//   lists a polygon seen from its visible side; v upwards.
// - OGF undoes the OGF reader's change of sign of y, so geometry read from an OGF file
//   goes back out in the file's own coordinates and corner order.
// Normals (and OGF's bounds) follow the map of the points.
#pragma once

#include <array>
#include <cstdint>

#include "model.h"

// Place k of a written point holds model axis `axis[k]` (0 x, 1 y, 2 z), negated
// when `negate[k]`.
struct AxisMap {
    std::uint8_t axis[3];
    bool negate[3];
};

struct FormatAxes {
    AxisMap points;           // positions, normals and bounds
    bool flipV;               // v goes out as 1 - v
    std::uint8_t corners[3];  // stored corner (0, 1, 2) written first, second, third
};

namespace axes {
inline constexpr AxisMap yUp{{0, 1, 2}, {false, true, true}};   // (x, -y, -z)
inline constexpr AxisMap zUp{{0, 2, 1}, {false, false, true}};  // (x, z, -y)
inline constexpr AxisMap yUpLeftHanded{{0, 1, 2}, {false, true, false}};  // (x, -y, z)

inline constexpr FormatAxes obj{yUp, true, {0, 2, 1}};
inline constexpr FormatAxes ase{zUp, true, {0, 2, 1}};
inline constexpr FormatAxes smd{zUp, true, {2, 1, 0}};
inline constexpr FormatAxes lwo{yUpLeftHanded, true, {0, 1, 2}};
inline constexpr FormatAxes dae{yUp, true, {0, 2, 1}};
// A 3DFACE has four corners: the three of the triangle, then the last one again.
inline constexpr FormatAxes dxf{zUp, false, {2, 1, 0}};
inline constexpr FormatAxes stl{zUp, false, {0, 2, 1}};
inline constexpr FormatAxes ms3d{yUp, false, {0, 2, 1}};
inline constexpr FormatAxes ogf{yUpLeftHanded, false, {0, 1, 2}};
inline constexpr FormatAxes glb{yUp, false, {0, 2, 1}};
}  // namespace axes

// A model point or normal in the format's axes. Negation is exact, so the floats are
// the model's own values.
constexpr std::array<float, 3> mapPoint(const AxisMap& map, float x, float y, float z) {
    const float in[3] = {x, y, z};
    std::array<float, 3> out{};
    for (int k = 0; k < 3; ++k) out[k] = map.negate[k] ? -in[map.axis[k]] : in[map.axis[k]];
    return out;
}
constexpr std::array<float, 3> mapPoint(const AxisMap& map, const Vec3& p) { return mapPoint(map, p.x, p.y, p.z); }
constexpr std::array<float, 3> mapPoint(const AxisMap& map, const Vertex& v) { return mapPoint(map, v.x, v.y, v.z); }

// The texture coordinate v as written, in double so that 1 - v loses nothing before the
// writer rounds it.
constexpr double mapV(const FormatAxes& format, float v) { return format.flipV ? 1.0 - double{v} : double{v}; }

// The index of the c-th corner written of the triangle that starts at stored index t.
constexpr std::size_t cornerAt(const FormatAxes& format, std::size_t t, std::size_t c) { return t + format.corners[c]; }
