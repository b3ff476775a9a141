// tavik's key table and mouse handlers, driven through the tk toolkit's dispatch of
// window events, on an off-screen context without a display; and the toolkit's own
// translation of events into handler calls.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros (None) would hide.
#include <X11/X.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "commands.h"
#include "osmesa_context.h"
#include "start_up.h"
#include "tavik_binding.h"
#include "tk.h"
#include "x_connection.h"

namespace {

WindowEvent keyPress(KeySym keysym, std::string text) {
    WindowEvent event;
    event.type = WindowEventType::keyPress;
    event.key = keyFromKeysym(keysym);
    event.text = std::move(text);
    return event;
}
WindowEvent character(char c) { return keyPress(static_cast<KeySym>(static_cast<unsigned char>(c)), {c}); }

WindowEvent mouse(WindowEventType type, int button, int x, int y, unsigned held = 0) {
    WindowEvent event;
    event.type = type;
    event.button = button ? buttonFromX(static_cast<unsigned>(button)) : PointerButton::none;
    event.x = x;
    event.y = y;
    event.modifiers = modifiersFromState(held);
    return event;
}

// The toolkit's redraws, counted, each drawing tavik's frame.
int toolkitRedraws = 0;
void countRedraw() {
    ++toolkitRedraws;
    tavikDisplay();
}

// The values the commands change, to tell whether a key did anything.
struct Snapshot {
    std::uint8_t renderMode, lightMode, backgroundIndex, aspectIndex, filterMode;
    bool skyMode, showAll;
    float fieldOfView, envHour, moveStep, pitch, yaw, dx, dy, dz, x, y, z;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const ViewerState& s) {
    return {s.renderMode,     s.lightMode, s.backgroundIndex, s.aspectIndex,    s.filterMode,
            s.skyMode,        s.showAll,   s.fieldOfView,     s.envHour,        s.moveStep,
            s.cameraRot.pitch, s.cameraRot.yaw, s.moveDelta.x, s.moveDelta.y,   s.moveDelta.z,
            s.cameraPos.x,    s.cameraPos.y, s.cameraPos.z};
}

class TavikBinding : public testing::Test {
protected:
    // Runs once before the suite's first test, so every fixture in this file starts with no
    // DISPLAY set.
    static void SetUpTestSuite() { ::unsetenv("DISPLAY"); }  // the info panel goes to standard error only

    // The GL calls here rely on context_, which is built with the fixture before SetUp runs;
    // loading the model comes before setStartValues and the GL setup that use it.
    void SetUp() override {
        // Resets the whole run state, so no model, pending redraw or drag from an earlier test
        // carries over.
        tavikRun() = {};
        // Clearing the flag lets drew()'s check that nothing is left pending hold from the very
        // first event.
        tavikRun().redrawPending = false;  // the first frame is drawn
        Viewer& v = tavikRun().viewer;
        // ASSERT_TRUE stops the test here with the loader's error message when the sample model
        // does not load.
        LoadResult loaded = loadModel(LUMENO_SAMPLE_MODEL);
        ASSERT_TRUE(loaded.model) << loaded.error;
        v.model = std::move(loaded.model);
        setStartValues(v.state);
        initGlState();
        setUpViewerGl(v);
        // The same 320x240 as context_, so the projection matches the off-screen buffer.
        reshape(v.state, 320, 240);
        // The counting display callback is set after the handlers are installed, so it is the one
        // in effect when the tests dispatch events.
        installTavikHandlers();
        tkDisplayFunc(countRedraw);
        // Set to zero last, so only redraws caused by the test body are counted.
        toolkitRedraws = 0;
    }
    void TearDown() override {
        // Waits for queued GL work to finish before the run state and its model are dropped;
        // context_ itself is destroyed only after TearDown.
        glFinish();
        tavikRun() = {};
    }

    // Dispatches the event; true when a frame was drawn for it, which only the toolkit
    // does (a handler asks for it and draws nothing itself).
    bool drew(const WindowEvent& event) {
        // Zeroing frameStart makes a drawn frame show up as a non-zero stamp, since drawing a
        // frame sets it.
        tavikRun().viewer.state.frameStart = {};
        const int redraws = toolkitRedraws;
        tkDispatch(event);
        const TimeStamp t = tavikRun().viewer.state.frameStart;
        const bool framed = t.seconds != 0 || t.microseconds != 0;
        // A frame stamped without the toolkit's display callback, or a callback that drew no
        // frame, fails here.
        EXPECT_EQ(framed, toolkitRedraws > redraws);
        // Whatever redraw a handler asked for must have been used up by the time the dispatch
        // returns.
        EXPECT_FALSE(tavikRun().redrawPending);
        return framed;
    }

