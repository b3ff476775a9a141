// ostrel's keys, drags, fog and texture environments on an OSMesa context, through
// its key functions and the aux-style toolkit's dispatch.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "aux_toolkit.h"
#include "frame.h"
#include "osmesa_context.h"
#include "ostrel_keys.h"
#include "start_up.h"

namespace {

using Rgb = std::array<int, 3>;

// A rectangle facing the camera at (0, -3, -10) (which looks along +z), `distance`
// ahead of it, covering the normalised device x range [x0, x1] and y [-0.3, 0.3] of a
// window with aspect 4:3 and the start field of view.
Mesh facingRectangle(float distance, float x0, float x1, std::uint32_t material) {
    const float halfHeight = distance * std::tan(67.5f / 2 * std::numbers::pi_v<float> / 180);
    const float halfWidth = halfHeight * 4 / 3;
    const float z = distance - 10, left = x0 * halfWidth, right = x1 * halfWidth;
    const float top = -3 - 0.3f * halfHeight, bottom = -3 + 0.3f * halfHeight;  // y grows downwards on screen
    Mesh mesh;
    mesh.vertices = {{left, bottom, z, 0, 1}, {left, top, z, 0, 0}, {right, top, z, 1, 0}, {right, bottom, z, 1, 1}};
    mesh.normals.assign(4, Vec3{0, 0, -1});
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.materialIndex = material;
    mesh.visibility = 2;
    return mesh;
}

Material colouredMaterial(std::uint32_t texture, MaterialFlags flags) {
    Material m;
    m.texture = texture;
    m.flags = flags;
    for (int c = 0; c < 3; ++c) m.litColor[c] = m.unlitColor[c] = 255;
    return m;
}

class OstrelTest : public testing::Test {
protected:
    static constexpr int width = 64, height = 48;

    void SetUp() override {
        initGlState();
        setUpAuxGl(run_.viewer);
        setStartValues(run_.viewer.state);
        run_.viewer.model = Model{};
        auxReshape(run_.viewer, run_.texture, width, height, nullptr);
        run_.redrawPending = false;
    }
    void TearDown() override { auxResetFunctions(); }

    ViewerState& state() { return run_.viewer.state; }
    Model& model() { return *run_.viewer.model; }

    // The pixel at normalised device coordinates (x, y).
    Rgb at(float x, float y) const {
        const auto p = context_.pixel(static_cast<int>((x + 1) / 2 * width), static_cast<int>((y + 1) / 2 * height));
        return {p[0], p[1], p[2]};
    }

    std::array<float, 16> projection() const {
        std::array<float, 16> m{};
        glGetFloatv(GL_PROJECTION_MATRIX, m.data());
        return m;
    }

    // The keys, then the one frame that the loop draws once they are handled.
    void press(std::initializer_list<int> keys) {
        for (const int key : keys) pressOstrelKey(run_, key);
        EXPECT_TRUE(drawOstrelFrame(run_));
    }

    OsMesaContext context_{width, height};
    OstrelRun run_;
};

void expectNear(Rgb actual, Rgb expected, int tolerance) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance)
            << "component " << c << " of (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ")";
}

TEST(OstrelKeys, TableGivesEachKeyItsCommand) {
    const std::pair<int, Command> table[] = {
        {13, Command::resetView},          {32, Command::cycleRenderMode},    {37, Command::turnLeft},
        {38, Command::moveForward},        {39, Command::none},               {40, Command::moveBack},
        {'1', Command::applySmoothQuality}, {'2', Command::applyFastQuality}, {'5', Command::aspectDown},
        {'6', Command::aspectUp},          {'7', Command::stepTimesFour},     {'8', Command::stepTimesQuarter},
        {'a', Command::turnLeft},          {'b', Command::cycleBackground},   {'c', Command::lookUp},
        {'d', Command::turnRight},         {'f', Command::widenView},         {'g', Command::toggleSky},
        {'i', Command::showInfoPanel},     {'l', Command::cycleLightMode},    {'n', Command::toggleShowAll},
        {'o', Command::moveUp},            {'p', Command::moveDown},          {'s', Command::moveBack},
        {'v', Command::lookDown},          {'w', Command::moveForward},       {'x', Command::strafeRight},
        {'z', Command::strafeLeft},
    };
    EXPECT_EQ(ostrelKeys.size(), std::size(table));
    for (const auto& [key, command] : table) EXPECT_EQ(lookUpKey(ostrelKeys, key), command) << "key " << key;
    for (const int key : std::initializer_list<int>{8, 9, 'e', 'm', 'q', 't', 'y', '0', '3', '4', '9', '*', '+', '-', 'A'})
        EXPECT_EQ(lookUpKey(ostrelKeys, key), Command::none) << "key " << key;
}

