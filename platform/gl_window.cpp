// The X11/GLX window core: windows and GLX contexts on the process's X connection.
#include "gl_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

// A deleter that frees XVisualInfo from XGetVisualInfo or glXChooseVisual with XFree.
struct VisualFree {
    void operator()(XVisualInfo* info) const { XFree(info); }
};
using VisualInfoPtr = std::unique_ptr<XVisualInfo, VisualFree>;
// Carries the Display because XFreeFont needs it along with the font.
struct FontFree {
    ::Display* display;
    void operator()(XFontStruct* font) const { XFreeFont(display, font); }
};

// Builds glXChooseVisual's None-terminated list, where a size of 1 asks for at least one bit. For
// example, rgba with doubleBuffer and depthBits 16 gives {GLX_RGBA, RED 1, GREEN 1, BLUE 1,
// GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE 16, None}.
std::vector<int> visualAttributes(const VisualRequest& request) {
    std::vector<int> list;
    if (request.rgba) {
        list.insert(list.end(), {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1});
    }
    if (request.doubleBuffer) list.push_back(GLX_DOUBLEBUFFER);
    if (request.depthBits > 0) list.insert(list.end(), {GLX_DEPTH_SIZE, request.depthBits});
    if (request.alphaBits > 0) list.insert(list.end(), {GLX_ALPHA_SIZE, request.alphaBits});
    list.push_back(None);
    return list;
}

// Latin-1 text of a key event and its key.
void lookUpKey(XKeyEvent& key, WindowEvent& out) {
    char buffer[32];
    KeySym keysym = NoSymbol;
    // A non-positive count, as for keys without text, leaves the text empty.
    const int count = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
    out.key = keyFromKeysym(keysym);
    out.text.assign(buffer, static_cast<std::size_t>(count > 0 ? count : 0));
    out.modifiers = modifiersFromState(key.state);
}

// Buttons without a bit give 0, so setting or clearing them changes nothing.
unsigned buttonBit(PointerButton button) {
    switch (button) {
    case PointerButton::left: return modifier::leftButton;
    case PointerButton::middle: return modifier::middleButton;
    case PointerButton::right: return modifier::rightButton;
    default: return 0;
    }
}

// Waits for the window's MapNotify, up to `timeoutMs`.
bool waitForMap(XConnection& connection, XId window, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so repeated waits share one time budget instead of each getting
    // the full timeout.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent mapped;
    // Loops until the connection hands over a MapNotify for this window, waiting for input between
    // tries for at most the time that is left.
    while (!connection.takeEventOfType(window, MapNotify, mapped)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        connection.waitForInput(static_cast<int>(left));
    }
    return true;
}

// XGetVisualInfo returns null when no visual has this id.
VisualInfoPtr visualInfo(::Display* display, XId id) {
    XVisualInfo pattern{};
    pattern.visualid = id;
    int count = 0;
    return VisualInfoPtr(XGetVisualInfo(display, VisualIDMask, &pattern, &count));
}

}  // namespace

