// pelmar's window procedure fed with messages straight, without a display: the key
// tables, which inputs ask for a frame, sizes and painting. The procedure runs on an
// object window of the PM-style layer and an off-screen GL context.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "pelmar.h"
#include "temp_dir.h"
#include "viewer_fixture.h"

namespace {

// Every field a command can change, as text, so that two states compare whole.
std::string describe(const ViewerState& s) {
    // Describes the state as one line. Enums are cast to int so they print as numbers, and the
    // labels pos, rot, delta and size keep the groups apart. Two states that differ in any listed
    // field give different strings. fps, which a paint changes, is not listed, so timing never
    // makes states differ.
    std::ostringstream out;
    out << int(s.renderMode) << ' ' << int(s.lightMode) << ' ' << s.skyMode << ' ' << s.showAll << ' '
        << int(s.filterMode) << ' ' << int(s.backgroundIndex) << ' ' << int(s.aspectIndex) << ' ' << s.fieldOfView
        << ' ' << s.envHour << ' ' << s.moveStep << " pos " << s.cameraPos.x << ',' << s.cameraPos.y << ','
        << s.cameraPos.z << " rot " << s.cameraRot.pitch << ',' << s.cameraRot.yaw << ',' << s.cameraRot.roll
        << " delta " << s.moveDelta.x << ',' << s.moveDelta.y << ',' << s.moveDelta.z << ' ' << s.fastApplied << ' '
        << s.smoothApplied << " size " << s.windowWidth << 'x' << s.windowHeight;
    return out.str();
}

// One WM_CHAR message: its flags, character and virtual key, with the command whose result the
// procedure must reproduce from the start state.
struct KeyCase {
    std::uint32_t flags;
    std::uint32_t character;
    std::uint32_t virtualKey;
    Command command;  // what the key must do; none: nothing at all
    // True when the procedure must both set redrawPending and invalidate the window; '7', for
    // instance, changes the step but must ask for no frame.
    bool redraw;
};

// The character table, then the virtual-key table (as a key without a character).
const KeyCase keyCases[] = {
    {KC_CHAR, ' ', 0, Command::cycleRenderMode, true},
    {KC_CHAR | KC_VIRTUALKEY, 9, VK_TAB, Command::cycleRenderMode, true},
    {KC_CHAR | KC_VIRTUALKEY, 8, VK_BACKSPACE, Command::resetView, true},
    {KC_CHAR, 'e', 0, Command::resetView, true},
    {KC_CHAR, '*', 0, Command::cycleBackground, true},
    {KC_CHAR, 'y', 0, Command::cycleBackground, true},
    {KC_CHAR, '+', 0, Command::hourUp, true},
    {KC_CHAR, '4', 0, Command::hourUp, true},
    {KC_CHAR, '-', 0, Command::hourDown, true},
    {KC_CHAR, '3', 0, Command::hourDown, true},
    {KC_CHAR, '0', 0, Command::hourNoon, true},
    {KC_CHAR, '9', 0, Command::hourMorningEvening, true},
    {KC_CHAR, '1', 0, Command::applySmoothQuality, true},
    {KC_CHAR, '2', 0, Command::applyFastQuality, true},
    {KC_CHAR, '5', 0, Command::aspectDown, true},
    {KC_CHAR, '6', 0, Command::aspectUp, true},
    {KC_CHAR, '7', 0, Command::stepTimesTen, false},
    {KC_CHAR, '8', 0, Command::stepDivideByTen, false},
    {KC_CHAR, 'a', 0, Command::turnLeft, true},
    {KC_CHAR, 'd', 0, Command::turnRight, true},
    {KC_CHAR, 'c', 0, Command::lookUp, true},
    {KC_CHAR, 'v', 0, Command::lookDown, true},
    {KC_CHAR, 'f', 0, Command::widenView, true},
    {KC_CHAR, 'g', 0, Command::toggleSky, true},
    {KC_CHAR, 'i', 0, Command::showInfoPanel, true},
    {KC_CHAR, 'l', 0, Command::cycleLightMode, true},
    {KC_CHAR, 'm', 0, Command::toggleTextureFilter, true},
    {KC_CHAR, 'n', 0, Command::toggleShowAll, true},
    {KC_CHAR, 'o', 0, Command::moveUp, true},
    {KC_CHAR, 'p', 0, Command::moveDown, true},
    {KC_CHAR, 'w', 0, Command::moveForward, true},
    {KC_CHAR, 's', 0, Command::moveBack, true},
    {KC_CHAR, 'z', 0, Command::strafeLeft, true},
    {KC_CHAR, 'x', 0, Command::strafeRight, true},
    {KC_CHAR, 't', 0, Command::writeLoadReport, false},
    {KC_VIRTUALKEY, 0, VK_TAB, Command::cycleRenderMode, true},
    {KC_VIRTUALKEY, 0, VK_UP, Command::moveForward, true},
    {KC_VIRTUALKEY, 0, VK_DOWN, Command::moveBack, true},
    {KC_VIRTUALKEY, 0, VK_LEFT, Command::turnLeft, true},
    {KC_VIRTUALKEY, 0, VK_RIGHT, Command::turnRight, true},
    {KC_VIRTUALKEY, 0, VK_HOME, Command::lookUp, true},
    {KC_VIRTUALKEY, 0, VK_END, Command::lookDown, true},
    {KC_VIRTUALKEY, 0, VK_PAGEUP, Command::moveUp, true},
    {KC_VIRTUALKEY, 0, VK_PAGEDOWN, Command::moveDown, true},
    {KC_VIRTUALKEY, 0, VK_F1, Command::applySmoothQuality, true},
    {KC_VIRTUALKEY, 0, VK_F2, Command::applyFastQuality, true},
    {KC_VIRTUALKEY, 0, VK_F4, Command::cycleLightMode, true},
    {KC_VIRTUALKEY, 0, VK_F5, Command::widenViewWrapTo45, true},
    {KC_VIRTUALKEY, 0, VK_F7, Command::stepTimesFour, false},
    {KC_VIRTUALKEY, 0, VK_F8, Command::stepTimesQuarter, false},
    {KC_VIRTUALKEY, 0, VK_F9, Command::toggleTextureFilter, true},
    {KC_VIRTUALKEY, 0, VK_F10, Command::resetView, true},
    {KC_VIRTUALKEY, 0, VK_F12, Command::goToCentre, true},
    // Keys that do nothing.
    {KC_VIRTUALKEY, 0, VK_F3, Command::none, false},
    {KC_VIRTUALKEY, 0, VK_F6, Command::none, false},
    {KC_VIRTUALKEY, 0, VK_F11, Command::none, false},
    {KC_VIRTUALKEY, 0, VK_INSERT, Command::none, false},
    {KC_CHAR, 'q', 0, Command::none, false},  // no quit key
    {KC_CHAR, 'W', 0, Command::none, false},  // letters are lower case only
    {KC_CHAR | KC_VIRTUALKEY, 'q', VK_UP, Command::none, false},  // the character alone decides
    {KC_CHAR | KC_VIRTUALKEY, 0x1B, VK_ESC, Command::none, false},
    {KC_CHAR | KC_PREVDOWN, 'w', 0, Command::moveForward, true},  // a held key repeats
    {KC_KEYUP | KC_CHAR, 'w', 0, Command::none, false},            // releases never act
    {KC_KEYUP | KC_VIRTUALKEY, 0, VK_UP, Command::none, false},
};

// Runs pmWindowProc on an object window over a small model and a fixed start state, in a scratch
// directory with DISPLAY unset. restart() puts the global pelmar back to start_ before each case,
// and stateAfter() gives the expected state by running the command on a copy of start_.
class PelmarProc : public ViewerGl {
protected:
    void SetUp() override {
        ViewerGl::SetUp();
        // Without a display the information box only writes its text to standard error.
        if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
        ::unsetenv("DISPLAY");
        // Moving into the scratch directory makes object.log, which the load report writes, land
        // in a directory of its own, where the tests find it by relative name.
        previousDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_.path());