    ViewerState& state() { return tavikRun().viewer.state; }

    OsMesaContext context_{320, 240};
};

// Each row checks that lookUpKey maps the code to the command, then runs that command on a fresh
// copy of the live viewer and the key on the live viewer itself; the state carries over from row
// to row, and each twin starts from it.
TEST_F(TavikBinding, EveryKeyOfTheTableGivesItsCommandAndItsRedraw) {
    // code is what lookUpKey receives; event is what the toolkit receives; redraw is whether a
    // frame is expected for the key.
    const struct {
        int code;
        WindowEvent event;
        Command command;
        bool redraw;
    } keys[] = {
        {0x0D, keyPress(XK_Return, "\r"), Command::resetView, true},
        {' ', character(' '), Command::cycleRenderMode, true},
        {0x25, keyPress(XK_Left, ""), Command::turnLeft, true},
        {0x26, keyPress(XK_Up, ""), Command::moveForward, true},
        {0x27, keyPress(XK_Right, ""), Command::turnRight, true},
        {0x28, keyPress(XK_Down, ""), Command::moveBack, true},
        {0x25, character('%'), Command::turnLeft, true},  // the arrows' codes, typed as characters
        {0x28, character('('), Command::moveBack, true},
        {'0', character('0'), Command::hourNoon, true},
        {'1', character('1'), Command::applySmoothQuality, true},
        {'2', character('2'), Command::applyFastQuality, true},
        {'3', character('3'), Command::hourUp, true},
        {'4', character('4'), Command::hourDown, true},
        {'5', character('5'), Command::aspectDown, true},
        {'6', character('6'), Command::aspectUp, true},
        {'7', character('7'), Command::stepTimesFour, false},
        {'8', character('8'), Command::stepTimesQuarter, false},
        {'9', character('9'), Command::hourMorningEvening, true},
        {'a', character('a'), Command::turnLeft, true},
        {'c', character('c'), Command::lookUp, true},
        {'d', character('d'), Command::turnRight, true},
        {'f', character('f'), Command::widenView, true},
        {'g', character('g'), Command::toggleSky, true},
        {'i', character('i'), Command::showInfoPanel, true},
        {'l', character('l'), Command::cycleLightMode, true},
        {'m', character('m'), Command::toggleTextureFilter, true},
        {'n', character('n'), Command::toggleShowAll, true},
        {'o', character('o'), Command::moveUp, true},
        {'p', character('p'), Command::moveDown, true},
        {'s', character('s'), Command::moveBack, true},
        {'t', character('t'), Command::writeLoadReport, false},
        {'v', character('v'), Command::lookDown, true},
        {'w', character('w'), Command::moveForward, true},
        {'x', character('x'), Command::strafeRight, true},
        {'y', character('y'), Command::cycleBackground, true},
        {'z', character('z'), Command::strafeLeft, true},
    };
    const auto previous = std::filesystem::current_path();
    // The process id in the directory name keeps test processes that run at the same time from
    // sharing a scratch directory.
    const auto scratch = std::filesystem::temp_directory_path() / ("tavik_keys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);  // 't' writes object.log here
    for (const auto& k : keys) {
        // Both the table's code and the translated key are printed, so a failure names its row.
        SCOPED_TRACE(testing::Message() << "key " << k.code << " key " << static_cast<unsigned>(k.event.key));
        EXPECT_EQ(lookUpKey(tavikKeys, k.code), k.command);
        // The key does what its command does on a twin of the viewer, frame included.
        Viewer twin = tavikRun().viewer;
        // Only a command that answers After::redraw gets a frame on the twin, because the frame is
        // what applies the accumulated movement to the camera position.
        if (runCommand(twin, k.command) == After::redraw) drawFrame(twin, FrameStyle{});
        EXPECT_EQ(drew(k.event), k.redraw);
        // Both sides run the same command, and the same frame when there is one, from the same
        // state, so the values must match exactly.
        EXPECT_EQ(snapshot(state()), snapshot(twin.state));
    }
    // Confirms that the 't' row really wrote its report into the scratch directory.
    EXPECT_TRUE(std::filesystem::exists(scratch / "object.log"));
    // The previous directory is restored before the scratch directory is removed, so the process
    // is never left inside a deleted directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
}

// From the start hour, '4' wraps 0 down to 23 and '3' then reaches 24; two '7' presses take the
// step 0.1 × 4 × 4 = 1.6, and '8' brings it to 1.6 / 4 = 0.4.
TEST_F(TavikBinding, HourAndStepKeysDifferFromTheGlutMap) {
    tkDispatch(character('4'));
    EXPECT_EQ(state().envHour, 23);
    tkDispatch(character('3'));
    EXPECT_EQ(state().envHour, 24);
    tkDispatch(character('7'));
    tkDispatch(character('7'));
    EXPECT_FLOAT_EQ(state().moveStep, 1.6f);
    tkDispatch(character('8'));
    EXPECT_FLOAT_EQ(state().moveStep, 0.4f);
}

// 'W' is unlisted while 'w' is listed, so the lookup tells upper from lower case; modifier and
// function keys fall through in the same way.
TEST_F(TavikBinding, UnlistedKeysDoNothing) {
    const WindowEvent unlisted[] = {
        character('q'), character('e'), character('b'), character('W'), character('*'), character('+'),
        character('-'), keyPress(XK_Tab, "\t"), keyPress(XK_BackSpace, "\b"), keyPress(XK_F1, ""),
        keyPress(XK_Page_Up, ""), keyPress(XK_Home, ""), keyPress(XK_Shift_L, ""),
    };
    // A single snapshot taken before the loop catches a change made by any one of the keys.
    const Snapshot before = snapshot(state());
    for (const WindowEvent& event : unlisted) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<unsigned>(event.key));
        EXPECT_FALSE(drew(event));
    }
    EXPECT_EQ(snapshot(state()), before);
}

