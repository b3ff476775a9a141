// The PM-style layer: key translation without a display, then a standard window on a
// (virtual) X server: sizes, the order of messages and paints, input, closing, the
// GL binding and text painted over the GL image. Run through with_xvfb.sh; the
// window tests are skipped when no display can be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pm_internal.h"
#include "x_connection.h"

// Xlib last: its macros clash with the test framework's names.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

TEST(PmKeys, KeysGiveTheirFlagsCharacterAndVirtualKey) {
    // Each case gives a keysym with its text, release and repeat state and X modifier mask, and
    // the flags, character and virtual key expected for it.
    const struct {
        KeySym keysym;
        const char* text;
        bool release, repeat;
        unsigned modifiers;
        std::uint32_t flags, character, virtualKey;
    } cases[] = {
        {XK_a, "a", false, false, 0, KC_CHAR, 'a', 0},
        {XK_W, "W", false, false, ShiftMask, KC_CHAR | KC_SHIFT, 'W', 0},
        {XK_Tab, "\t", false, false, 0, KC_CHAR | KC_VIRTUALKEY, 9, VK_TAB},
        {XK_BackSpace, "\b", false, false, 0, KC_CHAR | KC_VIRTUALKEY, 8, VK_BACKSPACE},
        {XK_space, " ", false, false, 0, KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE},
        {XK_Up, "", false, false, 0, KC_VIRTUALKEY, 0, VK_UP},
        {XK_Next, "", false, false, 0, KC_VIRTUALKEY, 0, VK_PAGEDOWN},
        {XK_Home, "", false, false, 0, KC_VIRTUALKEY, 0, VK_HOME},
        {XK_F1, "", false, false, 0, KC_VIRTUALKEY, 0, VK_F1},
        {XK_F12, "", false, false, ControlMask, KC_VIRTUALKEY | KC_CTRL, 0, VK_F12},
        {XK_a, "a", true, false, 0, KC_CHAR | KC_KEYUP, 'a', 0},
        {XK_Up, "", false, true, 0, KC_VIRTUALKEY | KC_PREVDOWN, 0, VK_UP},
        {XK_eacute, "\xe9", false, false, 0, KC_CHAR, 0xE9, 0},  // Latin-1, not a negative char
        {XK_Caps_Lock, "", false, false, 0, 0, 0, 0},
    };
    // mp1 holds the flags in its low half and the repeat count in its high half; mp2 holds the
    // character low and the virtual key high. Tab, Backspace and space carry both a character and
    // a virtual key, keys without text only a virtual key, Caps Lock neither; Shift, Control,
    // release and repeat each add their own flag.
    for (const auto& c : cases) {
        const KeyMessage m =
            keyMessage(keyFromKeysym(c.keysym), c.text, c.release, c.repeat, modifiersFromState(c.modifiers));
        EXPECT_EQ(mpLow(m.mp1), c.flags) << "keysym " << c.keysym;
        EXPECT_EQ(mpHigh(m.mp1), 1u) << "keysym " << c.keysym;  // repeat count
        EXPECT_EQ(mpLow(m.mp2), c.character) << "keysym " << c.keysym;
        EXPECT_EQ(mpHigh(m.mp2), c.virtualKey) << "keysym " << c.keysym;
    }
}

// Every message the test window's procedure received, and what it does on painting.
std::vector<QMSG> received;
// The procedure is a plain function, so what it records and this paint switch are globals, reset
// in SetUp.
bool drawTextOnPaint = false;

MRESULT recordingProc(HWND window, std::uint32_t message, MPARAM mp1, MPARAM mp2) {
    // Every message is recorded before it is handled, paints included.
    received.push_back({window, message, mp1, mp2, 0, {}});
    if (message != WM_PAINT) return WinDefWindowProc(window, message, mp1, mp2);
    // Each WM_PAINT is bracketed by WinBeginPaint and WinEndPaint; after a paint the tests expect
    // no update area left.
    const HPS ps = WinBeginPaint(window, 0, nullptr);
    if (drawTextOnPaint) {
        // Eight M's in cyan on a baseline 10 pixels up and in white 40 up; the context test looks
        // for them in those bands.
        const POINTL cyanAt{10, 10}, whiteAt{10, 40};
        GpiSetColor(ps, CLR_CYAN);
        GpiCharStringAt(ps, &cyanAt, 8, "MMMMMMMM");
        GpiSetColor(ps, CLR_WHITE);
        GpiCharStringAt(ps, &whiteAt, 8, "MMMMMMMM");
    }
    WinEndPaint(ps);
    return 0;
}