// Steps run in order: connection, GLX check, visual, context, colormap, window, hints, protocols,
// map, wait for the map, make current. An early return after the window object exists lets
// ~GlWindow free whatever was already made.
std::unique_ptr<GlWindow> GlWindow::open(const std::string& title, const WindowPlacement& placement,
                                         const VisualRequest& visual, std::string& error) {
    std::shared_ptr<XConnection> connection = XConnection::open(error);
    if (!connection) return nullptr;
    ::Display* d = connection->display();
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(d, &errorBase, &eventBase)) {
        error = "the X display has no GLX extension";
        return nullptr;
    }
    std::vector<int> attributes = visualAttributes(visual);
    const int screen = DefaultScreen(d);
    VisualInfoPtr info(glXChooseVisual(d, screen, attributes.data()));
    if (!info) {
        error = "no GLX visual offers the requested buffers";
        return nullptr;
    }

    std::unique_ptr<GlWindow> window(new GlWindow);
    window->connection_ = connection;
    window->visualId_ = info->visualid;
    // A non-positive width or height becomes 1, because X does not accept a window of zero size.
    const int width = placement.width > 0 ? placement.width : 1;
    const int height = placement.height > 0 ? placement.height : 1;
    {
        // From here a refusal of the server is an error returned, not the end of the
        // process; the destructor takes back whatever was made.
        XErrorTrap trap(d);
        GLXContext context = glXCreateContext(d, info.get(), nullptr, True);
        if (!context) {
            error = "cannot create a GLX context";
            // When the trap caught a server error, its text is added to the message.
            const std::string refused = trap.check();
            if (!refused.empty()) error += ": " + refused;
            return nullptr;
        }
        window->context_ = context;
        const ::Window root = RootWindow(d, screen);
        window->colormap_ = XCreateColormap(d, root, info->visual, AllocNone);

        XSetWindowAttributes set{};
        set.colormap = window->colormap_;
        set.border_pixel = 0;
        set.background_pixmap = None;
        // These masks select the events that translate handles, including FocusChange for the
        // synthesized releases.
        set.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         StructureNotifyMask | ExposureMask | FocusChangeMask;
        // Negative coordinates are clamped to 0 here. The position hint below is given only when
        // both are non-negative, so otherwise the window manager places the window.
        window->window_ = XCreateWindow(d, root, placement.x < 0 ? 0 : placement.x,
                                        placement.y < 0 ? 0 : placement.y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, info->depth, InputOutput, info->visual,
                                        CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &set);
        window->width_ = width;
        window->height_ = height;
        connection->watch(window->window_);

        XSizeHints hints{};
        hints.flags = PSize;
        hints.width = width;
        hints.height = height;
        if (placement.x >= 0 && placement.y >= 0) {
            hints.flags |= USPosition;
            hints.x = placement.x;
            hints.y = placement.y;
        }
        XSetWMNormalHints(d, window->window_, &hints);
        window->setTitle(title);
        // With WM_DELETE_WINDOW registered, the window manager sends a ClientMessage instead of
        // cutting the connection, and translate turns that message into a close event.
        Atom deleteWindow = connection->atoms().wmDeleteWindow;
        XSetWMProtocols(d, window->window_, &deleteWindow, 1);
        XMapWindow(d, window->window_);
        // Checked once after all requests, so a refusal of any of them fails open.
        const std::string refused = trap.check();
        if (!refused.empty()) {
            error = "the X server refused the window: " + refused;
            return nullptr;
        }
    }
    // The window must be mapped before makeCurrent. The message rounds down to whole seconds, so a
    // timeout of 5000 would read "5 seconds".
    if (!waitForMap(*connection, window->window_, mapTimeoutMs)) {
        error = "the window was not mapped within " + std::to_string(mapTimeoutMs / 1000) + " seconds";
        return nullptr;
    }
    if (!window->makeCurrent()) {
        error = "cannot make the GLX context current";
        return nullptr;
    }
    return window;
}

GlWindow::~GlWindow() {
    // A GlWindow with no connection owns no X resources.
    if (!connection_) return;
    ::Display* d = connection_->display();
    {
        // Teardown must not end the process over a window the server already dropped.
        XErrorTrap trap(d);
        if (context_) {
            // A current context is released before it is destroyed.
            if (glXGetCurrentContext() == context_) glXMakeCurrent(d, None, nullptr);
            glXDestroyContext(d, static_cast<GLXContext>(context_));
        }
        // Another context still current on the window would keep drawing into a dead drawable.
        if (window_ && glXGetCurrentDrawable() == window_) glXMakeCurrent(d, None, nullptr);
        if (window_) {
            XDestroyWindow(d, window_);
            // The window is no longer watched once it is destroyed.
            connection_->unwatch(window_);
        }
        if (colormap_) XFreeColormap(d, colormap_);
    }
    // The connection reference is dropped last, after every request that used its display.
    connection_.reset();
}

bool GlWindow::makeCurrent() {
    return glXMakeCurrent(display(), window_, static_cast<GLXContext>(context_)) == True;
}

void GlWindow::swapBuffers() { glXSwapBuffers(display(), window_); }

void GlWindow::setTitle(const std::string& title) {
    XStoreName(display(), window_, title.c_str());
    XFlush(display());
}

