// The X core: the process's display connection, event routing, the error trap and
// the translation of X input into neutral values.
#include "x_connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cerrno>
#include <deque>
#include <map>

// Holds one queue per watched window. readPending drops events for any window without an entry
// here.
struct XConnection::Queues {
    std::map<XId, std::deque<XEvent>> byWindow;
};

namespace {

// The connection while some window holds it.
std::weak_ptr<XConnection>& sharedConnection() {
    // This is a weak pointer, so the connection lives only while some holder keeps a shared
    // pointer to it. Once the last holder lets go, the next open makes a new connection.
    static std::weak_ptr<XConnection> connection;
    return connection;
}

// The innermost trap, and the handler the outermost one replaced.
XErrorTrap* activeTrap = nullptr;
// Holds the handler that was installed before the outermost trap, so it can be restored and can
// receive errors the traps do not claim.
XErrorHandler handlerBeforeTraps = nullptr;

}  // namespace

std::shared_ptr<XConnection> XConnection::open(std::string& error) {
    // While a connection is alive it is returned as it is, and the error string is left untouched.
    if (std::shared_ptr<XConnection> open = sharedConnection().lock()) return open;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display";
        return nullptr;
    }
    std::shared_ptr<XConnection> connection(new XConnection);
    connection->display_ = display;
    connection->queues_ = std::make_unique<Queues>();
    // The order of these names must match the order of the XAtoms fields assigned below. Passing
    // False makes X create any atom that does not exist yet.
    const char* names[] = {"WM_PROTOCOLS",   "WM_DELETE_WINDOW",           "UTF8_STRING",    "_NET_WM_NAME",
                           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE", "_NET_WM_STATE_MODAL"};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
    XAtoms& a = connection->atoms_;
    a = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7]};

    // Held keys repeat as presses alone, without the release X would put between them.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    // The result records whether the server accepted detectable auto-repeat.
    connection->detectableAutoRepeat_ = detectable == True;
    sharedConnection() = connection;
    return connection;
}

std::shared_ptr<XConnection> XConnection::current() { return sharedConnection().lock(); }

XConnection::~XConnection() {
    if (display_) XCloseDisplay(display_);
}

// operator[] adds an empty queue for a new window and keeps the queue of a window already watched.
void XConnection::watch(XId window) { queues_->byWindow[window]; }

// Events still queued for the window are discarded along with its entry.
void XConnection::unwatch(XId window) { queues_->byWindow.erase(window); }

void XConnection::readPending() {
    // The loop moves everything Xlib has pending into the per-window queues, keyed by xany.window.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // A keyboard mapping change concerns the whole connection, not one window, so it is
        // applied here and never queued.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        const auto found = queues_->byWindow.find(event.xany.window);
        if (found != queues_->byWindow.end()) found->second.push_back(event);
    }
}

// Events come out first in, first out.
bool XConnection::takeEvent(XId window, XEvent& event) {
    readPending();
    const auto found = queues_->byWindow.find(window);
    if (found == queues_->byWindow.end() || found->second.empty()) return false;
    event = found->second.front();
    found->second.pop_front();
    return true;
}

// This takes the first event of the given type. Events before and after it keep their order.
bool XConnection::takeEventOfType(XId window, int type, XEvent& event) {
    readPending();
    const auto found = queues_->byWindow.find(window);
    if (found == queues_->byWindow.end()) return false;
    std::deque<XEvent>& queue = found->second;
    for (auto it = queue.begin(); it != queue.end(); ++it)
        if (it->type == type) {
            event = *it;
            queue.erase(it);
            return true;
        }
    return false;
}

// This is like takeEvent, but the event stays at the front of the queue.
bool XConnection::peekEvent(XId window, XEvent& event) {
    readPending();
    const auto found = queues_->byWindow.find(window);
    if (found == queues_->byWindow.end() || found->second.empty()) return false;
    event = found->second.front();
    return true;
}

bool XConnection::hasEvents(XId window) {
    readPending();
    const auto found = queues_->byWindow.find(window);
    return found != queues_->byWindow.end() && !found->second.empty();
}

