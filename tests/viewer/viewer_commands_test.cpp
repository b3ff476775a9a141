// The viewer commands: ViewerState and the GL state after each.

#include <cmath>
#include <regex>

#include "viewer_fixture.h"

namespace {

using Commands = ViewerGl;

// Leaves the queried texture bound to GL_TEXTURE_2D, which matters to tests that rely on the
// binding afterwards.
GLint texParameter(GLuint texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The projection's vertical scale and width-to-height ratio as gluPerspective set them.
std::pair<double, double> projectionFovAndAspect() {
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    const double f = m[5];
    return {2 * std::atan(1 / f) * 180 / M_PI, f / m[0]};
}

// hourUp takes 23 to 24 and only then wraps to 0, while hourDown takes 0 to 23; hourMorningEvening
// sends 6 to 18, and sends both 7 and 18 to 6.
TEST_F(Commands, HoursWrapAsTheHourKeysSay) {
    const struct {
        float start;
        Command command;
        float expected;
    } cases[] = {
        {23, Command::hourUp, 24},          {24, Command::hourUp, 0},
        {0, Command::hourDown, 23},         {5, Command::hourDown, 4},
        {7, Command::hourMorningEvening, 6}, {6, Command::hourMorningEvening, 18},
        {18, Command::hourMorningEvening, 6}, {3, Command::hourNoon, 12},
    };
    for (const auto& c : cases) {
        viewer.state.envHour = c.start;
        EXPECT_EQ(runCommand(viewer, c.command), After::redraw);
        EXPECT_EQ(viewer.state.envHour, c.expected) << "from " << c.start;
    }
}

// From the start-up 67.5, each press adds 5 degrees up to 97.5, and the next press drops to 47.5;
// the projection is checked against the field after every press.
TEST_F(Commands, WidenViewRunsUpTo97Point5ThenBackTo47Point5AndReprojects) {
    const float expected[] = {72.5f, 77.5f, 82.5f, 87.5f, 92.5f, 97.5f, 47.5f, 52.5f};
    for (const float fov : expected) {
        runCommand(viewer, Command::widenView);
        EXPECT_EQ(viewer.state.fieldOfView, fov);
        EXPECT_NEAR(projectionFovAndAspect().first, fov, 1e-3);
    }
}

// The projected ratio is the window's ratio × 0.75 × the entry's factor: 320 / 240 × 0.75 × 1.25 =
// 1.25 at index 0, and × 1.7777778 gives about 1.78 at index 5; index 1 keeps the window's 4:3.
TEST_F(Commands, DisplayRatioWrapsBothWaysAndReprojects) {
    viewer.state.aspectIndex = 0;
    runCommand(viewer, Command::aspectDown);
    EXPECT_EQ(viewer.state.aspectIndex, 5);
    EXPECT_NEAR(projectionFovAndAspect().second, 320.0 / 240 * 0.75 * 1.7777778, 1e-5);
    runCommand(viewer, Command::aspectUp);
    EXPECT_EQ(viewer.state.aspectIndex, 0);
    EXPECT_NEAR(projectionFovAndAspect().second, 320.0 / 240 * 0.75 * 1.25, 1e-5);
    runCommand(viewer, Command::aspectUp);
    EXPECT_EQ(viewer.state.aspectIndex, 1);
    EXPECT_NEAR(projectionFovAndAspect().second, 320.0 / 240, 1e-5);  // the window's own ratio
}

// A height of 0 still sets a 320x0 viewport, but width over height would have no finite value, so
// the projection stays as it was; the next non-zero size, 200x100, gives a ratio of 2.
TEST_F(Commands, AZeroHeightKeepsTheProjection) {
    const auto before = projectionFovAndAspect();
    reshape(viewer.state, 320, 0);
    EXPECT_EQ(viewer.state.windowHeight, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 0);
    EXPECT_EQ(projectionFovAndAspect(), before);
    reshape(viewer.state, 200, 100);
    EXPECT_NEAR(projectionFovAndAspect().second, 2.0, 1e-6);
}

// The movement commands only accumulate a step of 0.1 in moveDelta, and the turns change the angle
// by 5 degrees; the step scalers take 0.1 to 1.0, 0.01, 0.4 and 0.025 and answer After::nothing.
TEST_F(Commands, MovementAccumulatesAndStepScalingAsksNoRedraw) {
    const struct {
        Command command;
        After after;
        Vec3 delta;
        float pitch, yaw, step;
    } cases[] = {
        {Command::moveForward, After::redraw, {0, 0, -0.1f}, 0, 0, 0.1f},
        {Command::moveBack, After::redraw, {0, 0, 0.1f}, 0, 0, 0.1f},
        {Command::strafeLeft, After::redraw, {0.1f, 0, 0}, 0, 0, 0.1f},
        {Command::strafeRight, After::redraw, {-0.1f, 0, 0}, 0, 0, 0.1f},
        {Command::moveUp, After::redraw, {0, 0.1f, 0}, 0, 0, 0.1f},
        {Command::moveDown, After::redraw, {0, -0.1f, 0}, 0, 0, 0.1f},
        {Command::turnLeft, After::redraw, {}, 0, -5, 0.1f},
        {Command::turnRight, After::redraw, {}, 0, 5, 0.1f},
        {Command::lookUp, After::redraw, {}, 5, 0, 0.1f},
        {Command::lookDown, After::redraw, {}, -5, 0, 0.1f},
        {Command::stepTimesTen, After::nothing, {}, 0, 0, 1.0f},
        {Command::stepDivideByTen, After::nothing, {}, 0, 0, 0.01f},
        {Command::stepTimesFour, After::nothing, {}, 0, 0, 0.4f},
        {Command::stepTimesQuarter, After::nothing, {}, 0, 0, 0.025f},
    };
    for (const auto& c : cases) {
        // Each case starts again from the start values, so deltas and steps from earlier cases do
        // not add up.
        setStartValues(viewer.state);
        EXPECT_EQ(runCommand(viewer, c.command), c.after);
        const ViewerState& s = viewer.state;
        SCOPED_TRACE(static_cast<int>(c.command));
        EXPECT_FLOAT_EQ(s.moveDelta.x, c.delta.x);
        EXPECT_FLOAT_EQ(s.moveDelta.y, c.delta.y);
        EXPECT_FLOAT_EQ(s.moveDelta.z, c.delta.z);
        EXPECT_EQ(s.cameraRot.pitch, c.pitch);
        EXPECT_EQ(s.cameraRot.yaw, c.yaw);
        EXPECT_FLOAT_EQ(s.moveStep, c.step);
    }
}

// '7' pressed many times (the step keys of every viewer, either way): the step stops
// at its bounds and the camera, moved by the largest step, keeps finite numbers.
TEST_F(Commands, StepScalingStopsAtItsBoundsAndTheCameraStaysFinite) {
    const struct {
        Command command;
        float bound;
    } cases[] = {
        {Command::stepTimesTen, maxMoveStep},     {Command::stepTimesFour, maxMoveStep},
        {Command::stepDivideByTen, minMoveStep},  {Command::stepTimesQuarter, minMoveStep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        setStartValues(viewer.state);
        // A hundred presses of ×10 from 0.1 would reach 1e99, far beyond the float range, so only
        // the bound can keep moveStep finite.
        for (int press = 0; press < 100; ++press) runCommand(viewer, c.command);
        EXPECT_EQ(viewer.state.moveStep, c.bound);
        // Fifty forward presses at the bound step accumulate in moveDelta; frame() then applies
        // them to the camera.
        for (int press = 0; press < 50; ++press) runCommand(viewer, Command::moveForward);
        runCommand(viewer, Command::lookDown);
        frame();
        const Vec3 p = viewer.state.cameraPos;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_NE(p.z, -10.0f);  // it did move
    }
    // A move beyond the float range leaves the camera where it was.
    viewer.state.cameraPos = {0, 0, 3e38f};
    viewer.state.cameraRot = {};
    viewer.state.moveDelta = {0, 0, -3e38f};
    frame();
    EXPECT_EQ(viewer.state.cameraPos.z, 3e38f);
    // The pending delta is cleared even though the move was refused, so the next frame does not
    // try it again.
    EXPECT_EQ(viewer.state.moveDelta.z, 0.0f);
}

// With yaw 90, the camera lands at the centre's x of 4 plus the start step of 0.1, which is 4.1,
// with y and z at the centre's -1 and 7; frame() is needed because the frame applies the position.
TEST_F(Commands, GoToCentrePutsTheCameraOneStepAheadOfTheCentre) {
    viewer.model->center = {4, -1, 7};
    viewer.state.cameraRot.yaw = 90;  // looking along +x
    runCommand(viewer, Command::goToCentre);
    frame();
    EXPECT_NEAR(viewer.state.cameraPos.x, 4.1f, 1e-5);
    EXPECT_NEAR(viewer.state.cameraPos.y, -1, 1e-5);
    EXPECT_NEAR(viewer.state.cameraPos.z, 7, 1e-5);
}

TEST_F(Commands, ResetViewRestoresItsColumnAndNothingElse) {
    ViewerState& s = viewer.state;
    // Every value set here differs from what resetView gives, so each check below shows whether
    // the reset touched that field.
    enterRenderMode(2);
    s.lightMode = 2;
    s.skyMode = s.showAll = true;
    s.filterMode = 1;
    s.backgroundIndex = 9;
    s.aspectIndex = 4;
    s.envHour = 17;
    s.moveStep = 3;
    s.cameraPos = {1, 2, 3};
    s.cameraRot = {10, 20, 0};
    s.moveDelta = {1, 1, 1};
    s.fastApplied = true;
    EXPECT_EQ(runCommand(viewer, Command::resetView), After::redraw);
    EXPECT_EQ(s.lightMode, 0);
    EXPECT_FALSE(s.skyMode || s.showAll);
    EXPECT_EQ(s.filterMode, 0);
    // The background goes back to index 2, the same index the background cycling test starts from.
    EXPECT_EQ(s.backgroundIndex, 2);
    EXPECT_EQ(s.fieldOfView, 47.5f);  // not the start-up 67.5
    EXPECT_EQ(s.envHour, 0);
    EXPECT_FLOAT_EQ(s.moveStep, 0.1f);
    EXPECT_EQ(s.cameraRot.pitch, 0);
    EXPECT_EQ(s.cameraRot.yaw, 0);
    EXPECT_EQ(s.moveDelta.z, 0);
    // Kept: render mode, display ratio, camera position, presets.
    EXPECT_EQ(s.renderMode, 2);
    EXPECT_EQ(s.aspectIndex, 4);
    EXPECT_EQ(s.cameraPos.z, 3);
    EXPECT_TRUE(s.fastApplied);
}

// From wireframe, the presses run 1, 2, 0, 1; every switch turns the light mode back to 0, and
// only mode 2 enables texture coordinates.
TEST_F(Commands, RenderModesSwitchClientArraysAndTurnTheLightOff) {
    // Enabling normals beforehand makes it visible that textured mode turns the normal array off.
    glEnableClientState(GL_NORMAL_ARRAY);
    const struct {
        std::uint8_t mode;
        bool texCoords;
    } steps[] = {{1, false}, {2, true}, {0, false}, {1, false}};
    for (const auto& step : steps) {
        viewer.state.lightMode = 1;
        runCommand(viewer, Command::cycleRenderMode);
        EXPECT_EQ(viewer.state.renderMode, step.mode);
        EXPECT_EQ(viewer.state.lightMode, 0);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), step.texCoords) << int{step.mode};
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
        if (step.mode == 2) {
            EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        }
    }
}

TEST_F(Commands, LightModesSetLightZeroAndTheTextureEnvironment) {
    const auto lightColour = [](GLenum which) {
        GLfloat c[4];
        glGetLightfv(GL_LIGHT0, which, c);
        return std::array<float, 4>{c[0], c[1], c[2], c[3]};
    };
    // Wireframe: the light stays off whatever the mode number.
    runCommand(viewer, Command::cycleLightMode);
    EXPECT_EQ(viewer.state.lightMode, 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));

