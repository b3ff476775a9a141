// drawModel on an OSMesa context: the three render modes, the render state of every
// class of material flags, and the indexed draw against per-index submission.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "draw_immediate.h"
#include "draw_model.h"
#include "draw_model_reference.h"
#include "osmesa_context.h"

namespace {

using Colour = std::array<int, 3>;

// A rectangle in normalised device coordinates at depth z, wound clockwise on
// screen (front-facing) unless `backFacing`; its normals point at the viewer.
Mesh rectangle(float x0, float y0, float x1, float y1, float z, std::uint32_t material, bool backFacing = false) {
    Mesh mesh;
    mesh.vertices = {{x0, y0, z, 0, 0}, {x0, y1, z, 0, 1}, {x1, y1, z, 1, 1}, {x1, y0, z, 1, 0}};
    mesh.normals.assign(4, Vec3{0, 0, 1});
    // Swapping the second and third index of each triangle reverses the winding, which makes the
    // rectangle back-facing under glFrontFace(GL_CW).
    mesh.indices = backFacing ? std::vector<Index>{0, 2, 1, 0, 3, 2} : std::vector<Index>{0, 1, 2, 0, 2, 3};
    mesh.materialIndex = material;
    mesh.visibility = 1;
    return mesh;
}

// Colours are passed as ints and narrowed to bytes, so the intended range is 0 to 255 per channel.
Material material(MaterialFlags flags, GLuint texture, Colour lit = {0, 0, 0}, Colour unlit = {0, 0, 0}) {
    Material m;
    m.flags = flags;
    m.texture = texture;
    for (int c = 0; c < 3; ++c) {
        m.litColor[c] = static_cast<std::uint8_t>(lit[c]);
        m.unlitColor[c] = static_cast<std::uint8_t>(unlit[c]);
    }
    return m;
}

// Creates a 2x2 RGBA texture and leaves it bound. Nearest filtering puts each texel on screen
// without mixing.
GLuint texture2x2(const std::array<std::uint8_t, 16>& rgba) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// All four texels are the same, so the centre pixel does not depend on where the texture is
// sampled.
GLuint solidTexture(Colour c, std::uint8_t alpha) {
    const auto r = static_cast<std::uint8_t>(c[0]), g = static_cast<std::uint8_t>(c[1]), b = static_cast<std::uint8_t>(c[2]);
    return texture2x2({r, g, b, alpha, r, g, b, alpha, r, g, b, alpha, r, g, b, alpha});
}

class DrawTest : public testing::Test {
protected:
    static constexpr int size = 32;
    static constexpr Colour background = {40, 80, 160};