// The left drag turns by a tenth of a degree per pixel; the right and middle drags move by a
// fiftieth of a unit per pixel.
TEST_F(TavikBinding, MouseDragsStartFromThePressAndDrawOnlyWhenMoving) {
    // A left drag leaves its anchor behind; the right drag after it starts afresh.
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonPress, Button1, 10, 10)));
    // The anchor is the press at (10, 10): yaw is (10 - 50) / 10 = -4 and pitch is (30 - 10) / 10
    // = 2.
    EXPECT_TRUE(drew(mouse(WindowEventType::motion, 0, 50, 30, Button1Mask)));
    EXPECT_FLOAT_EQ(state().cameraRot.yaw, -4);  // (10 - 50) / 10
    EXPECT_FLOAT_EQ(state().cameraRot.pitch, 2);
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonRelease, Button1, 50, 30)));

    // Zeroing the rotation lets the check below show that the right drag leaves yaw alone.
    state().cameraRot = {};
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonPress, Button3, 100, 100)));
    EXPECT_TRUE(drew(mouse(WindowEventType::motion, 0, 90, 110, Button3Mask)));
    // The frame applied (100 - 110) / 50 forward and (100 - 90) / 50 to the right.
    EXPECT_FLOAT_EQ(state().cameraPos.z, -9.8f);
    EXPECT_FLOAT_EQ(state().cameraPos.x, 0.2f);
    EXPECT_EQ(state().cameraRot.yaw, 0);
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonRelease, Button3, 90, 110)));

    // The middle button moves forward and back; with nothing held a motion does nothing.
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonPress, Button2, 0, 0)));
    // From (0, 0) up to (0, -50) is 50 / 50 = 1 unit forward, which takes z from -9.8 to -8.8.
    EXPECT_TRUE(drew(mouse(WindowEventType::motion, 0, 0, -50, Button2Mask)));
    EXPECT_FLOAT_EQ(state().cameraPos.z, -8.8f);
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonRelease, Button2, 0, -50)));
    // With no mask held after the release, motion changes nothing and draws no frame.
    EXPECT_FALSE(drew(mouse(WindowEventType::motion, 0, 300, 300)));
    EXPECT_FALSE(drew(mouse(WindowEventType::buttonPress, Button4, 0, 0)));  // the wheel is no button here
    EXPECT_FLOAT_EQ(state().cameraPos.z, -8.8f);
}

