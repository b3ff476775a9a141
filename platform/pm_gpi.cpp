// Painting in the PM-style layer: presentation spaces and text in a core X font,
// drawn straight onto the window after GL has shown its image.
#include "pm_internal.h"

using namespace pm;

namespace {

// The presentation space's default font, and one that every X server has.
const std::vector<std::string> fontNames = {"8x13", "fixed"};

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

}  // namespace

HPS WinBeginPaint(HWND handle, HPS, void*) {
    System& s = system();
    WindowRecord* window = find(s.windows, handle);
    if (!window) return 0;
    window->invalid = false;
    PresentationSpace space;
    space.window = handle;
    space.height = window->height;
    if (GlWindow* gl = glWindowOf(handle)) space.text = std::make_unique<WindowText>(*gl, fontNames);
    const HPS ps = s.newHandle();
    s.spaces[ps] = std::move(space);
    return ps;
}

bool WinEndPaint(HPS ps) {
    System& s = system();
    const auto it = s.spaces.find(ps);
    if (it == s.spaces.end()) return false;
    if (GlWindow* gl = glWindowOf(it->second.window); gl && it->second.text) gl->flush();
    s.spaces.erase(it);
    return true;
}

bool GpiSetColor(HPS ps, std::int32_t colour) {
    Rgb unused;
    const auto it = system().spaces.find(ps);
    if (it == system().spaces.end() || !colourOf(colour, unused)) return false;
    it->second.colour = colour;
    return true;
}

bool GpiCharStringAt(HPS ps, const POINTL* point, std::int32_t length, const char* text) {
    const auto it = system().spaces.find(ps);
    if (it == system().spaces.end() || !point || length < 0 || (length > 0 && !text)) return false;
    PresentationSpace& space = it->second;
    if (!space.text) return true;  // an object window shows nothing
    Rgb rgb{};
    colourOf(space.colour, rgb);
    space.text->draw(point->x, space.height - point->y,
                     length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string(), rgb.red,
                     rgb.green, rgb.blue);
    return true;
}
