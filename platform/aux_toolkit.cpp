// The aux-style toolkit: installed functions, event dispatch and the one window.
#include "aux_toolkit.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The toolkit's state, shared by the install functions, auxDispatch and auxMainLoop. `held` lets a
// motion event be reported to each button that is down.
struct AuxToolkit {
    WindowPlacement placement{0, 0, 300, 300};
    unsigned mode = 0;
    std::unique_ptr<GlWindow> window;
    AuxReshapeFunction reshape;
    std::function<void()> idle;
    std::map<int, AuxKeyFunction> keys;
    // The pair key gives each button its own function for press, release and position.
    std::map<std::pair<int, int>, AuxMouseFunction> mouse;  // (button, event)
    std::array<bool, 3> held{};  // left, right, middle
};

// A function-local static, built on first use, so every function here works on the same single
// instance.
AuxToolkit& toolkit() {
    static AuxToolkit instance;
    return instance;
}

// Indexed by the slot from buttonSlot. Its order (left, right, middle) must match `held` and
// buttonSlot; slot 2, for example, gives middleButton (4).
constexpr std::array<int, 3> buttons = {auxmouse::leftButton, auxmouse::rightButton, auxmouse::middleButton};

// The slot of a button in `buttons`; -1 for the others (wheel, ...).
int buttonSlot(PointerButton button) {
    switch (button) {
    case PointerButton::left:
        return 0;
    case PointerButton::right:
        return 1;
    case PointerButton::middle:
        return 2;
    default:
        return -1;
    }
}

// `slot` must be 0 to 2. The record's data[2] carries the aux button code rather than the slot, so
// slot 1 reports 2.
void callMouse(int slot, int event, int x, int y) {
    const int button = buttons[static_cast<std::size_t>(slot)];
    const auto found = toolkit().mouse.find({button, event});
    if (found == toolkit().mouse.end() || !found->second) return;
    AuxMouseRecord record;
    record.event = event;
    record.data[0] = x;
    record.data[1] = y;
    record.data[2] = button;
    found->second(record);
}

}  // namespace

void auxInitPosition(int x, int y, int width, int height) { toolkit().placement = {x, y, width, height}; }

void auxInitDisplayMode(unsigned mode) { toolkit().mode = mode; }

bool auxInitWindow(const std::string& title) {
    AuxToolkit& t = toolkit();
    VisualRequest visual;
    // Only the doubleBuffer and depth bits are read, and a depth request becomes 16 depth bits.
    visual.doubleBuffer = (t.mode & auxmode::doubleBuffer) != 0;
    visual.depthBits = (t.mode & auxmode::depth) != 0 ? 16 : 0;
    std::string error;
    t.window = GlWindow::open(title, t.placement, visual, error);
    if (!t.window)
        std::fprintf(stderr, "%s: cannot open the window: %s\n", program_invocation_short_name, error.c_str());
    return t.window != nullptr;
}

void auxReshapeFunc(AuxReshapeFunction function) { toolkit().reshape = std::move(function); }

void auxIdleFunc(std::function<void()> function) { toolkit().idle = std::move(function); }

void auxKeyFunc(int key, AuxKeyFunction function) { toolkit().keys[key] = std::move(function); }

void auxMouseFunc(int button, int event, AuxMouseFunction function) {
    toolkit().mouse[{button, event}] = std::move(function);
}

// Letters, digits and space return their character code; the rest are chosen by Key value. For
// example 'a' gives 97, keypad Enter gives 13, and any unlisted key gives 0.
int auxKeyCode(const WindowEvent& event) {
    const unsigned c = keyCharacter(event.key);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return static_cast<int>(c);
    switch (event.key) {
    case Key::enter:
    case Key::keypadEnter:
        return auxkey::enter;
    case Key::left:
        return auxkey::left;
    case Key::up:
        return auxkey::up;
    case Key::right:
        return auxkey::right;
    case Key::down:
        return auxkey::down;
    default:
        return 0;
    }
}

bool auxDispatch(const WindowEvent& event, const std::function<void()>& display) {
    AuxToolkit& t = toolkit();
    switch (event.type) {
    case WindowEventType::keyPress: {
        const auto found = t.keys.find(auxKeyCode(event));
        if (found != t.keys.end() && found->second) found->second();
        break;
    }
    case WindowEventType::buttonPress:
    case WindowEventType::buttonRelease: {
        const int slot = buttonSlot(event.button);
        // The wheel and other buttons are ignored and leave `held` unchanged.
        if (slot < 0) break;
        const bool press = event.type == WindowEventType::buttonPress;
        t.held[static_cast<std::size_t>(slot)] = press;
        callMouse(slot, press ? auxmouse::press : auxmouse::release, event.x, event.y);
        break;
    }
    case WindowEventType::motion:
        // With two buttons down, one motion calls both position functions, left before right
        // before middle.
        for (int slot = 0; slot < 3; ++slot)
            if (t.held[static_cast<std::size_t>(slot)]) callMouse(slot, auxmouse::position, event.x, event.y);
        break;
    case WindowEventType::resize:
        if (t.reshape) t.reshape(event.width, event.height);
        break;
    case WindowEventType::expose:
        if (display) display();
        break;
    case WindowEventType::close:
        // A close calls no function; the false result tells auxMainLoop to stop.
        return false;
    case WindowEventType::keyRelease:
        break;
    }
    return true;
}

void auxMainLoop(std::function<void()> display) {
    AuxToolkit& t = toolkit();
    if (!t.window) return;
    bool open = true;
    while (open) {
        std::optional<WindowEvent> event;
        while (open && (event = t.window->pollEvent())) open = auxDispatch(*event, display);
        if (!open) break;
        if (t.idle) t.idle();
        // nextEvent blocks until input arrives, so the idle function runs once per batch instead
        // of spinning.
        open = auxDispatch(t.window->nextEvent(), display);
    }
    // The window is destroyed before exit so that its GLX context and X resources are released;
    // exit does not return.
    t.window.reset();
    std::exit(0);
}

void auxSwapBuffers() {
    if (toolkit().window) toolkit().window->swapBuffers();
}

void auxResetFunctions() {
    AuxToolkit& t = toolkit();
    t.reshape = nullptr;
    t.idle = nullptr;
    t.keys.clear();
    t.mouse.clear();
    // Clearing `held` keeps a later motion from reporting buttons that were pressed before the
    // reset.
    t.held = {};
}
