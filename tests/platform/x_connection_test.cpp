// The X core: the translation of X input into neutral values, the one shared
// connection, and the error trap on a real (virtual) X server (skipped without one).
#include <gtest/gtest.h>

#include <cstdlib>

#include "gl_window.h"
#include "x_connection.h"

// Xlib last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Each pair is a keysym and the neutral key it must become. Printable Latin-1 keysyms become
// characterKey of the same code, as 0xA0 and 0xFF show. Named keys become their Key member, and
// everything else becomes Key::none.
TEST(XInput, KeysymsBecomeNeutralKeys) {
    const std::pair<KeySym, Key> cases[] = {
        {XK_a, characterKey('a')},     {XK_A, characterKey('A')},        {XK_0, characterKey('0')},
        {XK_space, Key::space},        {XK_asciitilde, characterKey('~')}, {XK_nobreakspace, characterKey(0xA0)},
        {XK_ydiaeresis, characterKey(0xFF)},
        {XK_Return, Key::enter},       {XK_KP_Enter, Key::keypadEnter},  {XK_Escape, Key::escape},
        {XK_BackSpace, Key::backspace}, {XK_Tab, Key::tab},              {XK_ISO_Left_Tab, Key::tab},
        {XK_Left, Key::left},          {XK_Up, Key::up},                 {XK_Right, Key::right},
        {XK_Down, Key::down},          {XK_KP_Left, Key::keypadLeft},    {XK_KP_Down, Key::keypadDown},
        {XK_Prior, Key::pageUp},       {XK_Next, Key::pageDown},         {XK_KP_Prior, Key::keypadPageUp},
        {XK_Home, Key::home},          {XK_End, Key::end},               {XK_Insert, Key::insert},
        {XK_Delete, Key::del},         {XK_KP_Delete, Key::keypadDelete}, {XK_F1, Key::f1},
        {XK_F12, Key::f12},            {XK_Shift_R, Key::shiftRight},    {XK_Control_L, Key::controlLeft},
        {XK_Alt_L, Key::altLeft},      {XK_Meta_R, Key::metaRight},
        // Keys no layer knows, and the gaps around the Latin-1 ranges.
        {XK_F13, Key::none},           {XK_Caps_Lock, Key::none},        {XK_Cyrillic_a, Key::none},
        {0x1F, Key::none},             {0x7F, Key::none},                {0x9F, Key::none},
        {NoSymbol, Key::none},
    };
    // Both sides are cast to unsigned so that a failure prints numbers. The streamed keysym names
    // the failing case.
    for (const auto& [keysym, key] : cases)
        EXPECT_EQ(static_cast<unsigned>(keyFromKeysym(keysym)), static_cast<unsigned>(key)) << "keysym " << keysym;
}

TEST(XInput, StateAndButtonsBecomeNeutralValues) {
    // No bits set gives no modifiers.
    EXPECT_EQ(modifiersFromState(0), 0u);
    // Only Shift, Control and Mod1 have neutral counterparts: Mod1 becomes alt, and Lock and Mod4
    // are dropped.
    EXPECT_EQ(modifiersFromState(ShiftMask | ControlMask | Mod1Mask | LockMask | Mod4Mask),
              modifier::shift | modifier::control | modifier::alt);
    // Held buttons 1 to 3 become button modifiers, while Button4Mask adds nothing.
    EXPECT_EQ(modifiersFromState(Button1Mask | Button2Mask | Button3Mask | Button4Mask),
              modifier::leftButton | modifier::middleButton | modifier::rightButton);
    // X buttons 4 and 5 are the wheel steps, and a higher number, here 8, becomes other.
    const std::pair<unsigned, PointerButton> buttons[] = {
        {Button1, PointerButton::left},    {Button2, PointerButton::middle},     {Button3, PointerButton::right},
        {Button4, PointerButton::wheelUp}, {Button5, PointerButton::wheelDown}, {8, PointerButton::other},
    };
    for (const auto& [x, button] : buttons) EXPECT_EQ(buttonFromX(x), button) << "button " << x;
}