        Model& model = *viewer.model;
        model.name = "box.ogf";
        model.center = {1, 2, 3};
        model.materials.resize(1);
        model.materials[0].texture = solidTexture({200, 100, 50});
        model.meshes.push_back(squareMesh({0, 0, 5}, 1, 0));
        setTotals(model);
        // A start from which every command leaves a state of its own.
        enterRenderMode(2);
        // From 97.5 the two widening commands part ways: F5 gives 45 and 'f' gives 47.5, as a test
        // below checks.
        viewer.state.fieldOfView = 97.5f;
        viewer.state.envHour = 9;
        viewer.state.cameraRot.yaw = 10;
        // Copied after every change above; restart() and stateAfter() both begin from this copy.
        start_ = viewer;

        hab_ = WinInitialize(0);
        WinCreateMsgQueue(hab_, 0);
        ASSERT_TRUE(WinRegisterClass(hab_, pelmarClass, pmWindowProc, CS_SIZEREDRAW, 0));
        // An object window needs no display; window_ is the handle that both the procedure and the
        // update-region queries use.
        window_ = WinCreateObjectWindow(pelmarClass);
        ASSERT_NE(window_, 0u);
        restart();
    }

    void TearDown() override {
        // Undoes SetUp: ends the PM-style layer, resets the global pelmar so the next test starts
        // from defaults, returns to the old directory and restores DISPLAY.
        WinTerminate(hab_);
        pelmar = Pelmar{};
        std::filesystem::current_path(previousDirectory_);
        if (!savedDisplay_.empty()) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
        ViewerGl::TearDown();
    }

