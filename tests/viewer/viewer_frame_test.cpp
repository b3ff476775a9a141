// One frame, drawn off-screen: grid and axes, sky box, overlays, culling, light 0 and
// the camera movement.
#include <cmath>
#include <map>
#include <regex>

#include "viewer_fixture.h"

namespace {

using Frame = ViewerGl;

bool isBackground(Rgb c) { return c[0] == c[1] && c[1] == c[2] && (c[0] == 127 || c[0] == 128); }

// How many pixels of the window have each colour.
std::map<Rgb, int> colourCounts() {
    std::vector<unsigned char> pixels(Frame::width * Frame::height * 4);
    glReadPixels(0, 0, Frame::width, Frame::height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::map<Rgb, int> counts;
    for (std::size_t i = 0; i < pixels.size(); i += 4) ++counts[{pixels[i], pixels[i + 1], pixels[i + 2]}];
    return counts;
}

std::array<float, 4> lightValue(GLenum which) {
    GLfloat v[4];
    glGetLightfv(GL_LIGHT0, which, v);
    return {v[0], v[1], v[2], v[3]};
}

void expectNear(const std::array<float, 4>& actual, const std::array<float, 4>& expected) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << "component " << i;
}

TEST_F(Frame, StartFrameShowsGridAndAxesUnlessTheSkyIsOn) {
    appendSkyMaterials(*viewer.model, {});
    frame();
    auto counts = colourCounts();
    EXPECT_GT(counts[(Rgb{239, 239, 239})], 2000);  // grid
    EXPECT_GT(counts[(Rgb{255, 0, 0})], 20);        // x axis
    EXPECT_GT(counts[(Rgb{0, 255, 0})], 20);        // y axis, upwards from the ground
    EXPECT_GT(counts[(Rgb{0, 0, 255})], 0);         // z axis, mostly hidden behind the y axis
    EXPECT_TRUE(isBackground(pixelAt(0, height - 1)));
    // The green axis stands in the centre column, above the horizon (the camera looks
    // along +z from 3 units up).
    int green = 0;
    for (int x = width / 2 - 2; x <= width / 2 + 1; ++x) green += pixelAt(x, height / 2 + 30) == Rgb{0, 255, 0};
    EXPECT_EQ(green, 1);

    runCommand(viewer, Command::toggleSky);  // without textured mode: nothing instead
    frame();
    counts = colourCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_TRUE(isBackground(counts.begin()->first));
}

// The axes lie in the grid's plane. Drawn with the depth test they must show every
// pixel they show without it (where they are drawn over everything), at any field of
// view and angle; the origin, where the axes cross, may differ by a pixel or two.
TEST_F(Frame, NoGridLineHidesTheAxes) {
    const struct {
        float fieldOfView, pitch, yaw;
    } views[] = {{72.5f, 0, 0}, {67.5f, 0, 0}, {97.5f, 0, 0}, {72.5f, -20, 10}, {47.5f, -10, -10}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "field of view " << v.fieldOfView << " pitch " << v.pitch << " yaw " << v.yaw);
        viewer.state.fieldOfView = v.fieldOfView;
        viewer.state.cameraRot = {v.pitch, v.yaw, 0};
        reshape(viewer.state, width, height);
        frame();
        const int red = colourCounts()[(Rgb{255, 0, 0})];
        glDisable(GL_DEPTH_TEST);
        frame();
        glEnable(GL_DEPTH_TEST);
        const int unhidden = colourCounts()[(Rgb{255, 0, 0})];
        EXPECT_GT(unhidden, 20);
        EXPECT_NEAR(red, unhidden, 2);
    }
}