void GlWindow::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    XResizeWindow(display(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display());
}

void GlWindow::show() { XMapWindow(display(), window_); }

void GlWindow::raise() { XRaiseWindow(display(), window_); }

void GlWindow::flush() { XFlush(display()); }

// A negative timeout waits without limit (`left` stays -1); otherwise the time left is recomputed
// on every pass and clamped to 0. Returns true once synthesized releases or events for this window
// are pending, and false when waitForInput reports nothing.
bool GlWindow::waitForEvent(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (releases_.empty() && !connection_->hasEvents(window_)) {
        int left = -1;
        if (timeoutMs >= 0) {
            left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left < 0) left = 0;
        }
        if (!connection_->waitForInput(left)) return false;
    }
    return true;
}

void GlWindow::waitForAnyWindow() { connection_->waitForInput(-1); }

// Queues a release for each key and button still held, because after a loss of focus X will not
// deliver them. pollEvent returns these before any X event, and the held state is cleared.
void GlWindow::releaseHeld() {
    for (HeldKey& held : keys_) {
        if (!held.down) continue;
        WindowEvent release;
        release.type = WindowEventType::keyRelease;
        release.key = held.key;
        release.text = held.text;
        release.modifiers = buttonsHeld_;
        releases_.push_back(release);
        held = {};
    }
    for (const PointerButton button : {PointerButton::left, PointerButton::middle, PointerButton::right}) {
        const unsigned bit = buttonBit(button);
        if (!(buttonsHeld_ & bit)) continue;
        buttonsHeld_ &= ~bit;
        WindowEvent release;
        release.type = WindowEventType::buttonRelease;
        release.button = button;
        release.x = pointerX_;
        release.y = pointerY_;
        // Includes the released button's own bit, as the state of a real X release shows the
        // buttons from before the event.
        release.modifiers = buttonsHeld_ | bit;
        releases_.push_back(release);
    }
}

std::optional<WindowEvent> GlWindow::translate(XEvent& event) {
    WindowEvent out;
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        const bool press = event.type == KeyPress;
        // Masked to 0 to 255 to index keys_.
        const unsigned code = event.xkey.keycode & 0xff;
        XEvent next;
        // A server without detectable auto-repeat sends a repeat as a release and a press
        // at the same time: the release is dropped and the press counts as a repeat.
        if (!press && !connection_->detectableAutoRepeat() && connection_->peekEvent(window_, next) &&
            next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time)
            return std::nullopt;
        out.type = press ? WindowEventType::keyPress : WindowEventType::keyRelease;
        lookUpKey(event.xkey, out);
        HeldKey& held = keys_[code];
        if (press) {
            // A press of a key code that is already down is a repeat, for example the second press
            // of a held key.
            out.repeat = held.down;
            held = {true, out.key, out.text};
        } else {
            held = {};
        }
        return out;
    }
    case ButtonPress:
    case ButtonRelease: {
        const bool press = event.type == ButtonPress;
        out.type = press ? WindowEventType::buttonPress : WindowEventType::buttonRelease;
        out.button = buttonFromX(event.xbutton.button);
        out.x = pointerX_ = event.xbutton.x;
        out.y = pointerY_ = event.xbutton.y;
        out.modifiers = modifiersFromState(event.xbutton.state);
        if (press)
            buttonsHeld_ |= buttonBit(out.button);
        else
            buttonsHeld_ &= ~buttonBit(out.button);
        return out;
    }
    case MotionNotify:
        out.type = WindowEventType::motion;
        out.x = pointerX_ = event.xmotion.x;
        out.y = pointerY_ = event.xmotion.y;
        out.modifiers = modifiersFromState(event.xmotion.state);
        return out;
    case ConfigureNotify:
        // ConfigureNotify also arrives for moves; only a change of size produces a resize event.
        if (event.xconfigure.width == width_ && event.xconfigure.height == height_) break;
        width_ = event.xconfigure.width;
        height_ = event.xconfigure.height;
        out.type = WindowEventType::resize;
        out.width = width_;
        out.height = height_;
        return out;
    case Expose:
        if (event.xexpose.count != 0) break;  // the last of a series stands for all
        out.type = WindowEventType::expose;
        out.width = width_;
        out.height = height_;
        return out;
    case ClientMessage:
        // Client messages other than the delete request are ignored.
        if (static_cast<::Atom>(event.xclient.data.l[0]) != connection_->atoms().wmDeleteWindow) break;
        out.type = WindowEventType::close;
        return out;
    case FocusOut:
        // Focus moving between this window and its inner windows is no loss.
        if (event.xfocus.detail != NotifyInferior) releaseHeld();
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Never blocks. Synthesized releases come first, X events that translate drops are skipped, and
// nullopt means nothing for this window is queued.
std::optional<WindowEvent> GlWindow::pollEvent() {
    for (;;) {
        if (!releases_.empty()) {
            WindowEvent release = std::move(releases_.front());
            releases_.pop_front();
            return release;
        }
        XEvent event;
        if (!connection_->takeEvent(window_, event)) return std::nullopt;
        if (std::optional<WindowEvent> out = translate(event)) return out;
    }
}