    // Solid colour: the second press reaches the sun with the fixed grey colours.
    enterRenderMode(1);
    runCommand(viewer, Command::cycleLightMode);
    runCommand(viewer, Command::cycleLightMode);
    EXPECT_EQ(viewer.state.lightMode, 2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(lightColour(GL_AMBIENT), (std::array<float, 4>{0.3f, 0.3f, 0.3f, 1}));
    EXPECT_EQ(lightColour(GL_DIFFUSE), (std::array<float, 4>{0.7f, 0.7f, 0.7f, 1}));
    EXPECT_EQ(lightColour(GL_SPECULAR), (std::array<float, 4>{0.3f, 0.3f, 0.3f, 1}));

    // Textured: modulate while a light is on, replace once it is off again.
    enterRenderMode(2);
    // Three presses bring the mode back to 0, so the light modes cycle over 0, 1 and 2.
    runCommand(viewer, Command::cycleLightMode);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    runCommand(viewer, Command::cycleLightMode);
    runCommand(viewer, Command::cycleLightMode);
    EXPECT_EQ(viewer.state.lightMode, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_REPLACE);
}

// In wireframe, the toggle changes neither filterMode nor the texture's GL_NEAREST; in textured
// mode, each press flips both filters of every material that has a texture, skips material 1, and
// leaves GL_TEXTURE_2D disabled.
TEST_F(Commands, TextureFilterOnlyInTexturedModeAndOnEveryMaterial) {
    const GLuint a = solidTexture({255, 0, 0}), b = solidTexture({0, 255, 0});
    viewer.model->materials.resize(3);
    viewer.model->materials[0].texture = a;
    viewer.model->materials[2].texture = b;  // material 1 has none

    runCommand(viewer, Command::toggleTextureFilter);
    EXPECT_EQ(viewer.state.filterMode, 0);
    EXPECT_EQ(texParameter(a, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    enterRenderMode(2);
    for (const GLint filter : {GL_LINEAR, GL_NEAREST}) {
        runCommand(viewer, Command::toggleTextureFilter);
        EXPECT_EQ(viewer.state.filterMode, filter == GL_LINEAR ? 1 : 0);
        for (const GLuint t : {a, b}) {
            EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), filter);
            EXPECT_EQ(texParameter(t, GL_TEXTURE_MAG_FILTER), filter);
        }
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
}

// A saved filter of 0 means that nothing was saved; fast and smooth clear each other's flag, so
// neither preset runs twice in a row.
TEST_F(Commands, QualityPresetsSaveAndRestoreFiltersAndRunOnceInARow) {
    const GLuint a = solidTexture({255, 0, 0}), b = solidTexture({0, 0, 255});
    viewer.model->materials.resize(2);
    viewer.model->materials[0].texture = a;
    viewer.model->materials[1].texture = b;
    for (const GLuint t : {a, b}) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    // Fast in wireframe: hints and flat shading, no filters saved.
    runCommand(viewer, Command::applyFastQuality);
    EXPECT_TRUE(viewer.state.fastApplied);
    EXPECT_EQ(glInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_FASTEST);
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_EQ(viewer.state.savedMinFilter, 0u);

    // A second fast press does nothing, even in textured mode.
    enterRenderMode(2);
    runCommand(viewer, Command::applyFastQuality);
    EXPECT_EQ(viewer.state.savedMinFilter, 0u);
    EXPECT_EQ(texParameter(a, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // Smooth without saved filters leaves the textures alone.
    runCommand(viewer, Command::applySmoothQuality);
    EXPECT_TRUE(viewer.state.smoothApplied);
    EXPECT_FALSE(viewer.state.fastApplied);
    EXPECT_EQ(glInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(texParameter(a, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // Fast in textured mode saves the bound texture's filters and sets nearest.
    glBindTexture(GL_TEXTURE_2D, b);
    runCommand(viewer, Command::applyFastQuality);
    EXPECT_EQ(viewer.state.savedMinFilter, static_cast<std::uint32_t>(GL_LINEAR));
    EXPECT_EQ(viewer.state.savedMagFilter, static_cast<std::uint32_t>(GL_LINEAR));
    for (const GLuint t : {a, b}) {
        EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(texParameter(t, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    }
    // Smooth puts the saved GL_LINEAR back on every material's texture, not only on the one that
    // was bound.
    runCommand(viewer, Command::applySmoothQuality);
    for (const GLuint t : {a, b}) {
        EXPECT_EQ(texParameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(t, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(Commands, BackgroundCyclesThroughTheTableAndWraps) {
    GLfloat clear[4];
    // The index starts at 2 and advances by one for each press, modulo backgroundCount, so after
    // backgroundCount presses it is back at 2; the clear alpha is always 0.
    for (int step = 1; step <= backgroundCount; ++step) {
        runCommand(viewer, Command::cycleBackground);
        const int index = (2 + step) % backgroundCount;
        ASSERT_EQ(viewer.state.backgroundIndex, index);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[0], backgroundColours[index][0]);
        EXPECT_FLOAT_EQ(clear[2], backgroundColours[index][2]);
        EXPECT_EQ(clear[3], 0);
    }
}

TEST_F(Commands, InfoPanelNamesTheGlAndItsLimits) {
    const std::string text = infoPanelText();
    // The lines are separated by carriage returns, and the back-reference \1 requires the texture
    // size to repeat the same number, as in 2048x2048.
    const std::regex form("Vendor: .+\rRenderer: .+\rVersion: .+\rMaximum texture size: ([0-9]+)x\\1\r"
                          "Maximum anisotropy: [0-9]+");
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    // The queries that build the panel must leave no GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Both materials share t, and the texture must be gone after quit even though it is referenced
// twice.
TEST_F(Commands, QuitReleasesTheModelAndItsTextures) {
    const GLuint t = solidTexture({1, 2, 3});
    viewer.model->materials.resize(2);
    viewer.model->materials[0].texture = viewer.model->materials[1].texture = t;
    EXPECT_EQ(runCommand(viewer, Command::quit), After::quit);
    EXPECT_FALSE(viewer.model.has_value());
    EXPECT_FALSE(glIsTexture(t));
}

// The drags act on a plain ViewerState without GL, and the press's result tells whether a redraw
// is asked for. From (100, 100) to (120, 90), the left drag gives yaw -20 / 10 = -2 and pitch -10
// / 10 = -1; the right drag gives 20 / 50 = 0.4 and 10 / 50 = 0.2; the middle drag gives -10 / 50
// = -0.2.
TEST(MouseDrags, ButtonsTurnAndMoveTheView) {
    const struct {
        MouseButton button;
        bool redrawOnPress;
        float yaw, pitch, deltaX, deltaZ;
    } cases[] = {
        // Pressed at (100, 100), moved to (120, 90): right by 20, up by 10.
        {MouseButton::left, false, -2.0f, -1.0f, 0, 0},  // right turns left, up looks down
        {MouseButton::right, true, 0, 0, 0.4f, 0.2f},    // upwards moves back
        {MouseButton::middle, true, 0, 0, 0, -0.2f},     // upwards moves forward
    };
    for (const auto& c : cases) {
        ViewerState s;
        EXPECT_EQ(pressButton(s, c.button, 100, 100), c.redrawOnPress);
        EXPECT_TRUE(dragTo(s, 120, 90));
        EXPECT_FLOAT_EQ(s.cameraRot.yaw, c.yaw);
        EXPECT_FLOAT_EQ(s.cameraRot.pitch, c.pitch);
        EXPECT_FLOAT_EQ(s.moveDelta.x, c.deltaX);
        EXPECT_FLOAT_EQ(s.moveDelta.z, c.deltaZ);
        // The anchor followed the pointer: the same position again changes nothing.
        const ViewerState before = s;
        dragTo(s, 120, 90);
        EXPECT_EQ(s.cameraRot.yaw, before.cameraRot.yaw);
        EXPECT_EQ(s.moveDelta.z, before.moveDelta.z);
        // After the release, no button is held, so a drag reports that nothing changed.
        releaseButton(s, c.button);
        EXPECT_FALSE(dragTo(s, 0, 0));
    }

    // With left and right held, only the left one acts.
    ViewerState s;
    pressButton(s, MouseButton::right, 0, 0);
    pressButton(s, MouseButton::left, 0, 0);
    dragTo(s, 0, 50);
    EXPECT_FLOAT_EQ(s.cameraRot.pitch, 5);
    EXPECT_EQ(s.moveDelta.z, 0);
}

TEST(MouseDrags, ADragMapGivesEachButtonItsAction) {
    // Left turns one degree per pixel, right acts without a change, middle moves and
    // strafes.
    constexpr DragMap map{DragAction::turn, DragAction::nothing, DragAction::moveAndStrafe, 1};
    const struct {
        MouseButton button;
        float yaw, pitch, deltaX, deltaZ;
    } cases[] = {
        {MouseButton::left, -20, -10, 0, 0},
        {MouseButton::right, 0, 0, 0, 0},
        {MouseButton::middle, 0, 0, 0.4f, 0.2f},
    };
    for (const auto& c : cases) {
        ViewerState s;
        pressButton(s, c.button, 100, 100);
        EXPECT_TRUE(dragTo(s, 120, 90, map));
        EXPECT_FLOAT_EQ(s.cameraRot.yaw, c.yaw);
        EXPECT_FLOAT_EQ(s.cameraRot.pitch, c.pitch);
        EXPECT_FLOAT_EQ(s.moveDelta.x, c.deltaX);
        EXPECT_FLOAT_EQ(s.moveDelta.z, c.deltaZ);
    }
}

}  // namespace