    void SetUp() override {
        // The state a viewer sets up at start-up.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_COLOR_MATERIAL);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_VERTEX_ARRAY);
        // Black ambient light and one white light along +z: a normal facing the viewer gets full
        // diffuse, so a lit surface shows its lit colour unchanged.
        const float black[] = {0, 0, 0, 1}, white[] = {1, 1, 1, 1}, towardsViewer[] = {0, 0, 1, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        // A w of 0 makes the position a direction, so every pixel is lit the same way.
        glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
        glEnable(GL_LIGHT0);
        clear();
    }

    void clear() {
        glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 0);
        // Depth is cleared as well, so nothing from an earlier case can hide the next rectangle.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Client arrays as the render-mode command leaves them.
    void enterMode(int renderMode) {
        // Only render mode 2 draws textures, so only it needs texture coordinate arrays; the other
        // modes turn them off.
        if (renderMode == 2)
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    Colour pixel(int x, int y) const {
        const auto p = context_.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Pixel (16, 16) lies inside every full-screen rectangle.
    Colour centre() const { return pixel(size / 2, size / 2); }

    // Every state that drawing switches on is off again, and culling is back on.
    void expectStateRestored() const {
        // Drawing may switch lighting, blending, alpha test, textures and normal arrays on for a
        // material. All must be off afterwards, and culling, which some passes turn off to draw
        // back faces, must be on again.
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }

    OsMesaContext context_{size, size};
};

// A tolerance of 2 per channel absorbs rounding in lighting and blending.
void expectNear(Colour actual, Colour expected, int tolerance = 2) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c << " of (" << actual[0] << ", "
                                                       << actual[1] << ", " << actual[2] << ")";
}

TEST_F(DrawTest, WireframeDrawsEachTriangleAsBlackOutline) {
    Model model;
    model.materials = {material(0, 0, {200, 200, 200}, {200, 200, 200})};
    Mesh triangle;
    triangle.vertices = {{-0.8f, -0.8f, 0, 0, 0}, {-0.8f, 0.8f, 0, 0, 0}, {0.8f, -0.8f, 0, 0, 0}};
    triangle.normals.assign(3, Vec3{0, 0, 1});
    // Five indices hold one whole triangle; the last two are dropped.
    triangle.indices = {0, 1, 2, 0, 1};  // a trailing partial triangle is ignored
    triangle.visibility = 1;
    model.meshes = {triangle};
    enterMode(0);
    drawModel(model, 0, 1);  // the light mode is ignored

    EXPECT_EQ(pixel(10, 10), background) << "inside stays unfilled";
    // The left edge lies at x = -0.8, near pixel 3.2 of 32, so columns 1 to 5 on row 16 must cross
    // it in at least one black pixel.
    int blackOnLeftEdge = 0;
    for (int x = 1; x <= 5; ++x) blackOnLeftEdge += pixel(x, 16) == Colour{0, 0, 0};
    EXPECT_GE(blackOnLeftEdge, 1);
    expectStateRestored();
}

TEST_F(DrawTest, SolidModeUsesUnlitOrLitColourAndSkipsCulledMeshes) {
    const Colour lit = {180, 140, 100}, unlit = {60, 200, 20};
    struct Case {
        int lightMode;
        std::uint8_t visibility;
        Colour expected;
    };
    // Light mode 0 shows the unlit colour, and modes 1 and 2 show the lit one. Visibility 2 still
    // draws, while visibility 0 leaves the background.
    const Case cases[] = {{0, 1, unlit}, {1, 1, lit}, {2, 2, lit}, {0, 0, background}, {1, 0, background}};
    for (const Case& c : cases) {
        SCOPED_TRACE("light mode " + std::to_string(c.lightMode) + ", visibility " + std::to_string(c.visibility));
        Model model;
        model.materials = {material(0, 0, lit, unlit)};  // untextured meshes are drawn in solid mode
        model.meshes = {rectangle(-1, -1, 1, 1, 0, 0)};
        model.meshes[0].visibility = c.visibility;
        clear();
        enterMode(1);
        drawModel(model, 1, c.lightMode);
        expectNear(centre(), c.expected);
        expectStateRestored();
    }
}

// One rectangle of one material over the background, for each class of flags.
TEST_F(DrawTest, TexturedModeAppliesEachFlagsClass) {
    const Colour texel = {200, 100, 20};
    const Colour bg = background;
    // The expected result of blending the texel over the background with the given factors,
    // clamped at 255 as the framebuffer clamps.
    const auto blend = [&](double srcFactor, double dstFactor) {
        Colour out;
        for (int c = 0; c < 3; ++c) out[c] = std::min(255, static_cast<int>(std::lround(texel[c] * srcFactor + bg[c] * dstFactor)));
        return out;
    };
    // Alpha 64 as a byte is 64/255 in the blend. For red, source-alpha gives 200*0.251 + 40*0.749
    // ≈ 80, additive under one minus alpha gives ≈ 230, and additive under alpha gives ≈ 210.
    const double quarter = 64 / 255.0;  // distinct results for all three blends
    struct Case {
        const char* what;
        MaterialFlags flags;
        std::uint8_t alpha;
        bool lit;
        bool backFacing;
        bool textured;
        Colour expected;
    };
    // By the flag values used here, bit 0 turns on the alpha test and bits 1 and 2 pick the blend.
    // Value 8 marks a material drawn only when lit; flags 8 alone draws opaque.
    const Case cases[] = {
        {"opaque", 0, 64, false, false, true, texel},
        {"opaque, back-facing: culled", 0, 255, false, true, true, bg},
        {"no texture: not drawn", 0, 255, false, false, false, bg},
        {"alpha test 0.5 drops alpha 0.25", 1, 64, false, false, true, bg},
        {"alpha test 0.5 keeps alpha 0.75", 1, 192, false, false, true, texel},
        {"second pass draws back faces", 1, 255, false, true, true, texel},
        {"alpha test 0.0 drops alpha 0", 3, 0, false, false, true, bg},
        {"alpha test 0.0 with source-alpha blend", 3, 64, false, false, true, blend(quarter, 1 - quarter)},
        {"source-alpha blend", 2, 64, false, false, true, blend(quarter, 1 - quarter)},
        {"additive blend under one minus alpha", 4, 64, true, false, true, blend(1, 1 - quarter)},
        {"additive blend under alpha", 6, 64, true, false, true, blend(1, quarter)},
        {"lit-only material, unlit: not drawn", 9, 255, false, false, true, bg},
        {"lit-only material, lit: alpha test 0.0", 9, 64, true, false, true, texel},
        {"light mark alone is opaque", 8, 255, false, false, true, texel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model;
        // Texture 0 stands for no texture, and deleting name 0 at the end is ignored by GL.
        const GLuint texture = c.textured ? solidTexture(texel, c.alpha) : 0;
        model.materials = {material(c.flags, texture)};
        model.meshes = {rectangle(-1, -1, 1, 1, 0, 0, c.backFacing)};
        clear();
        enterMode(2);
        drawModel(model, 2, c.lit ? 1 : 0);
        expectNear(centre(), c.expected);
        expectStateRestored();
        glDeleteTextures(1, &texture);
    }
}

TEST_F(DrawTest, MaterialStateFollowsTheFlags) {
    // Covers all 16 combinations of the four flag bits.
    for (int f = 0; f < 16; ++f) {
        const auto flags = static_cast<MaterialFlags>(f);
        SCOPED_TRACE("flags " + std::to_string(f));
        // Lighting is switched on first, so the test can see additive blends turn it off and
        // restoreMaterialState(true) turn it back on.
        glEnable(GL_LIGHTING);
        applyMaterialState(flags);
        // Blend value 2 is source alpha over one minus source alpha, 4 is one over one minus
        // source alpha, and 6 is one over source alpha.
        const int blend = f & 6;
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), (f & 1) ? GL_TRUE : GL_FALSE);
        GLfloat reference = -1;
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        // The reference is 0.5 only for flags 1; every other value, including 3 and 9, leaves 0.
        EXPECT_EQ(reference, f == 1 ? 0.5f : 0.0f);
        EXPECT_EQ(glIsEnabled(GL_BLEND), blend ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), blend == 4 || blend == 6 ? GL_FALSE : GL_TRUE);
        if (blend) {
            GLint source = 0, destination = 0;
            glGetIntegerv(GL_BLEND_SRC, &source);
            glGetIntegerv(GL_BLEND_DST, &destination);
            EXPECT_EQ(source, blend == 2 ? GL_SRC_ALPHA : GL_ONE);
            EXPECT_EQ(destination, blend == 6 ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
        }
        restoreMaterialState(true);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        glDisable(GL_LIGHTING);
    }
    // Flags 9 count as a blended pass only when lit, while blend bits count even when unlit. Flags
    // 0 and flags 8 are not blended when lit.
    EXPECT_FALSE(isBlendedPass(0, true));
    EXPECT_FALSE(isBlendedPass(8, true));
    EXPECT_FALSE(isBlendedPass(9, false));
    EXPECT_TRUE(isBlendedPass(9, true));
    EXPECT_TRUE(isBlendedPass(6, false));
}

// A scene of overlapping random triangles in every flags class, with depth, both
// windings, a culled mesh, an empty mesh and a partial last triangle.
Model randomScene(const std::array<GLuint, 3>& textures) {
    // A fixed seed gives the same scene on every call and every run, so two drawing paths can be
    // compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f), unit(-1, 1);
    Model model;
    // Eleven materials: flags 0 to 9, and a last 0 whose texture is 0.
    const MaterialFlags flags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    for (std::size_t m = 0; m < std::size(flags); ++m) {
        const Colour lit = {int(random() % 256), int(random() % 256), int(random() % 256)};
        const Colour unlit = {int(random() % 256), int(random() % 256), int(random() % 256)};
        model.materials.push_back(material(flags[m], m == 10 ? 0 : textures[m % 3], lit, unlit));
        Mesh mesh;
        for (int v = 0; v < 90; ++v) {
            // Texture coordinates span -2 to 2, so sampling repeats across the 2x2 texture under
            // the default wrap mode.
            mesh.vertices.push_back({coordinate(random), coordinate(random), unit(random), unit(random) * 2, unit(random) * 2});
            // The z component lies in 0.5 to 2.5 before normalising, so every normal leans towards
            // the viewer.
            Vec3 n{unit(random), unit(random), unit(random) + 1.5f};
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            mesh.normals.push_back({n.x / length, n.y / length, n.z / length});
        }
        // Sixty triangles of random indices into the 90 vertices, so both windings occur.
        for (int i = 0; i < 3 * 60; ++i) mesh.indices.push_back(static_cast<Index>(random() % 90));
        mesh.materialIndex = static_cast<std::uint32_t>(m);
        // Mesh 4 has visibility 0, so it is skipped, and mesh 5 has visibility 2.
        mesh.visibility = m == 4 ? 0 : (m == 5 ? 2 : 1);
        model.meshes.push_back(std::move(mesh));
    }
    // 178 indices leave 59 whole triangles and one index of a partial triangle.
    model.meshes[6].indices.resize(3 * 60 - 2);
    // An empty mesh at the end must draw nothing and must not disturb the rest.
    model.meshes.push_back(Mesh{});
    model.meshes.back().visibility = 1;
    return model;
}

// The RGBA texels of the random scene's three textures.
const std::array<std::array<std::uint8_t, 16>, 3> sceneTexels = {{
    {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 200},
    {90, 30, 200, 30, 10, 220, 50, 255, 250, 250, 0, 100, 0, 0, 0, 0},
    {30, 160, 90, 170, 30, 160, 90, 170, 30, 160, 90, 170, 30, 160, 90, 170},
}};

// Returns the index of the first differing byte. Equal buffers give their size, and if one buffer
// is a prefix of the other, the result is the shorter length.
std::size_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST_F(DrawTest, IndexedDrawGivesThePictureOfPerIndexSubmission) {
    const std::array<GLuint, 3> textures = {texture2x2(sceneTexels[0]), texture2x2(sceneTexels[1]),
                                            texture2x2(sceneTexels[2])};
    const Model model = randomScene(textures);
    int differentPictures = 0;
    std::vector<std::uint8_t> previous;
    for (int renderMode : {1, 2}) {
        for (int lightMode : {0, 1}) {
            SCOPED_TRACE("render mode " + std::to_string(renderMode) + ", light mode " + std::to_string(lightMode));
            // In lit mode GL_MODULATE multiplies the texel by the lit colour, while GL_REPLACE
            // shows the texel as it is.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lightMode ? GL_MODULATE : GL_REPLACE);
            enterMode(renderMode);
            clear();
            drawModelPerIndex(model, renderMode, lightMode);
            const std::vector<std::uint8_t> reference = context_.pixels();
            clear();
            drawModel(model, renderMode, lightMode);
            const std::vector<std::uint8_t> indexed = context_.pixels();
            const std::size_t differs = firstDifference(indexed, reference);
            // The difference is reported as a pixel number, at four bytes per pixel.
            EXPECT_EQ(differs, indexed.size()) << "pixel " << differs / 4 << " differs";
            // Counts rounds whose picture differs from the one before. The first round always
            // counts against the empty buffer, and 4 shows that no mode repeats its neighbour's
            // picture.
            differentPictures += indexed != previous;
            previous = indexed;
            expectStateRestored();
        }
    }
    EXPECT_EQ(differentPictures, 4) << "each mode should show a picture of its own";
}

}  // namespace

// Immediate mode on the one default texture (texture identities 1 to 3, the images
// kept in memory) against client arrays and texture objects, in every mode.
TEST_F(DrawTest, ImmediateModeGivesThePictureOfArrayDrawing) {
    const std::array<GLuint, 3> objects = {texture2x2(sceneTexels[0]), texture2x2(sceneTexels[1]),
                                           texture2x2(sceneTexels[2])};
    const Model arrays = randomScene(objects);
    // Same seed, so the same geometry and flags, but the texture fields hold identities 1 to 3 of
    // the default texture instead of GL names.
    const Model immediate = randomScene({1, 2, 3});
    DefaultTexture texture;
    for (std::uint32_t identity = 1; identity <= 3; ++identity) {
        const auto& texels = sceneTexels[identity - 1];
        // Each image is placed straight into the kept images, so drawing never needs a file, as
        // the fileReads check at the end confirms.
        texture.cache.images[identity] = {2, 2, 4, GL_RGBA, {texels.begin(), texels.end()}};
    }
    for (int renderMode : {0, 1, 2}) {
        for (int lightMode : {0, 1}) {
            SCOPED_TRACE("render mode " + std::to_string(renderMode) + ", light mode " + std::to_string(lightMode));
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lightMode ? GL_MODULATE : GL_REPLACE);
            enterMode(renderMode);
            clear();
            drawModel(arrays, renderMode, lightMode);
            const std::vector<std::uint8_t> reference = context_.pixels();

            // Immediate drawing uses texture object 0. Its filters are set to nearest like the
            // texture objects, so the two pictures can match texel for texel.
            glBindTexture(GL_TEXTURE_2D, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            // Client arrays are turned off for the immediate path. The vertex array is turned back
            // on afterwards for the next array draw, and enterMode sets the texture coordinate
            // array.
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            clear();
            drawModelImmediate(immediate, renderMode, lightMode, texture);
            const std::vector<std::uint8_t> picture = context_.pixels();
            glEnableClientState(GL_VERTEX_ARRAY);

            const std::size_t differs = firstDifference(picture, reference);
            EXPECT_EQ(differs, picture.size()) << "pixel " << differs / 4 << " differs";
            expectStateRestored();
        }
    }
    EXPECT_EQ(texture.fileReads, 0u);
}