    // pelmar with the start state, the context ready, nothing pending or invalid.
    void restart() {
        pelmar.viewer = start_;
        pelmar.glReady = true;
        pelmar.redrawPending = false;
        // Emptying the update region means expectRedraw sees only what the next message asks for.
        WinValidateRect(window_, nullptr, false);
    }

    MRESULT send(std::uint32_t message, MPARAM mp1 = 0, MPARAM mp2 = 0) {
        // Calls the procedure directly, with no message queue in between.
        return pmWindowProc(window_, message, mp1, mp2);
    }
    MRESULT sendChar(std::uint32_t flags, std::uint32_t character, std::uint32_t virtualKey) {
        // mp1 carries the flags and a repeat count of 1; mp2 carries the character and the virtual
        // key.
        return send(WM_CHAR, mpFromShorts(flags, 1), mpFromShorts(character, virtualKey));
    }

    // Whether a frame was asked for: pending and the window invalid, both or neither.
    void expectRedraw(bool redraw, const std::string& what) {
        EXPECT_EQ(pelmar.redrawPending, redraw) << what;
        EXPECT_EQ(WinQueryUpdateRect(window_, nullptr), redraw) << what;
    }

    // The state that `command` gives from the start state.
    std::string stateAfter(Command command) {
        // A copy, so runCommand changes neither start_ nor pelmar.
        Viewer twin = start_;
        testing::internal::CaptureStderr();  // the information box
        runCommand(twin, command);
        // The captured text is discarded; only the state matters here.
        testing::internal::GetCapturedStderr();
        return describe(twin.state);
    }

    Viewer start_;
    HWND window_ = 0;

private:
    HAB hab_ = 0;
    TempDir scratch_;
    std::filesystem::path previousDirectory_;
    std::string savedDisplay_;
};

TEST_F(PelmarProc, EveryKeyGivesItsCommandAndAsksForAFrameOrNot) {
    for (const KeyCase& key : keyCases) {
        const std::string what = "flags " + std::to_string(key.flags) + " char " + std::to_string(key.character) +
                                 " vk " + std::to_string(key.virtualKey);
        restart();
        // Removed first, so that the file's existence afterwards shows that this key wrote it.
        std::filesystem::remove("object.log");
        testing::internal::CaptureStderr();
        // The procedure returns 0 for every key, whether it acts on it or not.
        EXPECT_EQ(sendChar(key.flags, key.character, key.virtualKey), 0u) << what;
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ(describe(pelmar.viewer.state), stateAfter(key.command)) << what;
        expectRedraw(key.redraw, what);
        EXPECT_EQ(std::filesystem::exists("object.log"), key.command == Command::writeLoadReport) << what;
        // With DISPLAY unset the panel's text reaches standard error only, so its presence marks
        // the info-panel command.
        EXPECT_EQ(errors.find("OpenGL Info Panel") != std::string::npos, key.command == Command::showInfoPanel)
            << what;
    }
}

// The table test above tells commands apart only if each leaves its own state.
TEST_F(PelmarProc, TheStartStateTellsEveryCommandApart) {
    // Maps each resulting state to the first command that produced it.
    std::map<std::string, Command> seen;
    for (const KeyCase& key : keyCases) {
        // These two are told apart by object.log and by standard error, not by their state.
        if (key.command == Command::showInfoPanel || key.command == Command::writeLoadReport) continue;
        // emplace keeps the existing entry when the state is already present, and at then names
        // the earlier command; the same command reached by two keys, such as space and Tab, is
        // allowed.
        const auto [at, added] = seen.emplace(stateAfter(key.command), key.command);
        EXPECT_TRUE(added || at->second == key.command) << "commands " << int(at->second) << " and "
                                                        << int(key.command) << " look alike";
    }
}

TEST_F(PelmarProc, F5WrapsTo45WhereFGives47Point5) {
    sendChar(KC_VIRTUALKEY, 0, VK_F5);
    EXPECT_EQ(pelmar.viewer.state.fieldOfView, 45.0f);
    restart();
    sendChar(KC_CHAR, 'f', 0);
    EXPECT_EQ(pelmar.viewer.state.fieldOfView, 47.5f);
}