// Returns true when input may be waiting, and false on timeout or on a poll error. The timeout
// follows poll's rules, so -1 waits without limit.
bool XConnection::waitForInput(int timeoutMs) {
    XFlush(display_);
    // Flushing can read events into Xlib's queue; those need no wait.
    if (XQLength(display_) > 0) return true;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    int ready;
    do {
        // A wait cut short by a signal is restarted with the full timeout.
        ready = ::poll(&fd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void XConnection::flush() { XFlush(display_); }

// The error handler's way into the innermost trap.
struct XErrorTrapAccess {
    static int handle(::Display* display, XErrorEvent* error) {
        XErrorTrap* trap = activeTrap;
        // An error from another display, or one raised outside any trap, goes to the earlier
        // handler.
        if (!trap || trap->display_ != display) {
            // Not ours: the handler the traps replaced decides (the default one exits).
            return handlerBeforeTraps ? handlerBeforeTraps(display, error) : 0;
        }
        // Only the first error of each trap is kept. Returning 0 lets Xlib carry on.
        if (trap->first_.empty()) {
            char text[160] = {};
            XGetErrorText(display, error->error_code, text, sizeof text);
            trap->first_ = std::string(text) + " in request " + std::to_string(error->request_code);
        }
        return 0;
    }
};

XErrorTrap::XErrorTrap(XDisplayHandle display) : display_(display), outer_(activeTrap) {
    // The sync makes errors from earlier requests arrive before this trap is installed, so they
    // are not blamed on it.
    XSync(display_, False);
    // Only the outermost trap installs the handler. Nested traps only push themselves through
    // outer_.
    if (!outer_) handlerBeforeTraps = XSetErrorHandler(XErrorTrapAccess::handle);
    activeTrap = this;
}

XErrorTrap::~XErrorTrap() {
    // The sync makes errors of requests sent inside the trap arrive while it is still active.
    XSync(display_, False);
    activeTrap = outer_;
    if (!outer_) XSetErrorHandler(handlerBeforeTraps);
}

std::string XErrorTrap::check() {
    // The sync delivers any outstanding errors first. The result is empty when no error was
    // caught.
    XSync(display_, False);
    return first_;
}

Key keyFromKeysym(unsigned long keysym) {
    // Latin-1 keysyms have the same values as the characters, so they map straight to character
    // keys.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return characterKey(static_cast<unsigned char>(keysym));
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<Key>(static_cast<unsigned>(Key::f1) + static_cast<unsigned>(keysym - XK_F1));
    switch (keysym) {
    case XK_BackSpace: return Key::backspace;
    case XK_Tab:
    // Shift+Tab often arrives as XK_ISO_Left_Tab, and it is treated as plain Tab.
    case XK_ISO_Left_Tab: return Key::tab;
    case XK_Return: return Key::enter;
    case XK_Escape: return Key::escape;
    case XK_Insert: return Key::insert;
    case XK_Delete: return Key::del;
    case XK_Home: return Key::home;
    case XK_End: return Key::end;
    case XK_Prior: return Key::pageUp;
    case XK_Next: return Key::pageDown;
    case XK_Left: return Key::left;
    case XK_Up: return Key::up;
    case XK_Right: return Key::right;
    case XK_Down: return Key::down;
    case XK_KP_Enter: return Key::keypadEnter;
    case XK_KP_Insert: return Key::keypadInsert;
    case XK_KP_Delete: return Key::keypadDelete;
    case XK_KP_Home: return Key::keypadHome;
    case XK_KP_End: return Key::keypadEnd;
    case XK_KP_Prior: return Key::keypadPageUp;
    case XK_KP_Next: return Key::keypadPageDown;
    case XK_KP_Left: return Key::keypadLeft;
    case XK_KP_Up: return Key::keypadUp;
    case XK_KP_Right: return Key::keypadRight;
    case XK_KP_Down: return Key::keypadDown;
    case XK_Shift_L: return Key::shiftLeft;
    case XK_Shift_R: return Key::shiftRight;
    case XK_Control_L: return Key::controlLeft;
    case XK_Control_R: return Key::controlRight;
    case XK_Alt_L: return Key::altLeft;
    case XK_Alt_R: return Key::altRight;
    case XK_Meta_L: return Key::metaLeft;
    case XK_Meta_R: return Key::metaRight;
    default: return Key::none;
    }
}

unsigned modifiersFromState(unsigned state) {
    unsigned mask = 0;
    if (state & ShiftMask) mask |= modifier::shift;
    if (state & ControlMask) mask |= modifier::control;
    // Mod1 is taken as alt.
    if (state & Mod1Mask) mask |= modifier::alt;
    if (state & Button1Mask) mask |= modifier::leftButton;
    if (state & Button2Mask) mask |= modifier::middleButton;
    if (state & Button3Mask) mask |= modifier::rightButton;
    return mask;
}

PointerButton buttonFromX(unsigned button) {
    switch (button) {
    case Button1: return PointerButton::left;
    case Button2: return PointerButton::middle;
    case Button3: return PointerButton::right;
    // Buttons 4 and 5 are the wheel; any higher button becomes other.
    case Button4: return PointerButton::wheelUp;
    case Button5: return PointerButton::wheelDown;
    default: return PointerButton::other;
    }
}