class PmWindow : public testing::Test {
protected:
    void SetUp() override {
        // Skipping first leaves hab_ at 0, so TearDown does nothing for a skipped test.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        received.clear();
        drawTextOnPaint = false;
        hab_ = WinInitialize(0);
        queue_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_TRUE(WinRegisterClass(hab_, "Test", recordingProc, CS_SIZEREDRAW, 0));
        std::uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SHELLPOSITION;
        // The frame gets a title bar, system menu and shell position; the client, of class Test,
        // comes back through client_. The first WM_SIZE reaches the procedure inside this call.
        frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Test", "pm test - [a b]", 0, 0, 1, &client_);
        ASSERT_NE(frame_, 0u);
        ASSERT_NE(client_, 0u);
        // The GlWindow behind the client gives the tests its X display and window.
        gl_ = pm::glWindowOf(client_);
        ASSERT_TRUE(gl_);
    }
    void TearDown() override {
        // The destroy test terminates the layer itself and sets hab_ to 0, so termination happens
        // at most once per test.
        if (hab_) WinTerminate(hab_);
    }

    // Dispatches messages until one of type `message` has been handled; false when
    // the loop ended first.
    bool runUntil(std::uint32_t message) {
        QMSG m;
        // WinGetMsg returns false once WM_QUIT arrives; the check follows dispatch, so true means
        // the procedure has already handled the message.
        while (WinGetMsg(hab_, &m, 0, 0, 0)) {
            WinDispatchMsg(hab_, &m);
            if (m.msg == message) return true;
        }
        return false;
    }

    // Puts an event into the window's queue through the server, as another client would.
    void sendEvent(XEvent event) {
        event.xany.display = gl_->display();
        event.xany.window = gl_->window();
        XSendEvent(gl_->display(), gl_->window(), False, NoEventMask, &event);
        XFlush(gl_->display());
    }

    HAB hab_ = 0;
    HMQ queue_ = 0;
    HWND frame_ = 0, client_ = 0;
    GlWindow* gl_ = nullptr;
};

TEST_F(PmWindow, TheClientLearnsItsSizeAtCreationAndFromEverySizeRequest) {
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(gl_->display(), gl_->window(), &name));
    EXPECT_STREQ(name, "pm test - [a b]");
    XFree(name);

    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].msg, WM_SIZE);  // before WinCreateStdWindow returned
    EXPECT_EQ(received[0].hwnd, client_);
    // The first WM_SIZE packs the client's width into mp2's low half and its height into the high
    // half.
    EXPECT_EQ(mpLow(received[0].mp2), gl_->width());
    EXPECT_EQ(mpHigh(received[0].mp2), gl_->height());

    // The same size again still reaches the client; a new one resizes the window.
    for (const auto& [w, h] : {std::pair{gl_->width(), gl_->height()}, std::pair{200, 150}}) {
        received.clear();
        // WinSetWindowPos delivers WM_SIZE straight to the procedure with no message loop running:
        // exactly one message is recorded per call, even when the size does not change.
        EXPECT_TRUE(WinSetWindowPos(frame_, HWND_TOP, 0, 0, w, h, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].msg, WM_SIZE);
        EXPECT_EQ(received[0].mp2, mpFromShorts(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)));
        EXPECT_TRUE(WinQueryUpdateRect(client_, nullptr));  // CS_SIZEREDRAW
    }
    // The X window itself now has the last size, 200 by 150.
    XSync(gl_->display(), False);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(gl_->display(), gl_->window(), &attributes));
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 150);
}

