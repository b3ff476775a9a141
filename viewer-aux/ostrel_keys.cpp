/*
 * Connects ostrel's keys, mouse buttons, reshape and idle to the aux-style toolkit. A key goes
 * through the table to a shared command, which is applied with default-texture handling; this
 * viewer's extras follow, and then a frame is marked due. A mouse press starts a drag and a
 * release ends one, and position events drag only for the first held button. The idle function
 * draws the frame that is due, so all input queued between idles is applied before one frame is
 * drawn. Every installed function captures the run by reference, so the run must outlive the loop.
 */
#include "ostrel_keys.h"

#include <GL/gl.h>

#include "aux_toolkit.h"

namespace {

// The right arrow needs its entry here even with Command::none, because only listed keys get a
// toolkit function; the switch in pressOstrelKey does its turn.
constexpr KeyBinding keys[] = {
    {auxkey::enter, Command::resetView},
    {auxkey::space, Command::cycleRenderMode},
    {auxkey::left, Command::turnLeft},
    {auxkey::up, Command::moveForward},
    {auxkey::right, Command::none},
    {auxkey::down, Command::moveBack},
    {'1', Command::applySmoothQuality},
    {'2', Command::applyFastQuality},
    {'5', Command::aspectDown},
    {'6', Command::aspectUp},
    {'7', Command::stepTimesFour},
    {'8', Command::stepTimesQuarter},
    {'a', Command::turnLeft},
    {'b', Command::cycleBackground},
    {'c', Command::lookUp},
    {'d', Command::turnRight},
    {'f', Command::widenView},
    {'g', Command::toggleSky},
    {'i', Command::showInfoPanel},
    {'l', Command::cycleLightMode},
    {'n', Command::toggleShowAll},
    {'o', Command::moveUp},
    {'p', Command::moveDown},
    {'s', Command::moveBack},
    {'v', Command::lookDown},
    {'w', Command::moveForward},
    {'x', Command::strafeRight},
    {'z', Command::strafeLeft},
};

// The first button held in the order left, right, middle; only its drag acts.
bool firstHeld(const ViewerState& state, MouseButton button) {
    // With left and right both held, right's position events return false here and only the left
    // drag moves.
    for (const MouseButton b : {MouseButton::left, MouseButton::right, MouseButton::middle})
        if (state.drags[static_cast<std::size_t>(b)].active) return b == button;
    // No button held: no drag acts.
    return false;
}

}  // namespace

const KeyMap ostrelKeys{keys};

bool drawOstrelFrame(OstrelRun& run) {
    return drawPendingFrame(run, [&run] { drawAuxFrame(run.viewer, run.texture, auxSwapBuffers); });
}

void pressOstrelKey(OstrelRun& run, int key) {
    ViewerState& state = run.viewer.state;
    const Command command = lookUpKey(ostrelKeys, key);
    if (command == Command::showInfoPanel) glFinish();
    // The command's result is not used; the next line marks a frame due for every key.
    applyCommand(run, command, defaultTextureCommands);
    // The step keys draw a frame too, and so does the right arrow, which has no command.
    run.redrawPending = true;
    switch (key) {
    case auxkey::enter:
        // This runs after resetView, putting the camera at the position a default-constructed
        // ViewerState has.
        state.cameraPos = ViewerState{}.cameraPos;
        break;
    case 'b':
        // cycleBackground has already changed the index, so the fog takes the new colour.
        setFogToBackground(state);
        break;
    case auxkey::right:
        state.cameraRot.yaw += 1;
        break;
    default:
        break;
    }
}

std::function<void()> installOstrelFunctions(OstrelRun& run) {
    auxReshapeFunc([&run](int width, int height) { auxReshape(run.viewer, run.texture, width, height, auxSwapBuffers); });
    // One toolkit function per table entry; an unlisted key gets no function at all.
    for (const KeyBinding& binding : ostrelKeys)
        auxKeyFunc(binding.key, [&run, key = binding.key] { pressOstrelKey(run, key); });
    const std::pair<int, MouseButton> buttons[] = {
        {auxmouse::leftButton, MouseButton::left},
        {auxmouse::rightButton, MouseButton::right},
        {auxmouse::middleButton, MouseButton::middle},
    };
    for (const auto& [auxButton, button] : buttons) {
        auxMouseFunc(auxButton, auxmouse::press, [&run, button](const AuxMouseRecord& r) {
            pressButton(run.viewer.state, button, r.data[0], r.data[1]);
        });
        auxMouseFunc(auxButton, auxmouse::release, [&run, button](const AuxMouseRecord&) {
            releaseButton(run.viewer.state, button);
            run.redrawPending = true;
        });
        auxMouseFunc(auxButton, auxmouse::position, [&run, button](const AuxMouseRecord& r) {
            if (!firstHeld(run.viewer.state, button)) return;
            dragTo(run.viewer.state, r.data[0], r.data[1], ostrelDragMap);
            run.redrawPending = true;
        });
    }
    auxIdleFunc([&run] { drawOstrelFrame(run); });
    // The display function only marks a frame due; the idle function draws it.
    return [&run] { run.redrawPending = true; };
}