TEST_F(Frame, SkyBoxFacesSurroundTheCamera) {
    const std::array<Rgb, 6> colours = {
        Rgb{200, 0, 0}, Rgb{0, 200, 0}, Rgb{0, 0, 200}, Rgb{200, 200, 0}, Rgb{0, 200, 200}, Rgb{200, 0, 200}};
    std::array<GLuint, 6> textures;
    for (std::size_t i = 0; i < 6; ++i) textures[i] = solidTexture(colours[i]);
    appendSkyMaterials(*viewer.model, textures);
    enterRenderMode(2);
    runCommand(viewer, Command::toggleSky);

    const struct {
        float pitch, yaw;
        int sky;
    } views[] = {
        {10, 90, 0},  {10, -90, 1}, {80, 0, 2},   {-80, 0, 3},  {10, 0, 4},   {10, 180, 5},
        // The lower halves of the walls continue the floor (sky3) to the horizon.
        {-10, 0, 3},  {-10, 180, 3}, {-10, 90, 3}, {-10, -90, 3},
    };
    for (const auto& v : views) {
        viewer.state.cameraRot = {v.pitch, v.yaw, 0};
        frame();
        EXPECT_EQ(pixelAt(width / 2, height / 2), colours[static_cast<std::size_t>(v.sky)])
            << "pitch " << v.pitch << " yaw " << v.yaw;
    }
    // Looking up at an angle, only sky faces are seen: no grid, no background.
    viewer.state.cameraRot = {45, 45, 0};
    frame();
    for (const auto& [colour, count] : colourCounts())
        EXPECT_NE(std::find(colours.begin(), colours.end(), colour), colours.end()) << count << " stray pixels";
}

struct TextLine {
    std::string text;
    int x, y;
    Rgb colour;
};

// What the glyph drawer saw: the text, where the raster position stood and in which
// colour, with lighting off and a projection of window coordinates.
std::vector<TextLine> recordedLines;
void recordGlyphs(const std::string& text) {
    GLfloat position[4], colour[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(static_cast<float>(projection[0]), 2.0f / Frame::width);  // window coordinates
    EXPECT_FLOAT_EQ(static_cast<float>(projection[5]), 2.0f / Frame::height);
    recordedLines.push_back({text, static_cast<int>(position[0]), static_cast<int>(position[1]),
                             {int(colour[0] * 255), int(colour[1] * 255), int(colour[2] * 255)}});
}

class Overlay : public Frame {
protected:
    void SetUp() override {
        Frame::SetUp();
        viewer.model->meshes.push_back(squareMesh({0, -3, 0}, 2, 0));
        viewer.model->materials.resize(1);
        appendSkyMaterials(*viewer.model, {});
        setTotals(*viewer.model);
        style.drawGlyphs = recordGlyphs;
        style.swapBuffers = [this] { ++swaps; };
        recordedLines.clear();
    }

    FrameStyle style;
    std::vector<TextLine>& lines = recordedLines;
    int swaps = 0;
};

TEST_F(Overlay, LinesTextPositionsAndColours) {
    glEnable(GL_LIGHTING);  // as in a lit frame: the text is drawn unlit all the same
    viewer.state.envHour = 24;
    const struct {
        std::uint8_t renderMode;
        bool sky;
        std::size_t lineCount;
    } cases[] = {{0, false, 4}, {2, false, 5}, {2, true, 1}, {0, true, 1}};
    for (const auto& c : cases) {
        enterRenderMode(c.renderMode);
        viewer.state.skyMode = c.sky;
        lines.clear();
        drawFrame(viewer, style);
        SCOPED_TRACE(testing::Message() << "mode " << int{c.renderMode} << " sky " << c.sky);
        ASSERT_EQ(lines.size(), c.lineCount);
        EXPECT_TRUE(std::regex_match(lines[0].text, std::regex(" *[0-9.inf]+ FPS, *[0-9.]+ ms"))) << lines[0].text;
        EXPECT_EQ(lines[0].colour, (Rgb{0, 255, 255}));
        EXPECT_EQ(lines[0].x, 10);
        EXPECT_EQ(lines[0].y, height - 20);
        if (c.lineCount == 1) continue;
        const std::string expected[] = {
            "materials 7, meshes 1 ( vertexes 4, indexes 6, polys 2 )",
            "POS: 000000.00 -00003.00 -00010.00",
            "ROT: 000000.00 000000.00 000000.00",
            "ENVTIME: 24:00",
        };
        const int drops[] = {40, 60, 70, 80};
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, expected[i - 1]);
            EXPECT_EQ(lines[i].y, height - drops[i - 1]);
            EXPECT_EQ(lines[i].colour, (Rgb{255, 255, 255}));
        }
    }
    EXPECT_EQ(swaps, 4);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(projection[11], -1);  // the perspective is back
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
}