WindowEvent GlWindow::nextEvent() {
    for (;;) {
        if (std::optional<WindowEvent> event = pollEvent()) return *event;
        // waitForEvent(-1) waits without a limit before the next poll.
        waitForEvent(-1);
    }
}

// Uses the window's own visual when it satisfies the list, and otherwise asks glXChooseVisual.
// Each size attribute's position after redSize indexes glxSizes, so the GlAttribute size members
// must follow redSize in the order red, green, blue, alpha, depth, stencil; depthSize, for
// example, is at redSize + 4.
std::optional<GlConfig> chooseGlConfig(const GlWindow& window, const std::vector<GlAttributeValue>& attributes) {
    static constexpr int glxSizes[] = {GLX_RED_SIZE,   GLX_GREEN_SIZE, GLX_BLUE_SIZE,
                                       GLX_ALPHA_SIZE, GLX_DEPTH_SIZE, GLX_STENCIL_SIZE};
    std::vector<int> glx;
    for (const GlAttributeValue& a : attributes) {
        switch (a.attribute) {
        case GlAttribute::rgba: glx.push_back(GLX_RGBA); break;
        case GlAttribute::doubleBuffer: glx.push_back(GLX_DOUBLEBUFFER); break;
        default:
            glx.push_back(glxSizes[static_cast<int>(a.attribute) - static_cast<int>(GlAttribute::redSize)]);
            glx.push_back(a.value);
            break;
        }
    }
    glx.push_back(None);

    ::Display* display = window.display();
    const auto value = [display](XVisualInfo* info, int attribute) {
        int v = 0;
        glXGetConfig(display, info, attribute, &v);
        return v;
    };
    // Whether a visual offers every attribute of the list.
    const auto offers = [&](XVisualInfo* info) {
        if (!value(info, GLX_USE_GL)) return false;
        bool rgba = false, doubleBuffer = false;
        for (const GlAttributeValue& a : attributes) {
            if (a.attribute == GlAttribute::rgba)
                rgba = true;
            else if (a.attribute == GlAttribute::doubleBuffer)
                doubleBuffer = true;
            else if (value(info, glxSizes[static_cast<int>(a.attribute) - static_cast<int>(GlAttribute::redSize)]) <
                     a.value)
                return false;
        }
        // Sizes only need to reach the requested value, but rgba and double buffering must match
        // exactly, so a double-buffered visual fails a list without doubleBuffer.
        return value(info, GLX_RGBA) == rgba && value(info, GLX_DOUBLEBUFFER) == doubleBuffer;
    };
    VisualInfoPtr info = visualInfo(display, window.visualId());
    // Also covers a window whose visual id cannot be found.
    if (!info || !offers(info.get())) info.reset(glXChooseVisual(display, DefaultScreen(display), glx.data()));
    if (!info) return std::nullopt;
    GlConfig config;
    config.visualId = info->visualid;
    config.redSize = value(info.get(), GLX_RED_SIZE);
    config.greenSize = value(info.get(), GLX_GREEN_SIZE);
    config.blueSize = value(info.get(), GLX_BLUE_SIZE);
    config.alphaSize = value(info.get(), GLX_ALPHA_SIZE);
    config.depthSize = value(info.get(), GLX_DEPTH_SIZE);
    config.stencilSize = value(info.get(), GLX_STENCIL_SIZE);
    // The sizes reported are the chosen visual's actual ones, which may be above those requested.
    config.doubleBuffer = value(info.get(), GLX_DOUBLEBUFFER) != 0;
    return config;
}

