// The tk-style toolkit: its one window, its handlers and its loop, on GlWindow.
#include "tk.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Holds all of the toolkit's state for its single window. tkInitWindow reads the display mode and
// placement. The error field keeps the text of the last failed open. Each handler stays null until
// it is installed. While tkExec drains queued events, batching turns redraw requests into
// redrawDue.
struct Toolkit {
    GLenum mode = tkRgb;
    WindowPlacement placement;
    std::unique_ptr<GlWindow> window;
    std::string error;
    TkKeyHandler keyDown = nullptr;
    TkMouseHandler mouseDown = nullptr;
    TkMouseHandler mouseUp = nullptr;
    TkMouseHandler mouseMove = nullptr;
    TkDisplayHandler display = nullptr;
    TkSizeHandler reshape = nullptr;
    TkSizeHandler expose = nullptr;
    bool batching = false;   // the loop is handling queued events: redraws wait
    bool redrawDue = false;  // a redraw waits for the end of the batch
};

// The function-local static is built on first use, and every tk entry point reaches the same state
// through it.
Toolkit& tk() {
    static Toolkit toolkit;
    return toolkit;
}

// The tk key code of a key press; -1 for keys that reach no handler.
int keyCode(const WindowEvent& event) {
    // Main and keypad Enter both give tkReturn. Every other key falls to the default and gives the
    // first byte of the text it typed, read as unsigned so Latin-1 bytes above 0x7F stay positive.
    // For example, Shift+a typing "A" gives 0x41. A key that typed nothing gives -1.
    switch (event.key) {
    case Key::enter:
    case Key::keypadEnter:
        return tkReturn;
    case Key::escape:
        return tkEscape;
    case Key::left:
        return tkLeft;
    case Key::up:
        return tkUp;
    case Key::right:
        return tkRight;
    case Key::down:
        return tkDown;
    default:
        return event.text.empty() ? -1 : static_cast<unsigned char>(event.text[0]);
    }
}

// Only shift and control reach the tk mask; alt is dropped.
GLenum modifierMask(unsigned modifiers) {
    GLenum mask = 0;
    if (modifiers & modifier::shift) mask |= tkShift;
    if (modifiers & modifier::control) mask |= tkControl;
    return mask;
}

// 0 for the wheel and the other buttons.
GLenum buttonOf(PointerButton button) {
    // The wheel buttons give 0, so tkDispatch calls no press or release handler for them.
    switch (button) {
    case PointerButton::left: return tkLeftButton;
    case PointerButton::middle: return tkMiddleButton;
    case PointerButton::right: return tkRightButton;
    default: return 0;
    }
}

// For example, left and middle held give tkLeftButton | tkMiddleButton = 1 | 4 = 5.
GLenum buttonsHeld(unsigned modifiers) {
    GLenum buttons = 0;
    if (modifiers & modifier::leftButton) buttons |= tkLeftButton;
    if (modifiers & modifier::middleButton) buttons |= tkMiddleButton;
    if (modifiers & modifier::rightButton) buttons |= tkRightButton;
    return buttons;
}

// Inside a batch this only records the request, so tkExec calls the display function once when the
// batch ends. Outside a batch it calls the display function at once, if one is installed.
void redraw() {
    Toolkit& t = tk();
    if (t.batching)
        t.redrawDue = true;
    else if (t.display)
        t.display();
}

}  // namespace

void tkInitDisplayMode(GLenum mode) { tk().mode = mode; }

void tkInitPosition(int x, int y, int width, int height) { tk().placement = {x, y, width, height}; }

GLenum tkInitWindow(const char* title) {
    Toolkit& t = tk();
    VisualRequest visual;
    // Index mode is the only way to turn RGBA off. Depth and alpha ask for at least one bit each.
    visual.rgba = (t.mode & tkIndex) == 0;
    visual.doubleBuffer = (t.mode & tkDouble) != 0;
    visual.depthBits = (t.mode & tkDepth) ? 1 : 0;
    visual.alphaBits = (t.mode & tkAlpha) ? 1 : 0;
    // The error is cleared first, so tkErrorText reports only this attempt.
    t.error.clear();
    // A null title becomes an empty one. Assigning to the unique_ptr also destroys any window
    // opened earlier.
    t.window = GlWindow::open(title ? title : "", t.placement, visual, t.error);
    return t.window ? GL_TRUE : GL_FALSE;
}

