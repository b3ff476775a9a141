// The X11/GLX window core on a real (virtual) X server: the window, its visual, the
// events it hands out and the bitmap font. Run through with_xvfb.sh; skipped when no
// display can be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gl_window.h"

// Xlib last: its macros clash with the test framework's names.
#include <GL/gl.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The title holds spaces, a dash and brackets, so the round trip through XFetchName is tested on
// more than a plain word; the window is 160 by 120. A failure to open is recorded with the error
// and yields null, which callers ASSERT on.
std::unique_ptr<GlWindow> openWindow(const VisualRequest& visual = {true, true, 16, 0}) {
    std::string error;
    auto window = GlWindow::open("core test - [a b]", {0, 0, 160, 120}, visual, error);
    if (!window) ADD_FAILURE() << error;
    return window;
}

// Only an unset DISPLAY skips; a set one that cannot be opened makes openWindow record a failure.
#define SKIP_WITHOUT_DISPLAY()                                         \
    do {                                                               \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";   \
    } while (0)

// Puts an event into the window's queue through the server, as another client would.
void send(GlWindow& window, XEvent event) {
    event.xany.display = window.display();
    event.xany.window = window.window();
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is this process; XFlush sends the request without waiting for a reply.
    XSendEvent(window.display(), window.window(), False, NoEventMask, &event);
    XFlush(window.display());
}

XEvent keyEvent(GlWindow& window, int type, KeySym keysym) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.root = DefaultRootWindow(window.display());
    event.xkey.keycode = XKeysymToKeycode(window.display(), keysym);
    event.xkey.same_screen = True;
    return event;
}

XEvent buttonEvent(int type, unsigned button, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    return event;
}

// Whether a release of a key or button is among the events the window has now.
bool releaseQueued(GlWindow& window) {
    // XSync waits until the server has handled every request, so all events sent earlier are
    // queued before the drain; every polled event is consumed, not only the releases.
    XSync(window.display(), False);
    bool found = false;
    while (std::optional<WindowEvent> event = window.pollEvent())
        found = found || event->type == WindowEventType::keyRelease || event->type == WindowEventType::buttonRelease;
    return found;
}

WindowEvent nextOf(GlWindow& window, WindowEventType type) {
    // Up to 50 waits of at most 2 seconds each; events of other types are read and discarded,
    // which lets tests step past events they do not check. A timeout records a failure and returns
    // a default event.
    for (int i = 0; i < 50; ++i) {
        if (!window.waitForEvent(2000)) break;
        while (std::optional<WindowEvent> event = window.pollEvent())
            if (event->type == type) return *event;
    }
    ADD_FAILURE() << "no event of type " << static_cast<int>(type);
    return {};
}

TEST(GlWindow, OpensWithTitleSizeAndCurrentContext) {
    SKIP_WITHOUT_DISPLAY();
    auto window = openWindow({true, true, 16, 8});
    ASSERT_TRUE(window);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(window->display(), window->window(), &name));
    EXPECT_STREQ(name, "core test - [a b]");
    XFree(name);
    EXPECT_EQ(window->width(), 160);
    EXPECT_EQ(window->height(), 120);

    // The context is current right after open, so these queries and the clear need no make-current
    // call.
    GLint depth = 0, alpha = 0, doubled = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DOUBLEBUFFER, &doubled);
    EXPECT_GE(depth, 16);
    EXPECT_GE(alpha, 8);
    EXPECT_TRUE(doubled);

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Read after the clear and before swapBuffers, pixel (5, 5) must be full red with no green.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    window->swapBuffers();
}