// Creation runs under an error trap; a context that was made despite a server error is destroyed,
// and null is returned.
std::unique_ptr<GlContext> GlContext::create(const GlWindow& window, XId visualId, const GlContext* share,
                                             bool direct, std::string& error) {
    ::Display* display = window.display();
    VisualInfoPtr info = visualInfo(display, visualId);
    if (!info) {
        error = "no such visual";
        return nullptr;
    }
    XErrorTrap trap(display);
    GLXContext made =
        glXCreateContext(display, info.get(), share ? static_cast<GLXContext>(share->context_) : nullptr, direct);
    const std::string refused = trap.check();
    if (!made || !refused.empty()) {
        error = "cannot create a GLX context" + (refused.empty() ? std::string() : ": " + refused);
        if (made) glXDestroyContext(display, made);
        return nullptr;
    }
    std::unique_ptr<GlContext> context(new GlContext);
    context->connection_ = XConnection::current();
    context->visualId_ = visualId;
    context->context_ = made;
    return context;
}

GlContext::~GlContext() {
    if (!context_) return;
    ::Display* display = connection_->display();
    if (glXGetCurrentContext() == context_) glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, static_cast<GLXContext>(context_));
}

bool GlContext::makeCurrent(const GlWindow& window) {
    // Returns false without calling GLX when the window's visual or display differs from the
    // context's.
    if (window.visualId() != visualId_ || window.display() != connection_->display()) return false;
    return glXMakeCurrent(window.display(), window.window(), static_cast<GLXContext>(context_)) == True;
}

void releaseCurrentGlContext() {
    // Does nothing when no context is current.
    if (::Display* display = glXGetCurrentDisplay()) glXMakeCurrent(display, None, nullptr);
}

namespace {

// One 8-bit channel placed into a visual's channel mask.
unsigned long channel(unsigned value, unsigned long mask) {
    // Each channel's value is scaled to its mask's width and moved to its place. A mask of 0xF800
    // (5 bits, shift 11) maps 255 to 31 and then to 0xF800; a 10-bit mask maps 255 to 1020.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                           : static_cast<unsigned long>(value) >> (8 - bits);
    return (scaled << shift) & mask;
}

// The pixel for a colour on a true-colour window; bits outside the colour masks (the
// alpha of a 32-bit visual) are set so that the text is opaque.
unsigned long pixelOf(::Display* display, ::Window window, unsigned red, unsigned green, unsigned blue) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return 0;
    const Visual* v = attributes.visual;
    // At depth 24 with masks 0xFF0000, 0xFF00 and 0xFF, no extra bits remain; at depth 32 the top
    // 8 bits are set.
    const unsigned long all = attributes.depth >= 32 ? ~0ul : (1ul << attributes.depth) - 1;
    const unsigned long colourBits = v->red_mask | v->green_mask | v->blue_mask;
    return channel(red, v->red_mask) | channel(green, v->green_mask) | channel(blue, v->blue_mask) |
           (all & ~colourBits);
}

}  // namespace

// The font and GC are made on the first draw rather than here.
WindowText::WindowText(const GlWindow& window, std::vector<std::string> fontNames)
    : connection_(XConnection::current()), window_(window.window()), fontNames_(std::move(fontNames)) {}

WindowText::~WindowText() {
    ::Display* display = connection_->display();
    if (font_) XFreeFont(display, static_cast<XFontStruct*>(font_));
    if (gc_) XFreeGC(display, static_cast<GC>(gc_));
}

