// Mouse drags: each button's action from the front-end's drag map.
#include "commands.h"

namespace {

// The button's enum value indexes the drags array.
Drag& dragOf(ViewerState& state, MouseButton button) { return state.drags[static_cast<std::size_t>(button)]; }

}  // namespace

// Starts a drag anchored at (x, y). The result tells the caller whether to redraw: true for every
// button except left.
bool pressButton(ViewerState& state, MouseButton button, int x, int y) {
    dragOf(state, button) = {true, x, y};
    return button != MouseButton::left;
}

void releaseButton(ViewerState& state, MouseButton button) { dragOf(state, button).active = false; }

// Only the first active button, in the order left, right, middle, is handled per call. Its anchor
// then moves to (x, y), so the next call measures from here. dx is anchor minus x, so moving the
// mouse left gives a positive dx. Returns false when no button is held.
bool dragTo(ViewerState& state, int x, int y, const DragMap& map) {
    for (const MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
        Drag& drag = dragOf(state, button);
        if (!drag.active) continue;
        const auto dx = static_cast<float>(drag.anchorX - x);
        const auto dy = static_cast<float>(drag.anchorY - y);
        const DragAction action = button == MouseButton::left    ? map.left
                                  : button == MouseButton::right ? map.right
                                                                 : map.middle;
        switch (action) {
        case DragAction::turn:
            state.cameraRot.yaw += dx / map.turnDivisor;
            state.cameraRot.pitch -= dy / map.turnDivisor;
            break;
        case DragAction::moveAndStrafe:
            // Fifty pixels of drag make one unit of pending movement.
            state.moveDelta.z += dy / 50;
            state.moveDelta.x -= dx / 50;
            break;
        case DragAction::moveForward:
            state.moveDelta.z -= dy / 50;
            break;
        case DragAction::nothing:
            break;
        }
        drag.anchorX = x;
        drag.anchorY = y;
        return true;
    }
    return false;
}