// Tests that need a server are skipped, not failed, when DISPLAY is unset. The do-while(0) lets
// the macro stand as one statement followed by a semicolon.
#define SKIP_WITHOUT_DISPLAY()                                         \
    do {                                                               \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";   \
    } while (0)

// Counts the errors that reach the process-wide handler, to show that errors made outside any trap
// still arrive there.
int outsideErrors = 0;
int countOutsideError(Display*, XErrorEvent*) {
    ++outsideErrors;
    return 0;
}

TEST(XConnection, TheErrorTrapTurnsAServerRefusalIntoAReturnedError) {
    SKIP_WITHOUT_DISPLAY();
    std::string error;
    // On failure open returns null and fills error, which the ASSERT prints.
    const std::shared_ptr<XConnection> connection = XConnection::open(error);
    ASSERT_TRUE(connection) << error;
    Display* display = connection->display();
    // The previous handler is kept so that it can be put back at the end of the test.
    const XErrorHandler before = XSetErrorHandler(countOutsideError);
    // An id that no window on the server is expected to have, so every request on it is refused
    // with BadWindow.
    const Window noSuchWindow = 0x7FFFFFF;
    {
        XErrorTrap trap(display);
        // A fresh trap reports no error.
        EXPECT_EQ(trap.check(), "");
        // Two refused requests: the check below must report the first one, the map, and not the
        // resize.
        XMapWindow(display, noSuchWindow);
        XResizeWindow(display, noSuchWindow, 10, 10);
        // Neither request waits for the server, so check has to collect the refusals itself before
        // reporting.
        const std::string refused = trap.check();
        EXPECT_NE(refused.find("BadWindow"), std::string::npos) << refused;
        EXPECT_NE(refused.find("request 8"), std::string::npos) << refused;  // the first one: X_MapWindow
        {
            // A nested trap takes the errors made while it lives. Its refusal must not change what
            // the outer trap recorded.
            XErrorTrap inner(display);
            XUnmapWindow(display, noSuchWindow);
            EXPECT_NE(inner.check(), "");
        }
        // Once the inner trap is gone, the outer one still reports its first error unchanged.
        EXPECT_EQ(trap.check(), refused);
    }
    // Past the trap, errors reach the handler that was there before.
    XMapWindow(display, noSuchWindow);
    // XSync waits for the refusal, so the handler has run before the count is read.
    XSync(display, False);
    // Exactly one: none of the errors made inside the traps reached the counting handler.
    EXPECT_EQ(outsideErrors, 1);
    // Restores the earlier handler so that later tests see the process as it was.
    XSetErrorHandler(before);
}

TEST(XConnection, WindowsShareTheOneConnectionWhileAnyHoldsIt) {
    SKIP_WITHOUT_DISPLAY();
    // No connection exists before any window opens. This relies on the earlier test having
    // released its connection at the end of its scope.
    EXPECT_FALSE(XConnection::current());
    std::string error;
    auto first = GlWindow::open("one", {0, 0, 40, 30}, {}, error);
    ASSERT_TRUE(first) << error;
    auto second = GlWindow::open("two", {50, 0, 40, 30}, {}, error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(first->display(), second->display());
    // While windows hold the connection, open hands back the same Display instead of opening
    // another one.
    EXPECT_EQ(XConnection::open(error)->display(), first->display());

    // An event for one window is kept for it while the other one is read.
    XEvent close{};
    // A WM_DELETE_WINDOW client message, of the kind a window manager sends on close, addressed to
    // the second window.
    close.xclient.type = ClientMessage;
    close.xclient.window = second->window();
    // Format 32 means the payload is read from data.l, where the atom is placed.
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XConnection::current()->atoms().wmDeleteWindow);
    // With an empty event mask, the event goes to the client that created the window, which is
    // this same connection.
    XSendEvent(first->display(), second->window(), False, NoEventMask, &close);
    // XSync flushes the send so that the message is queued on the shared connection before the
    // first window reads.
    XSync(first->display(), False);
    // Draining everything the first window reads must not consume the second window's close. The
    // connection keeps it aside.
    while (first->pollEvent()) {
    }
    // The wait is bounded by 2000, so a lost event fails the test instead of hanging it.
    ASSERT_TRUE(second->waitForEvent(2000));
    bool closed = false;
    while (std::optional<WindowEvent> event = second->pollEvent()) closed = closed || event->type == WindowEventType::close;
    EXPECT_TRUE(closed);

    // Once both windows are gone, nothing holds the connection, so current is null again.
    first.reset();
    second.reset();
    EXPECT_FALSE(XConnection::current());
}

}  // namespace
