// The X core of a process: its one display connection, the atoms the windows need,
// key repeat as presses alone, the routing of events to the windows that asked for
// them, a scoped trap that turns X protocol errors into returned errors, and the
// translation of X's keysyms, modifier state and button numbers into the neutral
// input values every toolkit layer speaks.
//
// Windows (the GL windows, the message box) borrow the connection: it opens with the
// first of them and closes after the last has let it go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "window_input.h"

// Xlib's types without its header, whose macros (None, Bool, Status, ...) clash with
// other code: a display connection, an event, and the 32-bit ids X uses for windows,
// colour maps, atoms and key symbols.
struct _XDisplay;
union _XEvent;
using XDisplayHandle = _XDisplay*;
using XId = unsigned long;

struct XAtoms {
    XId wmProtocols = 0;
    XId wmDeleteWindow = 0;
    XId utf8String = 0;
    XId netWmName = 0;
    XId netWmWindowType = 0;
    XId netWmWindowTypeDialog = 0;
    XId netWmState = 0;
    XId netWmStateModal = 0;
};

class XConnection {
public:
    // The connection of the process: the open one, or else a new one to the display
    // named by $DISPLAY. None, with the reason in `error`, when it cannot be opened.
    static std::shared_ptr<XConnection> open(std::string& error);
    // The open connection, none when no window holds one.
    static std::shared_ptr<XConnection> current();

    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    XDisplayHandle display() const { return display_; }
    const XAtoms& atoms() const { return atoms_; }
    // Whether the server sends a held key as presses alone. When it refuses, a repeat
    // comes as a release and a press with the same time stamp, and takeEvent's callers
    // peek at the next event to tell it from a real release.
    bool detectableAutoRepeat() const { return detectableAutoRepeat_; }

    // Events for `window` are kept for it from now on; events for windows nobody
    // watches are dropped, and keyboard mapping changes are applied here.
    void watch(XId window);
    // Forgets the window and whatever was kept for it.
    void unwatch(XId window);

    // Reads what the server has sent without blocking and hands out the oldest event
    // kept for `window`; false when there is none.
    bool takeEvent(XId window, _XEvent& event);
    // The same for the oldest event of one X event type; the others stay in order.
    bool takeEventOfType(XId window, int type, _XEvent& event);
    // The oldest event kept for `window`, left in place.
    bool peekEvent(XId window, _XEvent& event);
    bool hasEvents(XId window);
    // Sends buffered requests, then waits up to `timeoutMs` milliseconds (negative:
    // for ever) until the server sends anything, for any window. False on timeout.
    bool waitForInput(int timeoutMs);
    void flush();

private:
    XConnection() = default;
    struct Queues;
    void readPending();

    XDisplayHandle display_ = nullptr;
    XAtoms atoms_;
    bool detectableAutoRepeat_ = false;
    std::unique_ptr<Queues> queues_;
};

// Catches the X protocol errors of the requests made while it lives, instead of the
// default handler that ends the process. Waits for the server's answer to every
// earlier request before it starts, and for the answers to its own before it ends,
// so that errors land in the right trap; restores the previous handler on leaving.
class XErrorTrap {
public:
    explicit XErrorTrap(XDisplayHandle display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to answer every request so far; the first error since the
    // trap was set as text ("BadWindow (invalid Window parameter) in request 8"),
    // empty when there was none.
    std::string check();

private:
    friend struct XErrorTrapAccess;
    XDisplayHandle display_;
    XErrorTrap* outer_;  // the trap this one is nested in, none for the outermost
    std::string first_;
};

// The neutral value of a key symbol (shift already applied): printable Latin-1
// characters as themselves, the named keys as their Key, anything else Key::none.
Key keyFromKeysym(unsigned long keysym);
// The neutral modifiers and held buttons of an X key, button or motion state.
unsigned modifiersFromState(unsigned state);
// The neutral button of an X button number (1 left, 2 middle, 3 right, 4 and 5 the
// wheel).
PointerButton buttonFromX(unsigned button);