TEST_F(PmWindow, InvalidationsMakeOnePaintAfterEveryOtherMessage) {
    // The mapped window's first paint is consumed so that only the messages caused below are
    // recorded.
    ASSERT_TRUE(runUntil(WM_PAINT));  // the first one, for the mapped window
    received.clear();
    for (int i = 0; i < 3; ++i) WinInvalidateRect(client_, nullptr, false);
    WinPostMsg(client_, WM_CHAR, mpFromShorts(KC_CHAR, 1), 'a');
    // Three invalidations and a posted WM_CHAR give exactly two messages: the character first,
    // then one paint for all three invalidations.
    ASSERT_TRUE(runUntil(WM_PAINT));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].msg, WM_CHAR);
    EXPECT_EQ(received[1].msg, WM_PAINT);
    EXPECT_FALSE(WinQueryUpdateRect(client_, nullptr));  // no second paint is due
}

TEST_F(PmWindow, InputArrivesAsMessagesAndClosingEndsTheLoop) {
    ASSERT_TRUE(runUntil(WM_PAINT));
    received.clear();
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.root = DefaultRootWindow(gl_->display());
    key.xkey.keycode = XKeysymToKeycode(gl_->display(), XK_Tab);
    key.xkey.same_screen = True;
    sendEvent(key);
    XEvent button{};
    button.xbutton.type = ButtonPress;
    button.xbutton.root = DefaultRootWindow(gl_->display());
    button.xbutton.button = 3;  // the right button
    button.xbutton.x = 5;
    button.xbutton.y = 7;
    button.xbutton.same_screen = True;
    sendEvent(button);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.message_type = XInternAtom(gl_->display(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(gl_->display(), "WM_DELETE_WINDOW", False));
    sendEvent(close);

    // WM_NULL never comes, so runUntil runs until WM_QUIT ends the loop.
    EXPECT_FALSE(runUntil(WM_NULL));  // WM_CLOSE's default processing posts WM_QUIT
    std::vector<std::uint32_t> messages;
    for (const QMSG& m : received)
        if (m.msg != WM_PAINT && m.msg != WM_MOUSEMOVE) messages.push_back(m.msg);
    ASSERT_EQ(messages, (std::vector<std::uint32_t>{WM_CHAR, WM_BUTTON2DOWN, WM_CLOSE}));
    // received[0] and received[1] are read as the key and the button, so nothing else is expected
    // before them.
    const QMSG& tab = received[0];
    EXPECT_EQ(mpLow(tab.mp1), KC_CHAR | KC_VIRTUALKEY);
    EXPECT_EQ(tab.mp2, mpFromShorts(9, VK_TAB));
    const QMSG& press = received[1];
    // PM's y grows upwards from the bottom row: X's y 7 in a window 100 high becomes 100 - 1 - 7 =
    // 92.
    EXPECT_EQ(press.mp1, mpFromShorts(5, static_cast<std::uint32_t>(gl_->height() - 1 - 7)));  // y upwards
}

TEST_F(PmWindow, AContextFromTheAttributeListDrawsAndTextLiesOverTheImage) {
    // RGBA with 8 bits for each colour and alpha, double buffering and a 16-bit depth buffer,
    // ended by PGL_None.
    const std::int32_t attributes[] = {PGL_RGBA,       PGL_RED_SIZE, 8,  PGL_GREEN_SIZE, 8, PGL_BLUE_SIZE, 8,
                                       PGL_ALPHA_SIZE, 8,            PGL_DOUBLEBUFFER, PGL_DEPTH_SIZE, 16, PGL_None};
    VisualConfig* config = pglChooseConfig(hab_, attributes);
    ASSERT_TRUE(config);
    EXPECT_GE(config->redSize, 8);
    EXPECT_GE(config->alphaSize, 8);
    EXPECT_GE(config->depthSize, 16);
    EXPECT_TRUE(config->doubleBuffer);
    const HGC context = pglCreateContext(hab_, config, 0, true);
    // The config is freed with free once the context is made from it.
    std::free(config);
    ASSERT_NE(context, 0u);
    ASSERT_TRUE(pglMakeCurrent(hab_, context, client_));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);

    const std::int32_t unknown[] = {PGL_RGBA, 99, 1, PGL_None};
    // An attribute the layer does not know, 99, makes the choice fail with null.
    EXPECT_EQ(pglChooseConfig(hab_, unknown), nullptr);

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The red frame is shown before the text paint, so the text is drawn over it.
    pglSwapBuffers(hab_, client_);
    drawTextOnPaint = true;
    WinInvalidateRect(client_, nullptr, false);
    ASSERT_TRUE(runUntil(WM_PAINT));

    // Text baselines at y 10 and 40 from the lower edge, over the red frame.
    XSync(gl_->display(), False);
    const int height = gl_->height();
    // XGetImage counts y from the top, so the strip's top row is height - 60 and row y lies 60 - y
    // from the bottom.
    XImage* image = XGetImage(gl_->display(), gl_->window(), 0, height - 60, 100, 60, AllPlanes, ZPixmap);
    ASSERT_TRUE(image);
    int cyan = 0, white = 0, red = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // mask & ~(mask << 1) keeps the lowest set bit of the mask, and dividing by it shifts
            // the channel down: for a red mask 0xFF0000 that bit is 0x10000, so a pixel 0xFF0000
            // gives 255.
            const auto channel = [&](unsigned long mask) { return (p & mask) / (mask & ~(mask << 1)) & 0xFF; };
            const unsigned long r = channel(image->red_mask), g = channel(image->green_mask),
                                b = channel(image->blue_mask);
            const int fromBottom = 60 - y;
            if (r == 0 && g == 255 && b == 255) {
                ++cyan;
                EXPECT_GE(fromBottom, 10 - 3);  // glyph descent below the baseline
                EXPECT_LE(fromBottom, 10 + 13);
            } else if (r == 255 && g == 255 && b == 255) {
                ++white;
                EXPECT_GE(fromBottom, 40 - 3);
                EXPECT_LE(fromBottom, 40 + 13);
            } else if (r == 255 && g == 0 && b == 0) {
                ++red;
            }
        }
    XDestroyImage(image);
    // More than 40 pixels of each text colour, all between 3 below and 13 above their baseline,
    // and over 1000 still red.
    EXPECT_GT(cyan, 40);
    EXPECT_GT(white, 40);
    EXPECT_GT(red, 1000);

    // Unbinding leaves no current GLX context; a context can be destroyed once, and a second
    // destroy fails.
    EXPECT_TRUE(pglMakeCurrent(hab_, 0, 0));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(pglDestroyContext(hab_, context));
    EXPECT_FALSE(pglDestroyContext(hab_, context));
}