TEST_F(Overlay, LinesFollowTheFrontEndsLayoutWithoutDrawing) {
    enterRenderMode(2);
    OverlayLayout layout;
    layout.lineX = 12;
    layout.lineDrops = {24, 48, 72, 84, 96};
    layout.envTimeLine = false;
    const std::vector<OverlayLine> shown = overlayLines(viewer, layout);
    ASSERT_EQ(shown.size(), 4u);  // no hour line in this layout, even when textured
    const int drops[] = {24, 48, 72, 84};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].x, 12);
        EXPECT_EQ(shown[i].y, height - drops[i]);
    }
    EXPECT_EQ(shown[3].text, "ROT: 000000.00 000000.00 000000.00");
    layout.envTimeLine = true;
    EXPECT_EQ(overlayLines(viewer, layout).back().y, height - 96);
}

class Culling : public Frame {
protected:
    void SetUp() override {
        Frame::SetUp();
        viewer.model->meshes.push_back(squareMesh({0, -3, 0}, 2, 0));
        viewer.model->materials.resize(1);
        viewer.model->materials[0].unlitColor[0] = 200;
        enterRenderMode(1);
    }
    Rgb centre() { return pixelAt(width / 2, height / 2); }
};

TEST_F(Culling, FarMeshesAreSkippedUnlessShownAllOrNeverCulled) {
    Mesh& mesh = viewer.model->meshes[0];
    frame();
    EXPECT_EQ(centre(), (Rgb{200, 0, 0}));

    mesh.sphereCenter = {0, 0, 300};  // declared far away: not drawn
    frame();
    EXPECT_EQ(mesh.visibility, 0);
    EXPECT_TRUE(isBackground(centre()));

    runCommand(viewer, Command::toggleShowAll);
    frame();
    EXPECT_EQ(mesh.visibility, 1);
    EXPECT_EQ(centre(), (Rgb{200, 0, 0}));

    runCommand(viewer, Command::toggleShowAll);
    mesh.visibility = 2;  // terrain and water are never culled
    frame();
    EXPECT_EQ(mesh.visibility, 2);
    EXPECT_EQ(centre(), (Rgb{200, 0, 0}));
}

TEST(CullingLimit, AMeshExactlyOnTheLimitIsDrawn) {
    const Vec3 camera{0, -3, -10};
    const float qz = camera.z + cullLookAhead;  // the look-ahead point, looking along +z
    const float r = 0.7f;
    const struct {
        float x;
        std::uint8_t visibility;
    } cases[] = {{r + cullLookAhead, 1}, {std::nextafter(r + cullLookAhead, 1e9f), 0}, {0, 1}};
    for (const auto& c : cases) {
        Model model;
        model.meshes.resize(1);
        model.meshes[0].sphereCenter = {c.x, 50, qz};  // height does not count
        model.meshes[0].sphereRadius = r;
        markVisibleMeshes(model, camera, viewDirection({}), false);
        EXPECT_EQ(model.meshes[0].visibility, c.visibility) << c.x;
    }
    // Looking straight up, the look-ahead point is the camera's own place.
    Model model;
    model.meshes.resize(1);
    model.meshes[0].sphereCenter = {0, 0, camera.z + cullLookAhead};
    markVisibleMeshes(model, camera, viewDirection({90, 0, 0}), false);
    EXPECT_EQ(model.meshes[0].visibility, 1);
    model.meshes[0].sphereCenter.z += 0.01f;
    markVisibleMeshes(model, camera, viewDirection({90, 0, 0}), false);
    EXPECT_EQ(model.meshes[0].visibility, 0);
}

