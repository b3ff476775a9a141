// The aux-style toolkit's dispatch, driven with plain window events (no display).
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <vector>

#include "aux_toolkit.h"
#include "x_connection.h"

namespace {

// A key press as the window layer delivers it, with the keysym converted by keyFromKeysym; only
// type and key are set.
WindowEvent key(XId keysym) {
    WindowEvent event;
    event.type = WindowEventType::keyPress;
    event.key = keyFromKeysym(keysym);
    return event;
}

// The X button number goes through buttonFromX; motion events pass 0.
WindowEvent pointer(WindowEventType type, int xButton, int x, int y) {
    WindowEvent event;
    event.type = type;
    event.button = buttonFromX(static_cast<unsigned>(xButton));
    event.x = x;
    event.y = y;
    return event;
}

class AuxToolkitTest : public testing::Test {
protected:
    // The registered callbacks capture each test's locals by reference, so they are cleared after
    // every test, before those locals are gone.
    void TearDown() override { auxResetFunctions(); }
};

TEST_F(AuxToolkitTest, KeyCodes) {
    // Letters and digits give their own character, space 32, both Return keys 13 and the arrows 37
    // to 40; every other key, keysym 0 included, gives 0.
    const std::pair<XId, int> cases[] = {
        {XK_a, 'a'},      {XK_z, 'z'},         {XK_B, 'B'},        {XK_0, '0'},         {XK_9, '9'},
        {XK_space, 32},   {XK_Return, 13},     {XK_KP_Enter, 13},  {XK_Left, 37},       {XK_Up, 38},
        {XK_Right, 39},   {XK_Down, 40},       {XK_percent, 0},    {XK_parenleft, 0},   {XK_F1, 0},
        {XK_Tab, 0},      {XK_Escape, 0},      {0, 0},
    };
    for (const auto& [keysym, code] : cases) EXPECT_EQ(auxKeyCode(key(keysym)), code) << "keysym " << keysym;
}

TEST_F(AuxToolkitTest, KeysReachTheirOwnFunctionOnly) {
    std::vector<int> calls;
    auxKeyFunc(auxkey::right, [&] { calls.push_back(auxkey::right); });
    auxKeyFunc('d', [&] { calls.push_back('d'); });
    // Apostrophe's character 39 equals the right arrow's code, and 'D' differs from 'd' only in
    // case, yet neither may reach a callback; every key dispatch returns true.
    for (const XId k : {XK_Right, XK_d, XK_parenright /* 41 */, XK_apostrophe /* 39 */, XK_D, XK_e})
        EXPECT_TRUE(auxDispatch(key(k), nullptr));
    WindowEvent release = key(XK_d);
    release.type = WindowEventType::keyRelease;
    // A key release calls nothing.
    auxDispatch(release, nullptr);
    EXPECT_EQ(calls, (std::vector<int>{auxkey::right, 'd'}));
}

TEST_F(AuxToolkitTest, MouseReshapeExposeAndClose) {
    std::vector<std::array<int, 4>> calls;  // button, event, x, y
    for (const int button : {auxmouse::leftButton, auxmouse::rightButton, auxmouse::middleButton})
        for (const int event : {auxmouse::press, auxmouse::release, auxmouse::position})
            auxMouseFunc(button, event, [&calls, button](const AuxMouseRecord& r) {
                EXPECT_EQ(r.data[2], button);
                calls.push_back({button, r.event, r.data[0], r.data[1]});
            });
    int reshapes = 0, displays = 0;
    auxReshapeFunc([&](int w, int h) {
        EXPECT_EQ(w, 500);
        EXPECT_EQ(h, 400);
        ++reshapes;
    });
    const auto display = [&] { ++displays; };

    auxDispatch(pointer(WindowEventType::motion, 0, 1, 1), display);          // nothing held: nothing
    auxDispatch(pointer(WindowEventType::buttonPress, 3, 10, 20), display);   // X right
    auxDispatch(pointer(WindowEventType::buttonPress, 2, 11, 21), display);   // X middle
    auxDispatch(pointer(WindowEventType::motion, 0, 15, 25), display);        // both held, in order
    auxDispatch(pointer(WindowEventType::buttonRelease, 3, 16, 26), display);
    auxDispatch(pointer(WindowEventType::motion, 0, 17, 27), display);
    auxDispatch(pointer(WindowEventType::buttonPress, 4, 0, 0), display);     // the wheel: not a button
    // In these records 2 and 4 are the right and middle buttons, and 16, 32 and 64 are press,
    // release and position; y is passed through unflipped. Motion with both held gives one
    // position record per button, right then middle, and after the right button's release only the
    // middle one still reports motion.
    const std::vector<std::array<int, 4>> expected = {
        {2, 16, 10, 20}, {4, 16, 11, 21}, {2, 64, 15, 25}, {4, 64, 15, 25}, {2, 32, 16, 26}, {4, 64, 17, 27},
    };
    EXPECT_EQ(calls, expected);

    WindowEvent resize;
    resize.type = WindowEventType::resize;
    resize.width = 500;
    resize.height = 400;
    EXPECT_TRUE(auxDispatch(resize, display));
    WindowEvent expose;
    expose.type = WindowEventType::expose;
    EXPECT_TRUE(auxDispatch(expose, display));
    WindowEvent close;
    close.type = WindowEventType::close;
    // Only the close dispatch returns false.
    EXPECT_FALSE(auxDispatch(close, display));
    EXPECT_EQ(reshapes, 1);
    // Only the expose called display: the mouse and resize dispatches above did not, though each
    // was passed it.
    EXPECT_EQ(displays, 1);
}

}  // namespace