// The toolkit alone: what reaches which handler, and when it redraws.
struct Calls {
    std::vector<std::string> log;
    // Every handler returns this; GL_TRUE asks the toolkit for a redraw.
    GLenum answer = GL_FALSE;
};
Calls calls;

// Each case installs its answer, dispatches a single event and compares the exact sequence of
// handler calls, including any display call that follows.
TEST(TkDispatch, TranslatesEventsIntoHandlerCalls) {
    tkKeyDownFunc([](int key, GLenum mask) {
        calls.log.push_back("key " + std::to_string(key) + " " + std::to_string(mask));
        return calls.answer;
    });
    tkMouseDownFunc([](int x, int y, GLenum b) {
        calls.log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(b));
        return calls.answer;
    });
    tkMouseUpFunc([](int, int, GLenum b) {
        calls.log.push_back("up " + std::to_string(b));
        return calls.answer;
    });
    tkMouseMoveFunc([](int, int, GLenum b) {
        calls.log.push_back("move " + std::to_string(b));
        return calls.answer;
    });
    tkDisplayFunc([] { calls.log.push_back("display"); });
    tkReshapeFunc([](int w, int h) { calls.log.push_back("reshape " + std::to_string(w) + "x" + std::to_string(h)); });
    tkExposeFunc([](int w, int h) { calls.log.push_back("expose " + std::to_string(w) + "x" + std::to_string(h)); });

    WindowEvent shifted = character('A');
    // Shift together with Control reaches the key handler as the mask 3.
    shifted.modifiers = modifiersFromState(ShiftMask | ControlMask);
    WindowEvent release = character('a');
    release.type = WindowEventType::keyRelease;
    WindowEvent resize;
    resize.type = WindowEventType::resize;
    resize.width = 400;
    resize.height = 300;
    // The expose event copies the resize event's 400x300, so both log the same size.
    WindowEvent expose = resize;
    expose.type = WindowEventType::expose;
    WindowEvent close;
    close.type = WindowEventType::close;

    // Return and keypad Enter both give 13, and Down gives 40; F5, a key release, the fifth button
    // and close reach no handler even when GL_TRUE would ask for a redraw. Button3 arrives as 2
    // and Button2 as 4, so three held buttons make 7. Resize and expose redraw even when the
    // answer is GL_FALSE.
    const struct {
        WindowEvent event;
        GLenum answer;
        std::vector<std::string> log;
    } cases[] = {
        {keyPress(XK_Return, "\r"), GL_FALSE, {"key 13 0"}},
        {keyPress(XK_KP_Enter, "\r"), GL_FALSE, {"key 13 0"}},
        {keyPress(XK_Escape, "\x1b"), GL_FALSE, {"key 27 0"}},
        {keyPress(XK_Down, ""), GL_TRUE, {"key 40 0", "display"}},  // true asks for a redraw
        {shifted, GL_FALSE, {"key 65 3"}},
        {keyPress(XK_F5, ""), GL_TRUE, {}},
        {release, GL_TRUE, {}},
        {mouse(WindowEventType::buttonPress, Button1, 3, 4), GL_FALSE, {"down 3,4 1"}},
        {mouse(WindowEventType::buttonPress, Button3, 3, 4), GL_FALSE, {"down 3,4 2"}},
        {mouse(WindowEventType::buttonRelease, Button2, 3, 4), GL_TRUE, {"up 4", "display"}},
        {mouse(WindowEventType::buttonPress, Button5, 3, 4), GL_TRUE, {}},
        {mouse(WindowEventType::motion, 0, 3, 4, Button1Mask | Button2Mask | Button3Mask), GL_FALSE, {"move 7"}},
        {resize, GL_FALSE, {"reshape 400x300", "display"}},
        {expose, GL_FALSE, {"expose 400x300", "display"}},
        {close, GL_TRUE, {}},
    };
    for (const auto& c : cases) {
        // Clears the log and sets this case's answer, so no case sees an earlier case's calls.
        calls = {{}, c.answer};
        tkDispatch(c.event);
        EXPECT_EQ(calls.log, c.log) << "key " << static_cast<unsigned>(c.event.key) << " button "
                                    << static_cast<int>(c.event.button);
    }
}

}  // namespace
