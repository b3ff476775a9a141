/*
 * Binds the shared viewer commands and mouse drags to tk callbacks on one process-wide run record.
 * A key is looked up in tavikKeys and run as a command; button presses and releases are mapped to
 * MouseButton to hold drag anchors, and motion drags the view. A handler that changes the picture
 * sets redrawPending and answers GL_TRUE. tavikDisplay clears the flag and draws with the style
 * built once on first use. installTavikHandlers has to run before tkExec for any input to arrive.
 */
#include "tavik_binding.h"

#include <optional>

#include "commands.h"
#include "tk.h"

namespace {

// tk key codes to commands. Unlike pelmar's table, '3' moves the hour up and '4' down, '7'/'8'
// scale the step by four and a quarter, and Return resets the view.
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

// The frame style's glyph drawer: text goes through the font display lists that start at
// tavikFontBase.
void drawTkGlyphs(const std::string& text) { tkDrawStr(tavikFontBase, text.c_str()); }

// A frame is due: the toolkit draws it once the queued input has been handled.
GLenum askForFrame() {
    // tavikDisplay clears this flag again.
    tavikRun().redrawPending = true;
    return GL_TRUE;
}

// Any other tk button code gives no button, so the press and release handlers ignore it.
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

// A function-local static, built on the first call and shared by main and every handler for the
// rest of the process.
ViewerRun& tavikRun() {
    static ViewerRun run;
    return run;
}

// The lambda runs only on the first call. The overlay lines sit at x = 12 with five vertical
// drops, and drawFrame is told not to finish GL before it takes its timing.
const FrameStyle& tavikFrameStyle() {
    static const FrameStyle style = [] {
        FrameStyle s;
        s.drawGlyphs = drawTkGlyphs;
        s.overlay.lineX = 12;
        s.overlay.lineDrops = {24, 48, 72, 84, 96};
        s.finishBeforeTiming = false;
        s.swapBuffers = tkSwapBuffers;
        return s;
    }();
    return style;
}

void tavikDisplay() {
    ViewerRun& run = tavikRun();
    // The flag is cleared even when no model is loaded and nothing is drawn.
    run.redrawPending = false;
    if (run.viewer.model) drawFrame(run.viewer, tavikFrameStyle());
}

void tavikReshape(int width, int height) { reshape(tavikRun().viewer.state, width, height); }

// The modifiers are ignored. Only After::redraw asks for a frame; every other answer, quit
// included, returns GL_FALSE.
GLenum tavikKeyDown(int key, GLenum) {
    return applyCommand(tavikRun(), lookUpKey(tavikKeys, key)) == After::redraw ? askForFrame() : GL_FALSE;
}

// pressButton's own redraw answer is dropped: a press never asks for a frame here, only a later
// motion does.
GLenum tavikMouseDown(int x, int y, GLenum button) {
    if (const auto which = mouseButton(button)) pressButton(tavikRun().viewer.state, *which, x, y);
    return GL_FALSE;
}

GLenum tavikMouseUp(int, int, GLenum button) {
    if (const auto which = mouseButton(button)) releaseButton(tavikRun().viewer.state, *which);
    return GL_FALSE;
}

// The held-buttons argument is unused, since the state records which buttons are down; dragTo uses
// the default GLUT drag map.
GLenum tavikMouseMove(int x, int y, GLenum) { return dragTo(tavikRun().viewer.state, x, y) ? askForFrame() : GL_FALSE; }

// The expose handler is tavikReshape, so every expose re-runs the projection for the reported
// size.
void installTavikHandlers() {
    tkKeyDownFunc(tavikKeyDown);
    tkMouseDownFunc(tavikMouseDown);
    tkMouseUpFunc(tavikMouseUp);
    tkMouseMoveFunc(tavikMouseMove);
    tkDisplayFunc(tavikDisplay);
    tkReshapeFunc(tavikReshape);
    tkExposeFunc(tavikReshape);
}
