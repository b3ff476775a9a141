// The frame steps that need no more than OpenGL 1.0: camera, culling, light 0, grid
// and axes, and the perspective projection with reshape.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame.h"

// Indexed by ViewerState::backgroundIndex modulo backgroundCount. environmentLight also uses an
// entry as the ambient colour in textured mode without the sky.
const float backgroundColours[backgroundCount][3] = {
    {0.0f, 0.0f, 0.0f},    {0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f},    {0.75f, 0.75f, 0.75f},
    {0.5f, 0.5f, 1.0f},    {0.75f, 0.75f, 1.0f},  {1.0f, 0.5f, 0.5f},    {1.0f, 0.75f, 0.75f},
    {0.01f, 0.06f, 0.31f}, {0.03f, 0.13f, 0.27f}, {0.05f, 0.28f, 0.33f}, {0.13f, 0.24f, 0.35f},
    {0.13f, 0.34f, 0.37f}, {0.05f, 0.44f, 0.67f}, {0.21f, 0.43f, 0.59f}, {0.23f, 0.42f, 0.61f},
    {0.33f, 0.47f, 0.68f}, {0.39f, 0.49f, 0.65f}, {0.57f, 0.57f, 0.58f}, {0.31f, 0.67f, 1.0f},
    {0.60f, 0.65f, 0.73f}, {0.60f, 0.90f, 1.0f},
};

// The width-to-height ratios 5:4, 4:3, 3:2, 16:10, 5:3 and 16:9, indexed modulo aspectCount in
// setProjection.
const float aspectFactors[aspectCount] = {1.25f, 1.3333334f, 1.5f, 1.6f, 1.6666666f, 1.7777778f};

