// The PM-style layer's anchor blocks, queue, classes, windows and messages on the
// window core.
#include <vector>

#include "message_box.h"
#include "pm_internal.h"

namespace pm {

// One process-wide instance, built on the first call.
System& system() {
    static System instance;
    return instance;
}

GlWindow* glWindowOf(HWND handle) {
    System& s = system();
    const WindowRecord* window = find(s.windows, handle);
    // A client names its frame and is redirected to the frame's record. An object window has
    // neither frame nor gl, so it gets null.
    if (window && window->frame) window = find(s.windows, window->frame);
    return window ? window->gl.get() : nullptr;
}

}  // namespace pm

using namespace pm;

namespace {

// The size the shell gives a standard window.
constexpr int shellWidth = 480;
constexpr int shellHeight = 360;

// Where messages for a window go: its client when it is a frame.
HWND messageTarget(HWND handle) {
    const WindowRecord* window = find(system().windows, handle);
    // Clients and object windows are their own targets.
    return window && window->client ? window->client : handle;
}

void post(Queue& queue, HWND window, std::uint32_t message, MPARAM mp1 = 0, MPARAM mp2 = 0) {
    QMSG m;
    m.hwnd = window;
    m.msg = message;
    m.mp1 = mp1;
    m.mp2 = mp2;
    // Appended at the back; WinGetMsg takes from the front, so posted messages arrive in order.
    queue.posted.push_back(m);
}

// A new client size: stored, sent as WM_SIZE, and with CS_SIZEREDRAW the whole window
// becomes invalid.
void resizeClient(HWND client, int width, int height) {
    WindowRecord* window = find(system().windows, client);
    if (!window) return;
    window->width = width;
    window->height = height;
    // Marked before WM_SIZE is sent, so a WM_PAINT follows once the queue has no posted messages
    // left.
    if (window->classStyle & CS_SIZEREDRAW) window->invalid = true;
    // Sent straight to the window procedure, not posted, so the procedure sees the new size before
    // this returns.
    WinSendMsg(client, WM_SIZE, 0,
               mpFromShorts(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
}

std::uint32_t virtualKey(Key key) {
    const auto k = static_cast<unsigned>(key);
    // F1 to F12 are taken as consecutive in both Key and the VK codes: Key::f3 gives VK_F1 + 2.
    if (k >= static_cast<unsigned>(Key::f1) && k <= static_cast<unsigned>(Key::f12))
        return VK_F1 + (k - static_cast<unsigned>(Key::f1));
    switch (key) {
    case Key::backspace: return VK_BACKSPACE;
    case Key::tab: return VK_TAB;
    case Key::enter:
    // Keypad keys map to the same virtual keys as the main ones. Keys not listed give 0, which
    // keyMessage leaves without KC_VIRTUALKEY.
    case Key::keypadEnter: return VK_NEWLINE;
    case Key::shiftLeft:
    case Key::shiftRight: return VK_SHIFT;
    case Key::controlLeft:
    case Key::controlRight: return VK_CTRL;
    case Key::altLeft:
    case Key::altRight:
    case Key::metaLeft:
    case Key::metaRight: return VK_ALT;
    case Key::escape: return VK_ESC;
    case Key::space: return VK_SPACE;
    case Key::pageUp:
    case Key::keypadPageUp: return VK_PAGEUP;
    case Key::pageDown:
    case Key::keypadPageDown: return VK_PAGEDOWN;
    case Key::end:
    case Key::keypadEnd: return VK_END;
    case Key::home:
    case Key::keypadHome: return VK_HOME;
    case Key::left:
    case Key::keypadLeft: return VK_LEFT;
    case Key::up:
    case Key::keypadUp: return VK_UP;
    case Key::right:
    case Key::keypadRight: return VK_RIGHT;
    case Key::down:
    case Key::keypadDown: return VK_DOWN;
    case Key::insert:
    case Key::keypadInsert: return VK_INSERT;
    case Key::del:
    case Key::keypadDelete: return VK_DELETE;
    default: return 0;
    }
}

// Pointer position with y growing upwards from the client's lower edge.
MPARAM pointerParam(const WindowRecord& client, int x, int y) {
    // X counts y downwards from the top. With a stored client height of 360, y 0 becomes 359 and y
    // 359 becomes 0. The height is the one from the last WM_SIZE.
    return mpFromShorts(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(client.height - 1 - y));
}

// One event of a frame's X window as messages for its client.
void translate(Queue& queue, HWND clientHandle, const WindowEvent& event) {
    WindowRecord* client = find(system().windows, clientHandle);
    if (!client) return;
    switch (event.type) {
    case WindowEventType::keyPress:
    // Press and release both become WM_CHAR; keyMessage tells them apart with KC_KEYUP.
    case WindowEventType::keyRelease: {
        const KeyMessage key = keyMessage(event.key, event.text, event.type == WindowEventType::keyRelease,
                                          event.repeat, event.modifiers);
        post(queue, clientHandle, WM_CHAR, key.mp1, key.mp2);
        break;
    }
    case WindowEventType::buttonPress:
    case WindowEventType::buttonRelease: {
        // Button 2 is the right one, 3 the middle one.
        std::uint32_t message = 0;
        switch (event.button) {
        case PointerButton::left: message = WM_BUTTON1DOWN; break;
        case PointerButton::right: message = WM_BUTTON2DOWN; break;
        case PointerButton::middle: message = WM_BUTTON3DOWN; break;
        default: break;  // wheel steps and extra buttons
        }
        if (!message) break;
        // The release message is the press message plus one, which requires each button-up message
        // to be numbered right after its button-down.
        post(queue, clientHandle, event.type == WindowEventType::buttonPress ? message : message + 1,
             pointerParam(*client, event.x, event.y));
        break;
    }
    case WindowEventType::motion:
        post(queue, clientHandle, WM_MOUSEMOVE, pointerParam(*client, event.x, event.y));
        break;
    case WindowEventType::resize:
        // A report of the size already stored sends no WM_SIZE.
        if (event.width != client->width || event.height != client->height)
            resizeClient(clientHandle, event.width, event.height);
        break;
    case WindowEventType::expose:
        // Nothing is posted; WinGetMsg makes the WM_PAINT itself once no posted message is
        // waiting.
        client->invalid = true;
        break;
    case WindowEventType::close:
        post(queue, clientHandle, WM_CLOSE);
        break;
    }
}

// Frames with an X window on this queue.
std::vector<std::pair<HWND, GlWindow*>> framesOf(HMQ queueHandle) {
    std::vector<std::pair<HWND, GlWindow*>> frames;
    for (auto& [handle, window] : system().windows)
        if (window.queue == queueHandle && window.gl) frames.emplace_back(window.client, window.gl.get());
    return frames;
}

// A client of this queue with an update region, 0 when none.
HWND invalidClient(HMQ queueHandle) {
    for (auto& [handle, window] : system().windows)
        if (window.queue == queueHandle && window.frame && window.invalid && glWindowOf(handle)) return handle;
    return 0;
}

void destroyWindowRecord(HWND handle) {
    System& s = system();
    WindowRecord* window = find(s.windows, handle);
    if (!window) return;
    // The window core releases a context still current on the window; the contexts
    // made for it go with it, so that no later call reaches them.
    std::erase_if(s.contexts, [&](const auto& entry) { return entry.second.frame == handle; });
    // Presentation spaces still open on the window are dropped as well, before its record.
    std::erase_if(s.spaces, [&](const auto& entry) { return entry.second.window == handle; });
    // For a frame, erasing the record destroys its GlWindow through the unique_ptr.
    s.windows.erase(handle);
}

}  // namespace

// mp1 holds the flags, with a repeat count of 1 in its upper 16 bits; mp2 packs the character and
// the virtual key. Only the text's first byte is used, as unsigned so bytes above 127 are not
// sign-extended. Shift+A pressed with text "A" gives KC_CHAR|KC_SHIFT, character 65 and virtual
// key 0.
KeyMessage keyMessage(Key key, const std::string& text, bool release, bool repeat, unsigned modifiers) {
    std::uint32_t flags = 0;
    std::uint32_t character = 0;
    if (!text.empty()) {
        flags |= KC_CHAR;
        character = static_cast<unsigned char>(text[0]);
    }
    const std::uint32_t vk = virtualKey(key);
    if (vk) flags |= KC_VIRTUALKEY;
    if (release) flags |= KC_KEYUP;
    // KC_PREVDOWN marks auto-repeated presses only, never a release.
    if (repeat && !release) flags |= KC_PREVDOWN;
    if (modifiers & modifier::shift) flags |= KC_SHIFT;
    if (modifiers & modifier::control) flags |= KC_CTRL;
    if (modifiers & modifier::alt) flags |= KC_ALT;
    const std::uint32_t repeatCount = 1;
    return {flags | (repeatCount << 16), mpFromShorts(character, vk)};
}

HAB WinInitialize(std::uint32_t) {
    System& s = system();
    const HAB hab = s.newHandle();
    // operator[] inserts an empty Anchor with no queue and no classes.
    s.anchors[hab];
    return hab;
}

bool WinTerminate(HAB hab) {
    System& s = system();
    Anchor* anchor = find(s.anchors, hab);
    if (!anchor) return false;
    // Contexts go first; destroying the queue then removes the anchor block's windows.
    std::erase_if(s.contexts, [&](const auto& entry) { return entry.second.hab == hab; });
    if (anchor->queue) WinDestroyMsgQueue(anchor->queue);
    s.anchors.erase(hab);
    return true;
}

HMQ WinCreateMsgQueue(HAB hab, std::int32_t) {
    System& s = system();
    Anchor* anchor = find(s.anchors, hab);
    // An anchor block gets one queue, and a second call fails. The new queue becomes current, and
    // newClientRecord puts every later window on it.
    if (!anchor || anchor->queue) return 0;
    const HMQ queue = s.newHandle();
    s.queues[queue].hab = hab;
    anchor->queue = queue;
    s.currentQueue = queue;
    return queue;
}

bool WinDestroyMsgQueue(HMQ queueHandle) {
    System& s = system();
    Queue* queue = find(s.queues, queueHandle);
    if (!queue) return false;
    std::vector<HWND> left;
    // Handles are collected first, because destroyWindowRecord erases from the same map.
    for (const auto& [handle, window] : s.windows)
        if (window.queue == queueHandle) left.push_back(handle);
    for (const HWND handle : left) destroyWindowRecord(handle);
    if (Anchor* anchor = find(s.anchors, queue->hab)) anchor->queue = 0;
    s.queues.erase(queueHandle);
    if (s.currentQueue == queueHandle) s.currentQueue = 0;
    return true;
}

bool WinRegisterClass(HAB hab, const char* className, WindowProc proc, std::uint32_t classStyle, std::uint32_t) {
    Anchor* anchor = find(system().anchors, hab);
    if (!anchor || !className || !proc) return false;
    // Registering a name again replaces its procedure and style; windows already made keep the
    // copies they took.
    anchor->classes[className] = {proc, classStyle};
    return true;
}

namespace {

// A window record of a registered class on the current queue, 0 when there is none.
HWND newClientRecord(const char* className) {
    System& s = system();
    Queue* queue = find(s.queues, s.currentQueue);
    if (!queue || !className) return 0;
    const Anchor* anchor = find(s.anchors, queue->hab);
    const auto found = anchor ? anchor->classes.find(className) : decltype(anchor->classes)::const_iterator{};
    if (!anchor || found == anchor->classes.end()) return 0;
    const HWND handle = s.newHandle();
    // The frame and client links stay 0, which makes this an object window unless
    // WinCreateStdWindow links it to a frame.
    WindowRecord& window = s.windows[handle];
    window.hab = queue->hab;
    window.queue = s.currentQueue;
    window.proc = found->second.proc;
    window.classStyle = found->second.style;
    return handle;
}

}  // namespace

HWND WinCreateStdWindow(HWND, std::uint32_t, std::uint32_t*, const char* clientClass, const char* title,
                        std::uint32_t, std::uint32_t, std::uint32_t, HWND* clientOut) {
    System& s = system();
    const HWND client = newClientRecord(clientClass);
    if (!client) return 0;

    // A visual that PGL configurations with and without alpha can both use.
    std::string error;
    const WindowPlacement placement{-1, -1, shellWidth, shellHeight};
    // The second attempt differs only in its last option and is tried when the first cannot be
    // opened; its error overwrites the first one.
    std::unique_ptr<GlWindow> gl = GlWindow::open(title ? title : "", placement, {true, true, 16, 8}, error);
    if (!gl) gl = GlWindow::open(title ? title : "", placement, {true, true, 16, 0}, error);
    if (!gl) {
        // The client record made above is removed, so a failed call leaves no record behind.
        s.windows.erase(client);
        return 0;
    }
    // The size is read back from the window, since it can differ from the one asked for.
    const int width = gl->width(), height = gl->height();

    const HWND frame = s.newHandle();
    // The frame is inserted before the client is looked up; std::map insertion does not move
    // elements, so both references stay valid.
    WindowRecord& frameRecord = s.windows[frame];
    WindowRecord& clientRecord = s.windows[client];
    frameRecord.hab = clientRecord.hab;
    frameRecord.queue = clientRecord.queue;
    frameRecord.client = client;
    frameRecord.gl = std::move(gl);
    clientRecord.frame = frame;
    if (clientOut) *clientOut = client;
    // The client learns its first size through WM_SIZE before the caller has the frame handle.
    resizeClient(client, width, height);
    return frame;
}

// Without a frame the record has no X window: no events reach it, and painting draws nothing.
HWND WinCreateObjectWindow(const char* className) { return newClientRecord(className); }

bool WinDestroyWindow(HWND handle) {
    System& s = system();
    const WindowRecord* window = find(s.windows, handle);
    if (!window) return false;
    const HWND client = window->client;
    destroyWindowRecord(handle);
    if (client) destroyWindowRecord(client);
    return true;
}

HAB WinQueryAnchorBlock(HWND handle) {
    const WindowRecord* window = find(system().windows, handle);
    return window ? window->hab : 0;
}

bool WinSetWindowPos(HWND handle, HWND, std::int32_t, std::int32_t, std::int32_t cx, std::int32_t cy,
                     std::uint32_t flags) {
    GlWindow* gl = glWindowOf(handle);
    if (!gl) return false;
    if (flags & SWP_SHOW) gl->show();
    if (flags & SWP_ACTIVATE) gl->raise();
    // Non-positive sizes are ignored. WM_SIZE goes to the client even when the size is unchanged,
    // so CS_SIZEREDRAW still invalidates it.
    if ((flags & SWP_SIZE) && cx > 0 && cy > 0) {
        if (cx != gl->width() || cy != gl->height()) gl->resize(cx, cy);
        resizeClient(messageTarget(handle), cx, cy);
    }
    // Flushes so that show, raise and resize reach the display now.
    gl->flush();
    return true;
}

// Each pass tries, in this order: a posted message; draining every frame's X events into the
// queue; a WM_PAINT for one invalid client; and finally sleeping. It returns false after storing
// WM_QUIT, and when the anchor block has no queue or no frames.
bool WinGetMsg(HAB hab, QMSG* message, HWND, std::uint32_t, std::uint32_t) {
    System& s = system();
    const Anchor* anchor = find(s.anchors, hab);
    if (!anchor || !message) return false;
    const HMQ queueHandle = anchor->queue;
    for (;;) {
        Queue* queue = find(s.queues, queueHandle);
        // Looked up again on each pass, because window procedures run during translation and may
        // destroy the queue.
        if (!queue) return false;
        if (!queue->posted.empty()) {
            *message = queue->posted.front();
            queue->posted.pop_front();
            return message->msg != WM_QUIT;
        }
        const auto frames = framesOf(queueHandle);
        // A window procedure may destroy a window while its events are translated.
        for (const auto& frame : frames)
            while (GlWindow* gl = glWindowOf(frame.first)) {
                const std::optional<WindowEvent> event = gl->pollEvent();
                if (!event) break;
                translate(*queue, frame.first, *event);
            }
        if (!queue->posted.empty()) continue;
        if (const HWND client = invalidClient(queueHandle)) {
            *message = QMSG{};
            message->hwnd = client;
            message->msg = WM_PAINT;
            // WM_PAINT is never queued. It is made again on each call while the client stays
            // invalid, so the procedure must validate, through WinBeginPaint or WinValidateRect,
            // or painting repeats.
            return true;
        }
        if (frames.empty()) return false;  // nothing could ever arrive
        // Every frame is drained: sleep until the display sends something.
        if (GlWindow* gl = glWindowOf(frames.front().first)) gl->waitForAnyWindow();
    }
}

MRESULT WinDispatchMsg(HAB, const QMSG* message) {
    // Dispatching is a direct send to the message's window.
    return message ? WinSendMsg(message->hwnd, message->msg, message->mp1, message->mp2) : 0;
}

MRESULT WinSendMsg(HWND handle, std::uint32_t message, MPARAM mp1, MPARAM mp2) {
    const WindowRecord* window = find(system().windows, handle);
    if (!window) return 0;
    // A record without a procedure, such as a frame, gets default processing.
    if (window->proc) return window->proc(handle, message, mp1, mp2);
    return WinDefWindowProc(handle, message, mp1, mp2);
}

bool WinPostMsg(HWND handle, std::uint32_t message, MPARAM mp1, MPARAM mp2) {
    System& s = system();
    const WindowRecord* window = find(s.windows, handle);
    Queue* queue = window ? find(s.queues, window->queue) : nullptr;
    if (!queue) return false;
    post(*queue, handle, message, mp1, mp2);
    return true;
}

MRESULT WinDefWindowProc(HWND handle, std::uint32_t message, MPARAM, MPARAM) {
    switch (message) {
    case WM_CLOSE:
        // Posts WM_QUIT to the window's own queue, so WinGetMsg then returns false.
        WinPostMsg(handle, WM_QUIT, 0, 0);
        break;
    case WM_PAINT:
        // Default painting only validates: WinBeginPaint clears the invalid flag and WinEndPaint
        // flushes and drops the space.
        WinEndPaint(WinBeginPaint(handle, 0, nullptr));
        break;
    default:
        break;
    }
    return 0;
}

bool WinInvalidateRect(HWND handle, const void* rect, bool) {
    WindowRecord* window = find(system().windows, messageTarget(handle));
    // Only the whole window can be invalidated: any rectangle is refused. A frame handle is
    // redirected to its client.
    if (!window || rect) return false;
    window->invalid = true;
    return true;
}

bool WinValidateRect(HWND handle, const void* rect, bool) {
    WindowRecord* window = find(system().windows, messageTarget(handle));
    if (!window || rect) return false;
    window->invalid = false;
    return true;
}

bool WinQueryUpdateRect(HWND handle, void*) {
    const WindowRecord* window = find(system().windows, messageTarget(handle));
    return window && window->invalid;
}

std::uint32_t WinMessageBox(HWND, HWND, const char* text, const char* caption, std::uint32_t, std::uint32_t style) {
    // Only MB_INFORMATION gives the information icon; every other icon style shows the warning
    // one. The result is always MBID_OK, since OK is the box's only button.
    const MessageKind kind =
        (style & MB_ICONMASK) == MB_INFORMATION ? MessageKind::information : MessageKind::warning;
    showMessageBox(caption ? caption : "", text ? text : "", kind);
    return MBID_OK;
}