// Destroying a window releases the contexts made for it, current or not: a later
// call on such a context fails cleanly, and the teardown of the layer after it has
// nothing left to free twice.
TEST_F(PmWindow, DestroyingAWindowReleasesItsContexts) {
    const std::int32_t attributes[] = {PGL_RGBA, PGL_RED_SIZE, 1, PGL_DOUBLEBUFFER, PGL_None};
    VisualConfig* config = pglChooseConfig(hab_, attributes);
    ASSERT_TRUE(config);
    const HGC current = pglCreateContext(hab_, config, 0, true);
    const HGC idle = pglCreateContext(hab_, config, 0, true);
    std::free(config);
    ASSERT_NE(current, 0u);
    ASSERT_NE(idle, 0u);
    ASSERT_TRUE(pglMakeCurrent(hab_, current, client_));

    // Destroying the frame also released the current context, and every later call on either
    // context or on the window fails.
    EXPECT_TRUE(WinDestroyWindow(frame_));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_FALSE(pglMakeCurrent(hab_, current, client_));
    EXPECT_FALSE(pglSwapBuffers(hab_, client_));
    EXPECT_FALSE(pglDestroyContext(hab_, current));
    EXPECT_FALSE(pglDestroyContext(hab_, idle));
    // The queue and the layer are shut down here, and hab_ = 0 keeps TearDown from terminating
    // again.
    EXPECT_TRUE(WinDestroyMsgQueue(queue_));
    EXPECT_TRUE(WinTerminate(hab_));
    hab_ = 0;
}

}  // namespace
