#include "tavik_binding.h"

#include <optional>

#include "commands.h"
#include "tk.h"

namespace {

constexpr KeyBinding keys[] = {
    {tkReturn, Command::resetView},
    {' ', Command::cycleRenderMode},
    {tkLeft, Command::turnLeft},
    {tkUp, Command::moveForward},
    {tkRight, Command::turnRight},
    {tkDown, Command::moveBack},
    {'0', Command::hourNoon},
    {'1', Command::applySmoothQuality},
    {'2', Command::applyFastQuality},
    {'3', Command::hourUp},
    {'4', Command::hourDown},
    {'5', Command::aspectDown},
    {'6', Command::aspectUp},
    {'7', Command::stepTimesFour},
    {'8', Command::stepTimesQuarter},
    {'9', Command::hourMorningEvening},
    {'a', Command::turnLeft},
    {'c', Command::lookUp},
    {'d', Command::turnRight},
    {'f', Command::widenView},
    {'g', Command::toggleSky},
    {'i', Command::showInfoPanel},
    {'l', Command::cycleLightMode},
    {'m', Command::toggleTextureFilter},
    {'n', Command::toggleShowAll},
    {'o', Command::moveUp},
    {'p', Command::moveDown},
    {'s', Command::moveBack},
    {'t', Command::writeLoadReport},
    {'v', Command::lookDown},
    {'w', Command::moveForward},
    {'x', Command::strafeRight},
    {'y', Command::cycleBackground},
    {'z', Command::strafeLeft},
};

void drawTkText(const std::string& text, int x, int y) {
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glRasterPos2i(x, y);
    tkDrawStr(tavikFontBase, text.c_str());
    glPopAttrib();
}

std::optional<MouseButton> mouseButton(GLenum button) {
    switch (button) {
    case tkLeftButton: return MouseButton::left;
    case tkRightButton: return MouseButton::right;
    case tkMiddleButton: return MouseButton::middle;
    default: return std::nullopt;
    }
}

}  // namespace

const KeyMap tavikKeys = keys;
GLuint tavikFontBase = 0;

Viewer& tavikViewer() {
    static Viewer viewer;
    return viewer;
}

const FrameStyle& tavikFrameStyle() {
    static const FrameStyle style = [] {
        FrameStyle s;
        s.drawText = drawTkText;
        s.overlay.lineX = 12;
        s.overlay.lineDrops = {24, 48, 72, 84, 96};
        s.finishBeforeTiming = false;
        s.swapBuffers = tkSwapBuffers;
        return s;
    }();
    return style;
}

void tavikDisplay() {
    if (tavikViewer().model) drawFrame(tavikViewer(), tavikFrameStyle());
}

void tavikReshape(int width, int height) { reshape(tavikViewer().state, width, height); }

GLenum tavikKeyDown(int key, GLenum) {
    if (runCommand(tavikViewer(), lookUpKey(tavikKeys, key)) == After::redraw) tavikDisplay();
    return GL_FALSE;
}

GLenum tavikMouseDown(int x, int y, GLenum button) {
    if (const auto which = mouseButton(button)) pressButton(tavikViewer().state, *which, x, y);
    return GL_FALSE;
}

GLenum tavikMouseUp(int, int, GLenum button) {
    if (const auto which = mouseButton(button)) releaseButton(tavikViewer().state, *which);
    return GL_FALSE;
}

GLenum tavikMouseMove(int x, int y, GLenum) {
    if (dragTo(tavikViewer().state, x, y)) tavikDisplay();
    return GL_FALSE;
}

void installTavikHandlers() {
    tkKeyDownFunc(tavikKeyDown);
    tkMouseDownFunc(tavikMouseDown);
    tkMouseUpFunc(tavikMouseUp);
    tkMouseMoveFunc(tavikMouseMove);
    tkDisplayFunc(tavikDisplay);
    tkReshapeFunc(tavikReshape);
    tkExposeFunc(tavikReshape);
}
