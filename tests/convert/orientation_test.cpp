// Every format must show the model the same way round. A lopsided tetrahedron with a
// different texture coordinate at each corner goes through each writer and then through
// assimp ("assimp export file out.obj"); what assimp reads back must be a proper rotation
// of the OBJ output (never its mirror image), face outwards, keep each corner's texture
// coordinate, and carry normals that agree with the winding of their faces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <sstream>

#include "assimp_info.h"
#include "writer_test_support.h"
#include "call_writer.h"
#include "writers.h"

namespace {

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec& a) { return std::sqrt(dot(a, a)); }

// The corners lie at distances 0, 1, 2 and 3 from the first one, which stays at the
// origin under any rotation or mirroring, so a corner is known by its distance.
constexpr Vertex corners[4] = {
    {0, 0, 0, 0.125f, 0.25f},
    {1, 0, 0, 0.875f, 0.125f},
    {0, 2, 0, 0.25f, 0.75f},
    {0, 0, 3, 0.625f, 0.5f},
};

// The faces in the model's winding: the readers store triangles whose corners run
// clockwise seen from outside, with the normal (p2 - p0) x (p1 - p0) pointing out
// (see computeFaceNormals).
Model tetrahedron() {
    const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    Mesh mesh;
    for (const auto& face : faces) {
        Vec p[3];
        for (int c = 0; c < 3; ++c) {
            const Vertex& v = corners[face[c]];
            p[c] = {v.x, v.y, v.z};
            mesh.indices.push_back(static_cast<Index>(mesh.vertices.size()));
            mesh.vertices.push_back(v);
        }
        const Vec n = cross(sub(p[2], p[0]), sub(p[1], p[0]));
        const double l = length(n);
        for (int c = 0; c < 3; ++c)
            mesh.normals.push_back({float(n[0] / l), float(n[1] / l), float(n[2] / l)});
    }
    return makeModel({mesh}, {makeMaterial("tetra")});
}

// One face corner as assimp wrote it to OBJ.
struct Corner {
    Vec position;
    std::optional<std::array<double, 2>> uv;
    std::optional<Vec> normal;
};
using Face = std::array<Corner, 3>;

// The triangles of an OBJ file ("v", "vt", "vn" and "f a/b/c" lines, 1-based).
std::vector<Face> readObjFaces(const std::string& text) {
    std::vector<Vec> positions, normals;
    std::vector<std::array<double, 2>> uvs;
    std::vector<Face> faces;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "v" || tag == "vn") {
            Vec p{};
            in >> p[0] >> p[1] >> p[2];
            (tag == "v" ? positions : normals).push_back(p);
        } else if (tag == "vt") {
            std::array<double, 2> t{};
            in >> t[0] >> t[1];
            uvs.push_back(t);
        } else if (tag == "f") {
            std::vector<Corner> polygon;
            for (std::string corner; in >> corner;) {
                int numbers[3] = {0, 0, 0};
                std::istringstream parts(corner);
                std::string part;
                for (int k = 0; k < 3 && std::getline(parts, part, '/'); ++k)
                    numbers[k] = part.empty() ? 0 : std::stoi(part);
                Corner c;
                c.position = positions.at(std::size_t(numbers[0] - 1));
                if (numbers[1] > 0) c.uv = uvs.at(std::size_t(numbers[1] - 1));
                if (numbers[2] > 0) c.normal = normals.at(std::size_t(numbers[2] - 1));
                polygon.push_back(c);
            }
            // A quad (DXF's 3DFACE repeats its last corner) is a triangle.
            if (polygon.size() == 4 && length(sub(polygon[3].position, polygon[2].position)) < 1e-6)
                polygon.pop_back();
            EXPECT_EQ(polygon.size(), 3u) << line;
            if (polygon.size() == 3) faces.push_back({polygon[0], polygon[1], polygon[2]});
        }
    }
    return faces;
}

int cornerNumber(const Vec& position) { return static_cast<int>(std::lround(length(position))); }

// The columns are where corners 1, 2 and 3 went, divided by their distances: the
// linear map from the model's axes to the imported ones.
double axisMapDeterminant(const std::vector<Face>& faces) {
    Vec column[4] = {};
    for (const Face& f : faces)
        for (const Corner& c : f) {
            const int k = cornerNumber(c.position);
            for (int i = 0; i < 3; ++i) column[k][i] = c.position[i] / std::max(k, 1);
        }
    return dot(column[1], cross(column[2], column[3]));
}