TEST_F(OstrelTest, KeysWithTheirDifferences) {
    press({39});
    EXPECT_EQ(state().cameraRot.yaw, 1);
    press({'d', 37, 'a'});
    EXPECT_EQ(state().cameraRot.yaw, 1 + 5 - 5 - 5);

    // Return puts the camera back as well, and keeps the render mode.
    press({32, 'w', 'w', 'o'});
    EXPECT_NE(state().cameraPos.z, -10);
    press({13});
    EXPECT_EQ(state().cameraPos.x, 0);
    EXPECT_EQ(state().cameraPos.y, -3);
    EXPECT_EQ(state().cameraPos.z, -10);
    EXPECT_EQ(state().cameraRot.yaw, 0);
    EXPECT_EQ(state().fieldOfView, 47.5f);
    EXPECT_EQ(state().renderMode, 1);

    // The step is scaled by 4 and by a quarter.
    press({'7'});
    EXPECT_FLOAT_EQ(state().moveStep, 0.4f);
    press({'8'});
    EXPECT_FLOAT_EQ(state().moveStep, 0.1f);

    // 'b' sets the clear colour and the fog colour.
    press({'b'});
    GLfloat clear[4], fog[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_FOG_COLOR, fog);
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(clear[c], backgroundColours[3][c]);
        EXPECT_FLOAT_EQ(fog[c], backgroundColours[3][c]);
    }
}

