// The X11/GLX window core: one display connection, one window and one GLX context.
#include "gl_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cerrno>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};
struct VisualFree {
    void operator()(XVisualInfo* info) const { XFree(info); }
};
struct FontFree {
    ::Display* display;
    void operator()(XFontStruct* font) const { XFreeFont(display, font); }
};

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

Bool isMapNotify(::Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<::Window*>(window);
}

// Latin-1 text of a key event and its symbol.
void lookUpKey(XKeyEvent& key, WindowEvent& out) {
    char buffer[32];
    KeySym keysym = NoSymbol;
    const int count = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
    out.keysym = keysym;
    out.text.assign(buffer, static_cast<std::size_t>(count > 0 ? count : 0));
    out.modifiers = key.state;
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::open(const std::string& title, const WindowPlacement& placement,
                                         const VisualRequest& visual, std::string& error) {
    std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        error = "cannot open the X display";
        return nullptr;
    }
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display.get(), &errorBase, &eventBase)) {
        error = "the X display has no GLX extension";
        return nullptr;
    }
    std::vector<int> attributes = visualAttributes(visual);
    const int screen = DefaultScreen(display.get());
    std::unique_ptr<XVisualInfo, VisualFree> info(glXChooseVisual(display.get(), screen, attributes.data()));
    if (!info) {
        error = "no GLX visual offers the requested buffers";
        return nullptr;
    }
    GLXContext context = glXCreateContext(display.get(), info.get(), nullptr, True);
    if (!context) {
        error = "cannot create a GLX context";
        return nullptr;
    }

    std::unique_ptr<GlWindow> window(new GlWindow);
    ::Display* d = display.release();
    window->display_ = d;
    window->context_ = context;
    const ::Window root = RootWindow(d, screen);
    window->colormap_ = XCreateColormap(d, root, info->visual, AllocNone);

    const int width = placement.width > 0 ? placement.width : 1;
    const int height = placement.height > 0 ? placement.height : 1;
    XSetWindowAttributes set{};
    set.colormap = window->colormap_;
    set.border_pixel = 0;
    set.background_pixmap = None;
    set.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     StructureNotifyMask | ExposureMask;
    window->window_ = XCreateWindow(d, root, placement.x < 0 ? 0 : placement.x, placement.y < 0 ? 0 : placement.y,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height), 0, info->depth,
                                    InputOutput, info->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask,
                                    &set);
    window->width_ = width;
    window->height_ = height;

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
    window->deleteWindow_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, window->window_, &window->deleteWindow_, 1);

    // Held keys repeat as presses alone, without the release X would put between them.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(d, True, &detectable);

    XMapWindow(d, window->window_);
    XEvent mapped;
    ::Window id = window->window_;
    XIfEvent(d, &mapped, isMapNotify, reinterpret_cast<XPointer>(&id));
    if (!window->makeCurrent()) {
        error = "cannot make the GLX context current";
        return nullptr;
    }
    return window;
}

GlWindow::~GlWindow() {
    if (!display_) return;
    if (context_) {
        glXMakeCurrent(display_, None, nullptr);
        glXDestroyContext(display_, static_cast<GLXContext>(context_));
    }
    if (window_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
}

bool GlWindow::makeCurrent() {
    return glXMakeCurrent(display_, window_, static_cast<GLXContext>(context_)) == True;
}

void GlWindow::swapBuffers() { glXSwapBuffers(display_, window_); }

void GlWindow::setTitle(const std::string& title) {
    XStoreName(display_, window_, title.c_str());
    XFlush(display_);
}

void GlWindow::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
}

bool GlWindow::waitForEvent(int timeoutMs) {
    if (XPending(display_) > 0) return true;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&fd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && XPending(display_) > 0;
}

std::optional<WindowEvent> GlWindow::pollEvent() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        WindowEvent out;
        switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            const bool press = event.type == KeyPress;
            out.type = press ? WindowEventType::keyPress : WindowEventType::keyRelease;
            lookUpKey(event.xkey, out);
            const unsigned code = event.xkey.keycode & 0xff;
            if (press) {
                out.repeat = keysDown_[code];
                keysDown_[code] = true;
            } else {
                keysDown_[code] = false;
            }
            return out;
        }
        case ButtonPress:
        case ButtonRelease:
            out.type = event.type == ButtonPress ? WindowEventType::buttonPress : WindowEventType::buttonRelease;
            out.button = static_cast<int>(event.xbutton.button);
            out.x = event.xbutton.x;
            out.y = event.xbutton.y;
            out.modifiers = event.xbutton.state;
            return out;
        case MotionNotify:
            out.type = WindowEventType::motion;
            out.x = event.xmotion.x;
            out.y = event.xmotion.y;
            out.modifiers = event.xmotion.state;
            return out;
        case ConfigureNotify:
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
            if (static_cast<::Atom>(event.xclient.data.l[0]) != deleteWindow_) break;
            out.type = WindowEventType::close;
            return out;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

WindowEvent GlWindow::nextEvent() {
    for (;;) {
        if (std::optional<WindowEvent> event = pollEvent()) return *event;
        waitForEvent(-1);
    }
}

BitmapFont makeBitmapFont(const GlWindow& window, const std::string& fontName, unsigned listBase) {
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
    glViewport(0, 0, 1, 1);
    for (unsigned c = 0; c < 256; ++c) {
        const XCharStruct* glyph = &f.max_bounds;
        bool present = singleRow && c >= rowFirst && c <= rowLast;
        if (present && f.per_char) {
            glyph = &f.per_char[c - rowFirst];
            present = glyph->width != 0 || glyph->lbearing != 0 || glyph->rbearing != 0;
        }
        const float advance = present ? static_cast<float>(glyph->width) : static_cast<float>(f.max_bounds.width);
        glRasterPos2f(-1.0f, -1.0f);
        GLfloat start[4] = {}, end[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, start);
        glCallList(listBase + c);
        glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
        if (present && end[0] - start[0] == advance) continue;
        // One blank pixel rather than an empty bitmap: Mesa's path for glCallLists over
        // bitmap lists drops the advance of empty ones.
        static const GLubyte blank = 0;
        glNewList(listBase + c, GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, advance, 0.0f, &blank);
        glEndList();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    return {listBase, f.ascent, f.descent, f.max_bounds.width};
}

void drawBitmapText(const BitmapFont& font, const std::string& text) {
    if (font.listBase == 0 || text.empty()) return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(font.listBase);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}