const std::string& tkErrorText() { return tk().error; }

void tkKeyDownFunc(TkKeyHandler handler) { tk().keyDown = handler; }
void tkMouseDownFunc(TkMouseHandler handler) { tk().mouseDown = handler; }
void tkMouseUpFunc(TkMouseHandler handler) { tk().mouseUp = handler; }
void tkMouseMoveFunc(TkMouseHandler handler) { tk().mouseMove = handler; }
void tkDisplayFunc(TkDisplayHandler handler) { tk().display = handler; }
void tkReshapeFunc(TkSizeHandler handler) { tk().reshape = handler; }
void tkExposeFunc(TkSizeHandler handler) { tk().expose = handler; }

void tkDispatch(const WindowEvent& event) {
    Toolkit& t = tk();
    // The return value of an input handler decides whether a redraw follows.
    bool again = false;
    switch (event.type) {
    case WindowEventType::keyPress: {
        const int key = keyCode(event);
        if (key >= 0 && t.keyDown) again = t.keyDown(key, modifierMask(event.modifiers)) != GL_FALSE;
        break;
    }
    case WindowEventType::buttonPress:
    case WindowEventType::buttonRelease: {
        const GLenum button = buttonOf(event.button);
        const TkMouseHandler handler = event.type == WindowEventType::buttonPress ? t.mouseDown : t.mouseUp;
        // The wheel gives button 0, so no handler runs and no redraw follows.
        if (button != 0 && handler) again = handler(event.x, event.y, button) != GL_FALSE;
        break;
    }
    case WindowEventType::motion:
        if (t.mouseMove) again = t.mouseMove(event.x, event.y, buttonsHeld(event.modifiers)) != GL_FALSE;
        break;
    // Resize and expose always ask for a redraw, even when no reshape or expose handler is
    // installed.
    case WindowEventType::resize:
        if (t.reshape) t.reshape(event.width, event.height);
        again = true;
        break;
    case WindowEventType::expose:
        if (t.expose) t.expose(event.width, event.height);
        again = true;
        break;
    // A close does nothing here; tkExec ends its loop on a close before it would dispatch one.
    case WindowEventType::keyRelease:
    case WindowEventType::close:
        break;
    }
    if (again) redraw();
}

void tkExec() {
    Toolkit& t = tk();
    if (!t.window) return;
    // Every queued event first, then one redraw for all of them that asked for one; a
    // close request ends the loop at once.
    for (;;) {
        // Batching is set before the first event is taken, so redraws requested by any event of
        // this round wait until the round ends.
        t.batching = true;
        std::optional<WindowEvent> event = t.window->nextEvent();
        // The first event comes from nextEvent, and the rest come from pollEvent until it finds
        // nothing queued.
        do {
            if (event->type == WindowEventType::close) {
                // Both flags are cleared so that a later tkExec or tkDispatch does not start with
                // a pending redraw.
                t.batching = t.redrawDue = false;
                return;
            }
            tkDispatch(*event);
        } while ((event = t.window->pollEvent()));
        t.batching = false;
        // exchange reads the flag and clears it in one step, so the batch gets one display call at
        // most.
        if (std::exchange(t.redrawDue, false)) redraw();
    }
}

GLenum tkCreateBitmapFont(GLuint listBase) {
    Toolkit& t = tk();
    // List base 0 is refused because glGenLists returns 0 when it fails.
    if (!t.window || listBase == 0) return 0;
    // "8x13" is tried first and "fixed" second; the first font that builds ends the search.
    for (const char* name : {"8x13", "fixed"}) {
        if (makeBitmapFont(*t.window, name, listBase).listBase != 0) return GL_TRUE;
    }
    return 0;
}

void tkDrawStr(GLuint listBase, const char* text) {
    if (!text) return;
    // Only the list base is filled in for drawing; the glyphs already sit in the display lists
    // from tkCreateBitmapFont.
    BitmapFont font;
    font.listBase = listBase;
    drawBitmapText(font, text);
}

void tkSwapBuffers() {
    if (tk().window) tk().window->swapBuffers();
}

// Resetting destroys the GlWindow; the installed handlers are left untouched.
void tkCloseWindow() { tk().window.reset(); }

void tkQuit() {
    // The window is closed before exit so that its resources are released first.
    tkCloseWindow();
    std::exit(0);
}