double signedVolume(const std::vector<Face>& faces) {
    double volume = 0;
    for (const Face& f : faces) volume += dot(f[0].position, cross(f[1].position, f[2].position)) / 6;
    return volume;
}

// What assimp's normals are for a format.
enum class Normals {
    written,  // ours: each must be the face's own normal
    rebuilt,  // assimp smooths over the faces (ASE smoothing groups, LWO smoothing angle)
              // from their winding: each must point away from the middle of the solid
    none,     // assimp's own guess from the file, not checked
};

struct Format {
    const char* extension;
    Writer writer;
    bool hasUv;
    Normals normals;
};

// New formats join here.
constexpr Format formats[] = {
    {"obj", writeObj, true, Normals::written},   {"ase", writeAse, true, Normals::rebuilt},
    {"smd", writeSmd, true, Normals::written},   {"lwo", writeLwo, true, Normals::rebuilt},
    {"dae", writeDae, true, Normals::written},   {"dxf", writeDxf, false, Normals::none},
    {"stl", writeStl, false, Normals::written},  {"ms3d", writeMs3d, true, Normals::written},
    {"glb", writeGlb, true, Normals::written},
};

std::vector<Face> throughAssimp(const Format& format, const Model& model, const std::string& dir) {
    const std::string written = dir + "/tetra." + format.extension;
    const std::string imported = dir + "/" + format.extension + "-imported.obj";
    std::string error;
    EXPECT_TRUE(callWriter(format.writer, written, model, error)) << error;
    const ProcessResult r = runProcess("assimp", {"export", written, imported});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return readObjFaces(readText(imported));
}

TEST(Orientation, EveryFormatShowsTheModelAsTheObjDoes) {
    if (!haveAssimp()) GTEST_SKIP() << "assimp is not installed";
    const std::string dir = scratchDir();
    const Model model = tetrahedron();
    const double objDeterminant = axisMapDeterminant(throughAssimp(formats[0], model, dir));
    ASSERT_NEAR(std::abs(objDeterminant), 1.0, 1e-4);

    for (const Format& format : formats) {
        SCOPED_TRACE(format.extension);
        const std::vector<Face> faces = throughAssimp(format, model, dir);
        ASSERT_EQ(faces.size(), 4u);
        // Handedness: a rotation of the OBJ output, not a mirror image.
        EXPECT_NEAR(axisMapDeterminant(faces), objDeterminant, 1e-4);
        // Facing: the corners of each face run counter-clockwise seen from outside.
        EXPECT_NEAR(signedVolume(faces), 1.0, 1e-4);
        // Texture orientation: each corner keeps its coordinate, v running upwards as
        // OBJ has it. Normals: on the side that the winding faces. (Formats that carry
        // no texture coordinates or normals are not asked; assimp makes up its own.)
        Vec middle{};
        for (const Face& f : faces)
            for (const Corner& c : f)
                for (int i = 0; i < 3; ++i) middle[i] += c.position[i] / 12;
        int wrongUv = 0, wrongNormals = 0;
        for (const Face& f : faces) {
            const Vec winding = cross(sub(f[1].position, f[0].position), sub(f[2].position, f[0].position));
            for (const Corner& c : f) {
                const Vertex& expected = corners[cornerNumber(c.position)];
                if (format.hasUv && (!c.uv || std::abs((*c.uv)[0] - expected.u) > 1e-5 ||
                                     std::abs((*c.uv)[1] - (1.0 - expected.v)) > 1e-5))
                    ++wrongUv;
                if (format.normals == Normals::written &&
                    (!c.normal || dot(*c.normal, winding) / length(winding) < 0.99))
                    ++wrongNormals;
                if (format.normals == Normals::rebuilt && (!c.normal || dot(*c.normal, sub(c.position, middle)) <= 0))
                    ++wrongNormals;
            }
        }
        EXPECT_EQ(wrongUv, 0) << "corners with another texture coordinate";
        EXPECT_EQ(wrongNormals, 0) << "corners whose normal disagrees with the winding";
    }
}

}  // namespace
