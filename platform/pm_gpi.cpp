// Painting in the PM-style layer: presentation spaces and text in a core X font,
// drawn straight onto the window after GL has shown its image.
#include <bit>

#include "pm_internal.h"

using namespace pm;

namespace {

// The presentation space's default font, and one that every X server has.
constexpr const char* fontNames[] = {"8x13", "fixed"};

struct Rgb {
    unsigned red, green, blue;
};

bool colourOf(std::int32_t index, Rgb& rgb) {
    switch (index) {
    case CLR_WHITE: rgb = {255, 255, 255}; return true;
    case CLR_BLACK: rgb = {0, 0, 0}; return true;
    case CLR_CYAN: rgb = {0, 255, 255}; return true;
    default: return false;
    }
}

// One 8-bit channel placed into a visual's channel mask.
unsigned long channel(unsigned value, unsigned long mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                           : static_cast<unsigned long>(value) >> (8 - bits);
    return (scaled << shift) & mask;
}

// The pixel for a colour on a true-colour window; bits outside the colour masks (the
// alpha of a 32-bit visual) are set so that the text is opaque.
unsigned long pixelOf(::Display* display, ::Window window, const Rgb& rgb) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return 0;
    const Visual* v = attributes.visual;
    const unsigned long all = attributes.depth >= 32 ? ~0ul : (1ul << attributes.depth) - 1;
    const unsigned long colourBits = v->red_mask | v->green_mask | v->blue_mask;
    return channel(rgb.red, v->red_mask) | channel(rgb.green, v->green_mask) | channel(rgb.blue, v->blue_mask) |
           (all & ~colourBits);
}

}  // namespace

namespace pm {

PresentationSpace::~PresentationSpace() {
    if (font) XFreeFont(display, font);
    if (gc) XFreeGC(display, gc);
}

}  // namespace pm

HPS WinBeginPaint(HWND handle, HPS, void*) {
    System& s = system();
    WindowRecord* window = find(s.windows, handle);
    if (!window) return 0;
    window->invalid = false;
    auto space = std::make_unique<PresentationSpace>();
    space->window = handle;
    space->height = window->height;
    if (GlWindow* gl = glWindowOf(handle)) {
        space->display = gl->display();
        space->drawable = gl->window();
    }
    const HPS ps = s.newHandle();
    s.spaces[ps] = std::move(space);
    return ps;
}

bool WinEndPaint(HPS ps) {
    System& s = system();
    const auto it = s.spaces.find(ps);
    if (it == s.spaces.end()) return false;
    if (it->second->display) XFlush(it->second->display);
    s.spaces.erase(it);
    return true;
}

bool GpiSetColor(HPS ps, std::int32_t colour) {
    Rgb unused;
    const auto it = system().spaces.find(ps);
    if (it == system().spaces.end() || !colourOf(colour, unused)) return false;
    it->second->colour = colour;
    return true;
}

bool GpiCharStringAt(HPS ps, const POINTL* point, std::int32_t length, const char* text) {
    const auto it = system().spaces.find(ps);
    if (it == system().spaces.end() || !point || length < 0 || (length > 0 && !text)) return false;
    PresentationSpace& space = *it->second;
    if (!space.display) return true;  // an object window shows nothing
    if (!space.gc) {
        for (const char* name : fontNames)
            if ((space.font = XLoadQueryFont(space.display, name))) break;
        space.gc = XCreateGC(space.display, space.drawable, 0, nullptr);
        if (space.font) XSetFont(space.display, space.gc, space.font->fid);
    }
    Rgb rgb{};
    colourOf(space.colour, rgb);
    XSetForeground(space.display, space.gc, pixelOf(space.display, space.drawable, rgb));
    // The GL image must be complete before X draws over it.
    glXWaitGL();
    XDrawString(space.display, space.drawable, space.gc, point->x, space.height - point->y, text, length);
    return true;
}