// The quality presets set the filters of the one default texture, bind nothing, and
// leave it alone while no material has a texture.
TEST_F(OstrelTest, QualityPresetsOnTheDefaultTexture) {
    const auto filters = [] {
        GLint min = 0, mag = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        return std::pair{min, mag};
    };
    EXPECT_EQ(filters(), std::pair(GL_NEAREST, GL_NEAREST));
    model().materials = {colouredMaterial(0, 0)};
    press({32, 32});
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    press({'2'});
    EXPECT_EQ(filters(), std::pair(GL_LINEAR, GL_NEAREST));  // no material with a texture
    EXPECT_EQ(state().savedMinFilter, static_cast<std::uint32_t>(GL_LINEAR));

    model().materials = {colouredMaterial(0, 0), colouredMaterial(3, 0)};
    press({'1', '2'});
    EXPECT_EQ(filters(), std::pair(GL_NEAREST, GL_NEAREST));
    press({'1'});
    EXPECT_EQ(filters(), std::pair(GL_LINEAR, GL_NEAREST));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(OstrelTest, ProjectionKeysTakeEffectAtTheNextSizeChange) {
    const auto before = projection();
    press({'f', '5', '6', '5'});
    EXPECT_EQ(state().fieldOfView, 72.5f);
    EXPECT_EQ(state().aspectIndex, 0);
    EXPECT_EQ(projection(), before);
    auxReshape(run_.viewer, run_.texture, width, height, nullptr);
    EXPECT_NE(projection(), before);
    // The far plane is 200: the depth row of the projection gives -(f + n) / (f - n).
    EXPECT_FLOAT_EQ(projection()[10], -201.0f / 199.0f);
}

TEST_F(OstrelTest, DragsThroughTheToolkit) {
    installOstrelFunctions(run_);
    const auto send = [this](WindowEventType type, int xButton, int x, int y) {
        WindowEvent e;
        e.type = type;
        e.button = buttonFromX(static_cast<unsigned>(xButton));
        e.x = x;
        e.y = y;
        auxDispatch(e, nullptr);
        return drawOstrelFrame(run_);  // as the loop's idle function does
    };
    // Left: one degree per pixel. A press asks for no frame, a drag and a release do.
    EXPECT_FALSE(send(WindowEventType::buttonPress, 1, 100, 100));
    EXPECT_TRUE(send(WindowEventType::motion, 0, 90, 97));
    EXPECT_EQ(state().cameraRot.yaw, 10);
    EXPECT_EQ(state().cameraRot.pitch, -3);
    // With the middle button held too, only the left one acts.
    send(WindowEventType::buttonPress, 2, 90, 97);
    send(WindowEventType::motion, 0, 88, 97);
    EXPECT_EQ(state().cameraRot.yaw, 12);
    EXPECT_TRUE(send(WindowEventType::buttonRelease, 1, 88, 97));
    send(WindowEventType::buttonRelease, 2, 88, 97);
    const Vec3 start = state().cameraPos;

    // Right: forward and back, as the GLUT viewer's middle drag (upwards moves forward).
    state().cameraRot = {};
    send(WindowEventType::buttonPress, 3, 50, 50);
    send(WindowEventType::motion, 0, 50, 0);
    EXPECT_NEAR(state().cameraPos.z, start.z + 1, 1e-5);
    send(WindowEventType::buttonRelease, 3, 50, 0);

    // Middle: moves and strafes (upwards moves back, rightwards strafes right).
    const Vec3 afterRight = state().cameraPos;
    send(WindowEventType::buttonPress, 2, 50, 50);
    send(WindowEventType::motion, 0, 100, 0);
    EXPECT_NEAR(state().cameraPos.z, afterRight.z - 1, 1e-5);
    EXPECT_NEAR(state().cameraPos.x, afterRight.x - 1, 1e-5);
}

TEST_F(OstrelTest, FogFadesFarGeometryIntoTheBackground) {
    model().materials = {colouredMaterial(0, 0)};
    const float distances[] = {50, 150, 190, 210};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const float left = -0.9f + 0.45f * static_cast<float>(i);
        model().meshes.push_back(facingRectangle(distances[i], left, left + 0.3f, 0));
    }
    state().skyMode = true;  // no grid behind the samples
    press({32});             // solid colour, unlit: white
    const int grey = 128, mid = (255 + 128) / 2;
    expectNear(at(-0.75f, 0), {255, 255, 255}, 1);                    // before the fog starts
    expectNear(at(-0.30f, 0), {mid, mid, mid}, 3);                     // half way
    expectNear(at(0.15f, 0), {grey + 13, grey + 13, grey + 13}, 3);    // a tenth of white left
    expectNear(at(0.60f, 0), {grey, grey, grey}, 1);                   // past the far plane

    press({'b', 'b'});  // entry 4: (0.5, 0.5, 1.0)
    expectNear(at(-0.30f, 0), {mid, mid, 255}, 3);
    expectNear(at(0.60f, 0), {grey, grey, 255}, 1);
}

// Without light the RGBA texture is blended over white by its own alpha and the
// fragment keeps alpha 1, so an alpha-tested mesh is drawn whole; with a light on the
// environment is GL_MODULATE and the texture's alpha reaches the alpha test.
TEST_F(OstrelTest, DecalWithoutLightModulateWithLight) {
    model().materials = {colouredMaterial(1, 0), colouredMaterial(2, 1)};
    model().meshes = {facingRectangle(20, -0.9f, -0.1f, 0), facingRectangle(20, 0.1f, 0.9f, 1)};
    run_.texture.cache.images[1] = {1, 1, 4, GL_RGBA, {255, 0, 0, 128}};
    run_.texture.cache.images[2] = {1, 1, 4, GL_RGBA, {255, 0, 0, 64}};
    state().skyMode = true;
    press({32, 32});
    expectNear(at(-0.5f, 0), {255, 127, 127}, 2);
    expectNear(at(0.5f, 0), {255, 191, 191}, 2);  // alpha 0.25 passes the test with reference 0.5

    press({'l'});  // headlight: lit colour times texel; the alpha-tested mesh is discarded
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    const Rgb lit = at(-0.5f, 0);
    EXPECT_GT(lit[0], 50);
    EXPECT_EQ(lit[1], 0);
    EXPECT_EQ(lit[2], 0);
    expectNear(at(0.5f, 0), {128, 128, 128}, 1);

    press({'l', 'l'});
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_DECAL);
}

}  // namespace