TEST(GlWindow, HandsOutPlainEvents) {
    SKIP_WITHOUT_DISPLAY();
    auto window = openWindow();
    ASSERT_TRUE(window);

    send(*window, keyEvent(*window, KeyPress, XK_w));
    WindowEvent key = nextOf(*window, WindowEventType::keyPress);
    EXPECT_EQ(key.key, characterKey('w'));
    EXPECT_EQ(key.text, "w");
    // The first press of a key is no repeat.
    EXPECT_FALSE(key.repeat);
    // A second press without a release is the key repeating.
    send(*window, keyEvent(*window, KeyPress, XK_w));
    EXPECT_TRUE(nextOf(*window, WindowEventType::keyPress).repeat);
    send(*window, keyEvent(*window, KeyRelease, XK_w));
    EXPECT_EQ(nextOf(*window, WindowEventType::keyRelease).key, characterKey('w'));
    send(*window, keyEvent(*window, KeyPress, XK_Left));
    key = nextOf(*window, WindowEventType::keyPress);
    EXPECT_EQ(key.key, Key::left);
    // A key without a character carries empty text.
    EXPECT_EQ(key.text, "");

    send(*window, buttonEvent(ButtonPress, 3, 17, 29));
    const WindowEvent press = nextOf(*window, WindowEventType::buttonPress);
    EXPECT_EQ(press.button, PointerButton::right);
    EXPECT_EQ(press.x, 17);
    // Button 3 is the right one, and x and y are passed through unchanged.
    EXPECT_EQ(press.y, 29);

    // resize produces a resize event, and width() follows the new size.
    window->resize(200, 100);
    const WindowEvent resized = nextOf(*window, WindowEventType::resize);
    EXPECT_EQ(resized.width, 200);
    EXPECT_EQ(resized.height, 100);
    EXPECT_EQ(window->width(), 200);

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.message_type = XInternAtom(window->display(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(window->display(), "WM_DELETE_WINDOW", False));
    send(*window, close);
    // The WM_DELETE_WINDOW protocol message must come out as a close event; nextOf fails the test
    // otherwise.
    nextOf(*window, WindowEventType::close);
}

TEST(GlWindow, FocusLossReleasesHeldKeysAndButtons) {
    SKIP_WITHOUT_DISPLAY();
    auto window = openWindow();
    ASSERT_TRUE(window);
    send(*window, keyEvent(*window, KeyPress, XK_a));
    send(*window, keyEvent(*window, KeyPress, XK_Up));
    send(*window, keyEvent(*window, KeyRelease, XK_Up));  // released: nothing to do for it
    send(*window, buttonEvent(ButtonPress, 1, 12, 34));
    // Waiting for the button press also drains the two key presses and the release of Up queued
    // before it, so the focus loss arrives after all of them.
    nextOf(*window, WindowEventType::buttonPress);

    XEvent focus{};
    focus.xfocus.type = FocusOut;
    focus.xfocus.mode = NotifyNormal;
    focus.xfocus.detail = NotifyNonlinear;
    send(*window, focus);
    // a is still held, so the focus loss releases it with its text; Up was released already and
    // gets no release. The held button is released at the position of its press, (12, 34).
    const WindowEvent key = nextOf(*window, WindowEventType::keyRelease);
    EXPECT_EQ(key.key, characterKey('a'));
    EXPECT_EQ(key.text, "a");
    const WindowEvent released = nextOf(*window, WindowEventType::buttonRelease);
    EXPECT_EQ(released.button, PointerButton::left);
    EXPECT_EQ(released.x, 12);
    EXPECT_EQ(released.y, 34);
    EXPECT_FALSE(releaseQueued(*window)) << "one release each";

    // Nothing is held any more: the next press of the key is no repeat, and a second
    // focus loss releases nothing.
    send(*window, keyEvent(*window, KeyPress, XK_a));
    EXPECT_FALSE(nextOf(*window, WindowEventType::keyPress).repeat);
    send(*window, keyEvent(*window, KeyRelease, XK_a));
    nextOf(*window, WindowEventType::keyRelease);
    send(*window, focus);
    // The first focus loss left nothing held, so nothing is released here.
    EXPECT_FALSE(releaseQueued(*window));
}

// The columns of a row band in which something was drawn in white on black.
std::vector<int> inkColumns(int width, int height) {
    // A red channel above 128 counts as ink: each column is scanned from the bottom row up and
    // added once, at its first inked pixel, so the result is in ascending x.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<int> columns;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (pixels[(static_cast<std::size_t>(y * width + x)) * 4] > 128) {
                columns.push_back(x);
                break;
            }
    return columns;
}

std::vector<int> drawnColumns(const BitmapFont& font, const std::string& text, int width, int height) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    // Position (2, 4) is in window pixels under the orthographic projection the font test sets up.
    glRasterPos2i(2, 4);
    drawBitmapText(font, text);
    return inkColumns(width, height);
}

TEST(GlWindow, BitmapFontDrawsAndAdvancesOverSpaces) {
    SKIP_WITHOUT_DISPLAY();
    auto window = openWindow();
    ASSERT_TRUE(window);
    glViewport(0, 0, window->width(), window->height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window->width(), 0, window->height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // An unknown font gives a list base of 0.
    EXPECT_EQ(makeBitmapFont(*window, "no-such-font-at-all", glGenLists(256)).listBase, 0u);
    const GLuint base = glGenLists(256);
    const BitmapFont font = makeBitmapFont(*window, "fixed", base);
    ASSERT_EQ(font.listBase, base);
    ASSERT_GT(font.maxWidth, 0);

    const std::vector<int> one = drawnColumns(font, "I", window->width(), window->height());
    ASSERT_FALSE(one.empty()) << "nothing drawn";
    // The space has no ink, and glXUseXFont leaves its list without an advance.
    const std::vector<int> two = drawnColumns(font, "I I", window->width(), window->height());
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two.back() - one.back(), 2 * font.maxWidth);
    window->swapBuffers();
}

}  // namespace