void WindowText::draw(int x, int y, const std::string& text, unsigned red, unsigned green, unsigned blue) {
    ::Display* display = connection_->display();
    if (!gc_) {
        // Keeps the first name that loads. If none loads, the GC's default font is used.
        for (const std::string& name : fontNames_)
            if ((font_ = XLoadQueryFont(display, name.c_str()))) break;
        gc_ = XCreateGC(display, window_, 0, nullptr);
        if (font_) XSetFont(display, static_cast<GC>(gc_), static_cast<XFontStruct*>(font_)->fid);
    }
    // The foreground is set on every call because each draw may use a different colour.
    XSetForeground(display, static_cast<GC>(gc_), pixelOf(display, window_, red, green, blue));
    // The GL image must be complete before X draws over it.
    glXWaitGL();
    XDrawString(display, window_, static_cast<GC>(gc_), x, y, text.data(), static_cast<int>(text.size()));
}

BitmapFont makeBitmapFont(const GlWindow& window, const std::string& fontName, unsigned listBase) {
    // Returns an empty font when listBase is 0 or the font cannot load; drawBitmapText treats
    // listBase 0 as no font.
    if (listBase == 0) return {};
    ::Display* display = window.display();
    std::unique_ptr<XFontStruct, FontFree> font(XLoadQueryFont(display, fontName.c_str()), FontFree{display});
    if (!font) return {};
    glXUseXFont(font->fid, 0, 256, static_cast<int>(listBase));

    // glXUseXFont makes empty lists, which do not even move the raster position, for
    // glyphs without ink (the space) and glyphs the font lacks. Each list is run once from a
    // known raster position, and one that does not advance by its glyph's width
    // becomes a plain advance.
    const XFontStruct& f = *font;
    // Only single-row fonts (min_byte1 0) are read per glyph. In others every code counts as
    // absent and gets the max_bounds advance. With rowFirst 32, code 65 reads per_char[33].
    const bool singleRow = f.min_byte1 == 0;
    const unsigned rowFirst = f.min_char_or_byte2;
    const unsigned rowLast = f.max_char_or_byte2;
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With identity matrices and a 1 x 1 viewport, (-1, -1) puts the raster position at the window
    // origin. Every list therefore starts from the same place, and end minus start is its advance.
    glViewport(0, 0, 1, 1);
    for (unsigned c = 0; c < 256; ++c) {
        // Without per_char, a code in range uses max_bounds and counts as present.
        const XCharStruct* glyph = &f.max_bounds;
        bool present = singleRow && c >= rowFirst && c <= rowLast;
        if (present && f.per_char) {
            glyph = &f.per_char[c - rowFirst];
            present = glyph->width != 0 || glyph->lbearing != 0 || glyph->rbearing != 0;
        }
        // Absent glyphs advance by the font's widest glyph.
        const float advance = present ? static_cast<float>(glyph->width) : static_cast<float>(f.max_bounds.width);
        glRasterPos2f(-1.0f, -1.0f);
        GLfloat start[4] = {}, end[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, start);
        glCallList(listBase + c);
        glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
        // A glyph that is present and advanced by exactly its width keeps its list; all others are
        // rebuilt.
        if (present && end[0] - start[0] == advance) continue;
        // One blank pixel rather than an empty bitmap: Mesa's path for glCallLists over
        // bitmap lists drops the advance of empty ones.
        static const GLubyte blank = 0;
        glNewList(listBase + c, GL_COMPILE);
        // A 1 x 1 bitmap with its one bit clear draws nothing but moves the raster position by
        // `advance`.
        glBitmap(1, 1, 0.0f, 0.0f, advance, 0.0f, &blank);
        glEndList();
    }
    // Restores both matrices and the viewport that were saved above.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    // Ascent, descent and maximum width come from the font, not from the lists.
    return {listBase, f.ascent, f.descent, f.max_bounds.width};
}

void drawBitmapText(const BitmapFont& font, const std::string& text) {
    if (font.listBase == 0 || text.empty()) return;
    // The saved list bit restores the caller's list base. Each byte of the text calls list
    // listBase plus that byte.
    glPushAttrib(GL_LIST_BIT);
    glListBase(font.listBase);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}
