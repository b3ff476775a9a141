// The crate: a wooden box, open at the front and the back, where two metal grates
// close it. Walls and grates are two-sided so that the inside shows through the holes.
// File coordinates: y up, the crate standing on y = 0, 2 units on each side.
#include <array>

#include "ogf_builder.h"
#include "sample_files.h"

namespace {

using Vec = std::array<float, 3>;

Vec operator+(Vec a, Vec b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec operator*(Vec a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec operator-(Vec a) { return a * -1.0f; }
Vec cross(Vec a, Vec b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// A unit square centred at `centre`, facing `normal`, with `up` as the texture's top.
// Seen from the side the normal points to, the corners run clockwise, which is the
// front-facing order of the files: (b - a) x (c - a) points along the normal.
void addFace(OgfVisual& visual, Vec centre, Vec normal, Vec up) {
    const Vec right = cross(up, -normal);
    const auto base = static_cast<std::uint16_t>(visual.vertices.size());
    const struct {
        float r, u, s, t;
    } corners[4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    for (const auto& c : corners)
        visual.vertices.push_back(OgfVertex{centre + right * c.r + up * c.u, normal, {c.s, c.t}});
    for (int i : {0, 1, 2, 0, 2, 3}) visual.indices.push_back(static_cast<std::uint16_t>(base + i));
}

void addTwoSided(OgfVisual& visual, Vec centre, Vec outward, Vec up) {
    addFace(visual, centre, outward, up);
    addFace(visual, centre, -outward, up);
}

}  // namespace

std::vector<std::uint8_t> crateOgf() {
    OgfVisual wood{"crate\\crate_wood", "models\\model", {}, {}};
    addTwoSided(wood, {0, 2, 0}, {0, 1, 0}, {0, 0, 1});    // top
    addTwoSided(wood, {0, 0, 0}, {0, -1, 0}, {0, 0, 1});   // bottom
    addTwoSided(wood, {-1, 1, 0}, {-1, 0, 0}, {0, 1, 0});  // left
    addTwoSided(wood, {1, 1, 0}, {1, 0, 0}, {0, 1, 0});    // right

    // An alpha-tested shader: not one of the opaque names, no blending word.
    OgfVisual grate{"crate\\crate_grate", "models\\model_aref", {}, {}};
    addTwoSided(grate, {0, 1, -1}, {0, 0, -1}, {0, 1, 0});  // front
    addTwoSided(grate, {0, 1, 1}, {0, 0, 1}, {0, 1, 0});    // back

    const OgfVisual visuals[] = {wood, grate};
    return ogfHierarchy(visuals, "crate\\crate.object");
}
