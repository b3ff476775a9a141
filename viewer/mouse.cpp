// Mouse drags: the left button turns the view, the right one moves and strafes, the
// middle one moves forward and back.
#include "commands.h"

namespace {

Drag& dragOf(ViewerState& state, MouseButton button) { return state.drags[static_cast<std::size_t>(button)]; }

}  // namespace

bool pressButton(ViewerState& state, MouseButton button, int x, int y) {
    dragOf(state, button) = {true, x, y};
    return button != MouseButton::left;
}

void releaseButton(ViewerState& state, MouseButton button) { dragOf(state, button).active = false; }

bool dragTo(ViewerState& state, int x, int y) {
    for (const MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
        Drag& drag = dragOf(state, button);
        if (!drag.active) continue;
        const auto dx = static_cast<float>(drag.anchorX - x);
        const auto dy = static_cast<float>(drag.anchorY - y);
        switch (button) {
        case MouseButton::left:
            state.cameraRot.yaw += dx / 10;
            state.cameraRot.pitch -= dy / 10;
            break;
        case MouseButton::right:
            state.moveDelta.z += dy / 50;
            state.moveDelta.x -= dx / 50;
            break;
        case MouseButton::middle:
            state.moveDelta.z -= dy / 50;
            break;
        }
        drag.anchorX = x;
        drag.anchorY = y;
        return true;
    }
    return false;
}