TEST_F(PelmarProc, AKeyWithoutCharacterOrVirtualKeyOnlyAsksForAFrame) {
    // With flags 0, neither the character nor the virtual key is read, yet the procedure still
    // asks for a frame.
    sendChar(0, 'w', VK_UP);
    EXPECT_EQ(describe(pelmar.viewer.state), describe(start_.state));
    expectRedraw(true, "no flags");
}

TEST_F(PelmarProc, ButtonPressesStepTheCameraReleasesAndMovesDoNothing) {
    const struct {
        std::uint32_t message;
        Command command;
    } cases[] = {
        {WM_BUTTON1DOWN, Command::moveForward}, {WM_BUTTON2DOWN, Command::moveBack},
        {WM_BUTTON3DOWN, Command::moveBack},    {WM_BUTTON1UP, Command::none},
        {WM_BUTTON2UP, Command::none},          {WM_MOUSEMOVE, Command::none},
    };
    for (const auto& c : cases) {
        restart();
        // The same pointer position is sent with every message; only the message type decides the
        // command.
        EXPECT_EQ(send(c.message, mpFromShorts(10, 10)), 0u);
        EXPECT_EQ(describe(pelmar.viewer.state), stateAfter(c.command)) << "message " << c.message;
        // Only presses that move the camera ask for a frame.
        expectRedraw(c.command != Command::none, "message " + std::to_string(c.message));
    }
}

TEST_F(PelmarProc, ASizeAsksForAFrameUnlessItIsEmpty) {
    const struct {
        int width, height;
        bool redraw;
    } cases[] = {{200, 150, true}, {0, 150, false}, {200, 0, false}};
    for (const auto& c : cases) {
        restart();
        // mp2 carries the new width and height; mp1 is unused.
        send(WM_SIZE, 0, mpFromShorts(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height)));
        EXPECT_EQ(pelmar.viewer.state.windowWidth, c.width);
        EXPECT_EQ(pelmar.viewer.state.windowHeight, c.height);
        EXPECT_EQ(pelmar.redrawPending, c.redraw) << c.width << 'x' << c.height;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The viewport follows the size even when it is empty, though no frame is asked for.
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
    }
}

TEST_F(PelmarProc, ASizeBeforeTheContextIsOnlyKept) {
    // Without a context the size is only stored: the viewport keeps the fixture's size and no
    // frame is asked for.
    pelmar.glReady = false;
    send(WM_SIZE, 0, mpFromShorts(200, 150));
    EXPECT_EQ(pelmar.viewer.state.windowWidth, 200);
    EXPECT_EQ(pelmar.viewer.state.windowHeight, 150);
    EXPECT_FALSE(pelmar.redrawPending);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width);  // as the fixture set it
}

TEST_F(PelmarProc, EveryPaintDrawsTheFrame) {
    // Uncovered or restored, nothing pending: the paint draws the frame again, since
    // the back buffer is undefined after a swap, and validates the window.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The frame clears to this grey, 0.5 × 255 rounded to 128, so a grey corner pixel shows that
    // the paint drew over the black.
    glClearColor(0.5f, 0.5f, 0.5f, 0);
    WinInvalidateRect(window_, nullptr, false);
    EXPECT_EQ(send(WM_PAINT), 0u);
    EXPECT_FALSE(WinQueryUpdateRect(window_, nullptr));
    EXPECT_EQ(pixelAt(5, height - 5), (Rgb{128, 128, 128}));
    // Nothing was pending, so the camera did not move.
    EXPECT_EQ(pelmar.viewer.state.cameraPos.z, start_.state.cameraPos.z);

    // Pending: one frame, moved by all that the inputs asked for, and timed.
    sendChar(KC_CHAR, 'w', 0);
    // Both presses only add to the pending move; the single paint below applies them together, two
    // steps forward, and sets moveDelta back to 0.
    sendChar(KC_CHAR, 'w', 0);
    send(WM_PAINT);
    EXPECT_FALSE(pelmar.redrawPending);
    EXPECT_FALSE(WinQueryUpdateRect(window_, nullptr));
    const Vec3 moved = movedPosition(start_.state.cameraPos, start_.state.cameraRot, {0, 0, -2 * start_.state.moveStep});
    EXPECT_FLOAT_EQ(pelmar.viewer.state.cameraPos.z, moved.z);
    EXPECT_EQ(pelmar.viewer.state.moveDelta.z, 0.0f);
    // A positive fps shows that the painted frame was timed.
    EXPECT_GT(pelmar.viewer.state.fps, 0.0f);
}

}  // namespace