namespace {

// Radians per degree.
constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
// The grid spans -20 to 20 in x and z, just off y = 0.
constexpr float gridHalf = 20.0f;
constexpr float gridHeight = 0.01f;
// How much nearer the axes are drawn than the grid, as a share of the depth range:
// some 60 steps of a 16-bit depth buffer at the depths the grid has.
constexpr double axesDepthOffset = 1e-3;

// Draws 41 lines along each horizontal axis, one unit apart, in light grey.
void drawGridAndAxes() {
    glColor3ub(239, 239, 239);
    glBegin(GL_LINES);
    for (int i = -20; i <= 20; ++i) {
        const auto v = static_cast<float>(i);
        glVertex3f(v, gridHeight, -gridHalf);
        glVertex3f(v, gridHeight, gridHalf);
        glVertex3f(-gridHalf, gridHeight, v);
        glVertex3f(gridHalf, gridHeight, v);
    }
    glEnd();
    // The axes lie in the grid's plane: drawn after it and a little nearer in depth, so
    // that no grid line hides them at any angle or field of view.
    glDepthRange(0.0, 1.0 - axesDepthOffset);
    glBegin(GL_LINES);
    glColor3ub(255, 0, 0);
    // Each axis runs 5 units one way and 1 unit the other. The green one runs to y = -5, which is
    // up on screen.
    glVertex3f(-1, 0, 0);
    glVertex3f(5, 0, 0);
    glColor3ub(0, 255, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(0, -5, 0);
    glColor3ub(0, 0, 255);
    glVertex3f(0, 0, -1);
    glVertex3f(0, 0, 5);
    glEnd();
    glDepthRange(0.0, 1.0);
}

// Called after gluLookAt, so the GL_POSITION directions go through the view transform and stay
// fixed in the world. Mode 1 puts the light behind the camera, shining along the view, and mode 2
// follows the sun's hour. The light colours are replaced only in textured mode; otherwise light 0
// keeps the colours it had.
void setLight(const ViewerState& s, Vec3 direction) {
    if (s.lightMode == 1) {
        const float position[4] = {-direction.x, -direction.y, -direction.z, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
    } else if (s.lightMode == 2) {
        glLightfv(GL_LIGHT0, GL_POSITION, sunPosition(s.envHour).data());
    }
    if (s.renderMode == 2) {
        const EnvironmentLight light = environmentLight(s.envHour, s.skyMode, s.backgroundIndex);
        glLightfv(GL_LIGHT0, GL_AMBIENT, light.ambient.data());
        glLightfv(GL_LIGHT0, GL_DIFFUSE, light.diffuse.data());
    }
}

}  // namespace

// Yaw 0 and pitch 0 look along +z. Pitch 90 gives (0, -1, 0), which is up on screen.
Vec3 viewDirection(const CameraAngles& angles) {
    const float p = angles.pitch * degrees, w = angles.yaw * degrees;
    return {std::cos(p) * std::sin(w), -std::sin(p), std::cos(p) * std::cos(w)};
}

// delta.z moves against the view direction, so a positive value backs away. delta.x moves along
// (-cos yaw, 0, sin yaw), horizontal and square to the view. delta.y moves along -y. With yaw 0, a
// delta.x of 1 steps one unit toward -x.
Vec3 movedPosition(Vec3 position, const CameraAngles& angles, Vec3 delta) {
    const Vec3 d = viewDirection(angles);
    const float w = angles.yaw * degrees;
    return {position.x - delta.z * d.x - std::cos(w) * delta.x, position.y - delta.z * d.y - delta.y,
            position.z - delta.z * d.z + std::sin(w) * delta.x};
}

// The test point lies cullLookAhead ahead of the camera, in x and z only. A mesh stays visible
// while its bounding sphere comes within cullLookAhead of that point. Squared distances avoid a
// root: a sphere of radius 10 whose centre is 70 units from the point gives 4900 ≤ 79.3² ≈ 6288,
// so it stays visible.
void markVisibleMeshes(Model& model, Vec3 position, Vec3 direction, bool showAll) {
    const float qx = position.x + direction.x * cullLookAhead;
    const float qz = position.z + direction.z * cullLookAhead;
    for (Mesh& mesh : model.meshes) {
        // Visibility 2 is kept as it is, even with showAll.
        if (mesh.visibility == 2) continue;
        if (showAll) {
            mesh.visibility = 1;
            continue;
        }
        const float dx = mesh.sphereCenter.x - qx, dz = mesh.sphereCenter.z - qz;
        const float limit = mesh.sphereRadius + cullLookAhead;
        mesh.visibility = dx * dx + dz * dz > limit * limit ? 0 : 1;
    }
}

// a falls by 0.05 per hour from 0.7 at noon: 12 h gives 0.7, 6 h gives 0.4 and 0 h gives 0.1. c is
// 2.5a capped at 1, so it is 1 from 6 h to 18 h and 0.25 at midnight. The morning diffuse has its
// blue at half of a; the afternoon diffuse raises green to c.
EnvironmentLight environmentLight(float envHour, bool skyMode, std::uint8_t backgroundIndex) {
    const float a = 0.7f - std::fabs(envHour - 12.0f) * 0.05f;
    const float c = std::min(2.5f * a, 1.0f);
    EnvironmentLight light;
    if (skyMode) {
        light.ambient = {a, a, a, 1};
    } else {
        // The modulo keeps any index inside the table.
        const float* bg = backgroundColours[backgroundIndex % backgroundCount];
        light.ambient = {bg[0], bg[1], bg[2], 1};
    }
    if (envHour < 12.0f)
        light.diffuse = {c, a, a * 0.5f, 1};
    else
        light.diffuse = {c, c, a, 1};
    return light;
}

// The sun makes one turn per 24 hours. 0 h gives (0, 1, -1), below the horizon since up is -y. 12
// h gives (0, -1, 1), overhead. 6 h gives (-1, 0, 0).
std::array<float, 4> sunPosition(float envHour) {
    const float a = envHour * std::numbers::pi_v<float> / 12.0f;
    return {-std::sin(a), std::cos(a), -std::cos(a), 0};
}

// Loads a fresh modelview, so the camera transform is the only one in place for everything drawn
// after it. The view direction comes from the angles, while the culling and the look-at use the
// camera position after the move.
void prepareFrame(Viewer& viewer) {
    ViewerState& s = viewer.state;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Vec3 d = viewDirection(s.cameraRot);
    const Vec3 moved = movedPosition(s.cameraPos, s.cameraRot, s.moveDelta);
    // A move out of the float range leaves the camera where it was.
    if (std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z)) s.cameraPos = moved;
    const Vec3 p = s.cameraPos;
    gluLookAt(p.x, p.y, p.z, p.x + d.x, p.y + d.y, p.z + d.z, 0, -1, 0);
    // The pending movement is cleared every frame, even when the move was refused.
    s.moveDelta = {};

    markVisibleMeshes(*viewer.model, p, d, s.showAll);
    // Light 0 is touched only when both the light mode and the render mode are non-zero.
    if (s.lightMode != 0 && s.renderMode != 0) setLight(s, d);
    if (!s.skyMode) drawGridAndAxes();
}

void setProjection(const ViewerState& state, int width, int height, double farPlane) {
    // The 0.75 cancels a 4:3 window. An 800 x 600 window gives 1.333 × 0.75 = 1, so at index 5 the
    // aspect is exactly 1.778.
    const double aspect = static_cast<double>(width) / height * 0.75 * aspectFactors[state.aspectIndex % aspectCount];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(state.fieldOfView, aspect, 1.0, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void reshape(ViewerState& state, int width, int height) {
    state.windowWidth = width;
    state.windowHeight = height;
    glViewport(0, 0, width, height);
    // A zero-sized window still gets its viewport, but its projection is left as it was, since
    // setProjection needs both sizes non-zero.
    if (width == 0 || height == 0) return;
    setProjection(state, width, height, 350.0);
}