TEST_F(Frame, TexturedLightFollowsTheHourAndTheBackground) {
    appendSkyMaterials(*viewer.model, {});
    enterRenderMode(2);
    runCommand(viewer, Command::cycleLightMode);
    const struct {
        float hour;
        bool sky;
        std::uint8_t background;
        std::array<float, 4> ambient, diffuse;
    } cases[] = {
        {12, true, 2, {0.7f, 0.7f, 0.7f, 1}, {1, 1, 0.7f, 1}},
        {11, true, 2, {0.65f, 0.65f, 0.65f, 1}, {1, 0.65f, 0.325f, 1}},
        {0, true, 2, {0.1f, 0.1f, 0.1f, 1}, {0.25f, 0.1f, 0.05f, 1}},
        {24, true, 2, {0.1f, 0.1f, 0.1f, 1}, {0.25f, 0.25f, 0.1f, 1}},
        {12, false, 0, {0, 0, 0, 1}, {1, 1, 0.7f, 1}},  // black background: no ambient light
        {12, false, 13, {0.05f, 0.44f, 0.67f, 1}, {1, 1, 0.7f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hour " << c.hour << " sky " << c.sky);
        viewer.state.envHour = c.hour;
        viewer.state.skyMode = c.sky;
        viewer.state.backgroundIndex = c.background;
        frame();
        expectNear(lightValue(GL_AMBIENT), c.ambient);
        expectNear(lightValue(GL_DIFFUSE), c.diffuse);
    }
}

TEST_F(Frame, HeadlightShinesAlongTheViewAndTheSunFollowsTheHour) {
    enterRenderMode(1);
    runCommand(viewer, Command::cycleLightMode);
    viewer.state.cameraRot = {20, 30, 0};
    frame();
    expectNear(lightValue(GL_POSITION), {0, 0, 1, 0});  // eye coordinates: from the camera

    // The sun, seen from the start camera (x right, -y up, +z ahead).
    runCommand(viewer, Command::cycleLightMode);
    viewer.state.cameraRot = {};
    const struct {
        float hour;
        std::array<float, 4> eye;
    } suns[] = {{12, {0, 1, -1, 0}}, {6, {-1, 0, 0, 0}}, {18, {1, 0, 0, 0}}, {0, {0, -1, 1, 0}}};
    for (const auto& s : suns) {
        viewer.state.envHour = s.hour;
        frame();
        expectNear(lightValue(GL_POSITION), s.eye);
    }
    // Solid colour mode keeps the fixed grey colours.
    expectNear(lightValue(GL_AMBIENT), {0.3f, 0.3f, 0.3f, 1});
}

TEST_F(Frame, PendingMovementIsAppliedRelativeToTheView) {
    const struct {
        float yaw;
        Command command;
        int times;
        Vec3 expected;
    } cases[] = {
        {0, Command::moveForward, 3, {0, -3, -9.7f}},
        {0, Command::strafeLeft, 1, {-0.1f, -3, -10}},
        {0, Command::moveUp, 2, {0, -3.2f, -10}},
        {90, Command::moveForward, 1, {0.1f, -3, -10}},
        {90, Command::strafeLeft, 1, {0, -3, -9.9f}},
    };
    for (const auto& c : cases) {
        viewer.state.cameraPos = {0, -3, -10};
        viewer.state.cameraRot = {0, c.yaw, 0};
        for (int i = 0; i < c.times; ++i) runCommand(viewer, c.command);
        frame();
        const Vec3 p = viewer.state.cameraPos;
        EXPECT_NEAR(p.x, c.expected.x, 1e-5);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5);
        EXPECT_EQ(viewer.state.moveDelta.z, 0);
        EXPECT_EQ(viewer.state.moveDelta.x, 0);
    }
}

}  // namespace
