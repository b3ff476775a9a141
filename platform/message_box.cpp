// The message box on plain Xlib: one window on the process's X connection (the
// viewer's when it has one, else one opened for the box alone) and its own event
// loop, with nothing shared with the toolkit that draws the viewer, so the box works
// the same under every front-end.
#include "message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "x_connection.h"

namespace {

// Pixel gaps and the icon's side length; layOut places everything with them and paint draws with
// the same numbers, so the hit test and the drawing stay in step when one of them changes.
constexpr int margin = 16;
constexpr int iconSize = 32;
// The OK button's size, used by layOut, by insideButton for hit testing and by paint for the face
// and outline.
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 26;

// Each line starts with the program's name, as every line on standard error does.
void writeToStandardError(const std::string& caption, const std::vector<std::string>& lines) {
    // program_invocation_short_name is the GNU C library's base name of the running program,
    // declared in <cerrno>.
    const char* program = program_invocation_short_name;
    std::fprintf(stderr, "%s: %s:", program, caption.c_str());
    // A one-line text follows the caption on the same line, e.g. "prog: Error: no file". Longer
    // texts put the caption alone, then one indented line each: caption "Error" with {"a","b"}
    // gives "prog: Error:", "prog:   a", "prog:   b". An empty text still has one empty line, so
    // it prints the caption and a trailing space.
    if (lines.size() == 1) std::fprintf(stderr, " %s", lines[0].c_str());
    std::fputc('\n', stderr);
    if (lines.size() > 1)
        for (const std::string& line : lines) std::fprintf(stderr, "%s:   %s\n", program, line.c_str());
    // Flushed so the message is out before the dialog blocks the process.
    std::fflush(stderr);
}

// XTextWidth takes a byte count, so every byte is measured as one character of the font.
int textWidth(XFontStruct* font, const std::string& text) {
    return XTextWidth(font, text.data(), static_cast<int>(text.size()));
}

void drawString(Display* display, Window window, GC gc, int x, int y, const std::string& text) {
    XDrawString(display, window, gc, x, y, text.data(), static_cast<int>(text.size()));
}

// Geometry worked out once per box. textX/textY is the baseline start of the first line,
// buttonX/buttonY the button's top-left corner, width/height the fixed window size.
struct Layout {
    int width = 0, height = 0;
    int textX = 0, textY = 0, lineHeight = 0;
    int buttonX = 0, buttonY = 0;
};

Layout layOut(XFontStruct* font, const std::vector<std::string>& lines) {
    Layout l;
    l.lineHeight = font->ascent + font->descent + 2;
    int textW = 0;
    for (const std::string& line : lines) textW = std::max(textW, textWidth(font, line));
    const int textH = static_cast<int>(lines.size()) * l.lineHeight;
    l.textX = margin + iconSize + margin;
    // Text shorter than the icon is centred against it. With ascent 10 and descent 3, lineHeight
    // is 15; one line gives textH 15, offset (32-15)/2 = 8 and textY = 16+8+10 = 34. Three lines
    // (45) make the offset negative, clamped to 0, so the text starts at the top margin.
    l.textY = margin + std::max(0, (iconSize - textH) / 2) + font->ascent;
    // The window is as wide as icon, text and margins, but never narrower than the button plus two
    // margins (112). Text 200 wide gives 64+200+16 = 280.
    l.width = std::max(l.textX + textW + margin, buttonWidth + 2 * margin);
    const int bodyH = std::max(iconSize, textH);
    l.buttonX = (l.width - buttonWidth) / 2;
    // The button sits below whichever is taller, icon or text: with bodyH 32, buttonY is 64 and
    // the height 64+26+16 = 106.
    l.buttonY = margin + bodyH + margin;
    l.height = l.buttonY + buttonHeight + margin;
    return l;
}

// Half-open bounds, so exactly the 80x26 pixels that paint fills count as inside.
bool insideButton(const Layout& l, int x, int y) {
    return x >= l.buttonX && x < l.buttonX + buttonWidth && y >= l.buttonY && y < l.buttonY + buttonHeight;
}

// When the server cannot allocate the name in the default colormap, the given fallback pixel is
// used instead.
unsigned long namedColour(Display* display, const char* name, unsigned long fallback) {
    XColor colour, exact;
    const Colormap map = DefaultColormap(display, DefaultScreen(display));
    return XAllocNamedColor(display, map, name, &colour, &exact) ? colour.pixel : fallback;
}

// Redraws the whole box. It is called on the last Expose of a series and whenever the button's
// pressed state changes.
void paint(Display* display, Window window, GC gc, XFontStruct* font, const Layout& l,
           const std::vector<std::string>& lines, MessageKind kind, bool pressed) {
    const int screen = DefaultScreen(display);
    const unsigned long black = BlackPixel(display, screen);
    const unsigned long white = WhitePixel(display, screen);
    // Clears to the window background set at creation, since the steps below paint only parts of
    // the window.
    XClearWindow(display, window);

    // The icon: a disc with "!" for a warning, "i" for information.
    XSetForeground(display, gc,
                   kind == MessageKind::warning ? namedColour(display, "goldenrod", black)
                                                : namedColour(display, "royal blue", black));
    // X arc angles are in 64ths of a degree, so 360 * 64 fills a full disc.
    XFillArc(display, window, gc, margin, margin, iconSize, iconSize, 0, 360 * 64);
    XSetForeground(display, gc, white);
    const std::string mark = kind == MessageKind::warning ? "!" : "i";
    // The mark is centred horizontally by its width. Its baseline is at (iconSize + ascent -
    // descent) / 2 below the icon's top, which centres the glyph box: ascent 10 and descent 3 give
    // 16 + 39/2 = 35.
    drawString(display, window, gc, margin + (iconSize - textWidth(font, mark)) / 2,
               margin + (iconSize + font->ascent - font->descent) / 2, mark);

    XSetForeground(display, gc, black);
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawString(display, window, gc, l.textX, l.textY + static_cast<int>(i) * l.lineHeight, lines[i]);

    XSetForeground(display, gc, pressed ? namedColour(display, "gray60", black) : namedColour(display, "gray85", white));
    XFillRectangle(display, window, gc, l.buttonX, l.buttonY, buttonWidth, buttonHeight);
    XSetForeground(display, gc, black);
    // XDrawRectangle covers width+1 by height+1 pixels, so subtracting one keeps the outline on
    // the filled face.
    XDrawRectangle(display, window, gc, l.buttonX, l.buttonY, buttonWidth - 1, buttonHeight - 1);
    const std::string ok = "OK";
    drawString(display, window, gc, l.buttonX + (buttonWidth - textWidth(font, ok)) / 2,
               l.buttonY + (buttonHeight + font->ascent - font->descent) / 2, ok);
}

// Everything here is set before the window is mapped, so the window manager reads it when it first
// manages the window.
void setWindowProperties(Display* display, Window window, const std::string& caption, const Layout& l,
                         const XAtoms& atoms) {
    // WM_NAME for older window managers, _NET_WM_NAME as UTF8_STRING for EWMH ones; the caption's
    // bytes are stored as they are.
    XStoreName(display, window, caption.c_str());
    XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
    const Atom dialog = atoms.netWmWindowTypeDialog;
    // EWMH window type dialog and state modal, so a window manager that follows EWMH can stack and
    // decorate the box as a modal dialog.
    XChangeProperty(display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    const Atom modal = atoms.netWmStateModal;
    XChangeProperty(display, window, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&modal), 1);

    XClassHint classHint;
    // XClassHint holds non-const char pointers, hence writable arrays rather than string literals.
    char resName[] = "messagebox", resClass[] = "Lumeno";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XSetClassHint(display, window, &classHint);

    // A fixed size; placed in the middle of the screen.
    XSizeHints size{};
    // Equal minimum and maximum sizes ask the window manager not to resize the box; PPosition
    // marks the creation position as the program's choice.
    size.flags = PPosition | PMinSize | PMaxSize;
    size.min_width = size.max_width = l.width;
    size.min_height = size.max_height = l.height;
    XSetWMNormalHints(display, window, &size);

    XWMHints hints{};
    // InputHint with True tells the window manager the window takes keyboard focus, which Return
    // and Escape need.
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    Atom protocols[] = {atoms.wmDeleteWindow};
    // With WM_DELETE_WINDOW registered, closing from the window manager arrives as a
    // ClientMessage, which runDialog treats as dismissal.
    XSetWMProtocols(display, window, protocols, 1);
}

// Builds the window, runs a private event loop until the box is dismissed, then frees what it
// made. Without any font it returns at once and only the standard-error text remains. watch and
// unwatch bracket the window's life on the connection, and takeEvent hands over events for this
// window only.
void runDialog(XConnection& connection, const std::string& caption, const std::vector<std::string>& lines,
               MessageKind kind) {
    Display* display = connection.display();
    const int screen = DefaultScreen(display);
    // "*" is a pattern that matches any font the server has, tried only when "fixed" is not
    // available.
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    if (!font) font = XLoadQueryFont(display, "*");
    if (!font) return;
    const Layout l = layOut(font, lines);

    // Centred on the screen and clamped at 0, so a box larger than the screen starts at its
    // top-left corner.
    const int x = std::max(0, (DisplayWidth(display, screen) - l.width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - l.height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = namedColour(display, "gray92", WhitePixel(display, screen));
    // StructureNotifyMask brings MapNotify, used to take focus, and DestroyNotify.
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(l.width),
                                        static_cast<unsigned>(l.height), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    connection.watch(window);
    const Atom deleteWindow = connection.atoms().wmDeleteWindow;
    setWindowProperties(display, window, caption, l, connection.atoms());

    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetFont(display, gc, font->fid);
    // Mapped only after every property and the GC are set up.
    XMapRaised(display, window);

    bool pressed = false, done = false, destroyed = false;
    while (!done) {
        XEvent event;
        // When nothing is pending for this window, the loop blocks on the connection and then
        // looks again.
        if (!connection.takeEvent(window, event)) {
            connection.waitForInput(-1);
            continue;
        }
        switch (event.type) {
        case MapNotify:
            // Focus is asked for only once the window is mapped; X refuses focus for an unviewable
            // window.
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            break;
        case Expose:
            // Only the last Expose of a series repaints, since paint redraws everything anyway.
            if (event.xexpose.count == 0) paint(display, window, gc, font, l, lines, kind, pressed);
            break;
        case KeyPress: {
            // Index 0 gives the unshifted keysym, so modifiers do not matter; every other key
            // leaves done false.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape;
            break;
        }
        case ButtonPress:
            // A press only arms the button and shows it pressed; the box closes on the release.
            if (event.xbutton.button == Button1 && insideButton(l, event.xbutton.x, event.xbutton.y)) {
                pressed = true;
                paint(display, window, gc, font, l, lines, kind, pressed);
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1 && pressed) {
                // The release must still be inside the button: pressing, then dragging out and
                // releasing cancels, and the button is drawn raised again.
                done = insideButton(l, event.xbutton.x, event.xbutton.y);
                pressed = false;
                if (!done) paint(display, window, gc, font, l, lines, kind, pressed);
            }
            break;
        case ClientMessage:
            // Only WM_DELETE_WINDOW dismisses; other client messages leave done false.
            done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
            break;
        case DestroyNotify:
            // When the window was destroyed from outside, it must not be destroyed a second time
            // below.
            done = destroyed = event.xdestroywindow.window == window;
            break;
        default:
            break;
        }
    }
    XFreeGC(display, gc);
    if (!destroyed) XDestroyWindow(display, window);
    XFreeFont(display, font);
    // XSync sends the queued requests and collects their errors while showMessageBox's error trap
    // is still in place.
    XSync(display, False);
    connection.unwatch(window);
}

}  // namespace

// Breaks at "\r\n", at a lone '\r' and at a lone '\n'. "a\r\nb\rc\n" gives {"a","b","c",""}. The
// result always has at least one element: an empty text gives {""}, and each break adds a line, so
// "\n\n" gives three empty lines.
std::vector<std::string> messageLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Skips the '\n' of a "\r\n" pair so the pair counts as one break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The text always goes to standard error first. The box is shown only when DISPLAY is set and
// non-empty and a connection opens; otherwise the call returns after the standard-error text, and
// the open error is dropped.
void showMessageBox(const std::string& caption, const std::string& text, MessageKind kind) {
    const std::vector<std::string> lines = messageLines(text);
    writeToStandardError(caption, lines);
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    std::string error;
    const std::shared_ptr<XConnection> connection = XConnection::open(error);
    if (!connection) return;
    // Errors on the box's window (a focus request that the window manager made stale,
    // a window that was already destroyed) must not end the program.
    const XErrorTrap errors(connection->display());
    // The trap and the shared connection both live until runDialog has returned and cleaned up.
    runDialog(*connection, caption, lines, kind);
}
