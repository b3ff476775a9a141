// drawFrame and reshape: the body of every viewer's display and size operations.
#include "frame.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw_model.h"
#include "text_format.h"

namespace {

// Draws the overlay lines in window pixels. Both matrices are saved and replaced by identity and a
// 2D orthographic projection spanning the window, with y counted up from the bottom, so each line
// lands where overlayLines placed it. Popping in reverse order leaves the modelview matrix
// current, as the model drawing expects.
void drawOverlay(const Viewer& viewer, const FrameStyle& style) {
    const ViewerState& s = viewer.state;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, s.windowWidth, 0, s.windowHeight);

    for (const OverlayLine& line : overlayLines(viewer, style.overlay)) {
        glColor3ub(line.colour[0], line.colour[1], line.colour[2]);
        drawRasterText(line.text, line.x, line.y, style.drawGlyphs);
    }
    glColor3ub(255, 255, 255);  // the colour the next frame's sky box starts from

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// One corner of a sky quad: x and z at the low (-1) or high (+1) limit, y at the
// top, the horizon or the bottom, and its texture coordinates.
enum class SkyHeight : std::uint8_t { top, horizon, bottom };
struct SkyCorner {
    // Multiplied by half the box width or depth in drawSky, so ±1 reaches the box's faces.
    std::int8_t x;
    SkyHeight y;
    std::int8_t z;
    float u, v;
};

constexpr SkyHeight T = SkyHeight::top, H = SkyHeight::horizon, B = SkyHeight::bottom;

// Ten quads, each a four-vertex triangle strip wound clockwise as seen from inside.
// 0, 1, 4, 5: the upper halves of the walls; 2: the ceiling; 3: the floor; 6 to 9:
// the lower halves of the walls, stretching the floor texture's border band.
constexpr SkyCorner skyCorners[40] = {
    {+1, T, +1, 0, 0},       {+1, T, -1, 1, 0},        {+1, H, +1, 0, 1},       {+1, H, -1, 1, 1},
    {-1, H, +1, 1, 1},       {-1, H, -1, 0, 1},        {-1, T, +1, 1, 0},       {-1, T, -1, 0, 0},
    {-1, T, -1, 0, 0},       {+1, T, -1, 1, 0},        {-1, T, +1, 0, 1},       {+1, T, +1, 1, 1},
    {+1, B, +1, 1.0f, 0.01f}, {+1, B, -1, 0.99f, 0.99f}, {-1, B, +1, 0.01f, 0.01f}, {-1, B, -1, 0.01f, 0.99f},
    {-1, T, +1, 0, 0},       {+1, T, +1, 1, 0},        {-1, H, +1, 0, 1},       {+1, H, +1, 1, 1},
    {+1, T, -1, 0, 0},       {-1, T, -1, 1, 0},        {+1, H, -1, 0, 1},       {-1, H, -1, 1, 1},
    {-1, H, +1, 0, 0},       {+1, H, +1, 1, 0},        {-1, B, +1, 0, 0.01f},   {+1, B, +1, 1, 0.01f},
    {+1, H, -1, 1, 1},       {-1, H, -1, 0, 1},        {+1, B, -1, 1, 0.99f},   {-1, B, -1, 0, 0.99f},
    {+1, H, +1, 1, 0},       {+1, H, -1, 1, 1},        {+1, B, +1, 0.99f, 0},   {+1, B, -1, 0.99f, 1},
    {-1, B, +1, 0.01f, 0},   {-1, B, -1, 0.01f, 1},    {-1, H, +1, 0, 0},       {-1, H, -1, 0, 1},
};

}  // namespace

// The pushed current and lighting attribute groups hold the colour, the raster position and the
// lighting enable, so popping them restores all three. Lighting is switched off because it would
// otherwise recolour the raster position and so the glyphs.
void drawRasterText(const std::string& text, int x, int y, GlyphDrawer drawGlyphs) {
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glRasterPos2i(x, y);
    drawGlyphs(text);
    glPopAttrib();
}

std::vector<OverlayLine> overlayLines(const Viewer& viewer, const OverlayLayout& layout) {
    const ViewerState& s = viewer.state;
    constexpr std::array<std::uint8_t, 3> cyan{0, 255, 255}, white{255, 255, 255};
    std::vector<OverlayLine> lines;
    // n is the 1-based line number and indexes lineDrops at n - 1, so it runs from 1 to 5.
    const auto line = [&](int n, std::string text, std::array<std::uint8_t, 3> colour) {
        lines.push_back({std::move(text), layout.lineX,
                         s.windowHeight - layout.lineDrops[static_cast<std::size_t>(n - 1)], colour});
    };
    // The frame time in milliseconds is derived from the rate: 50 FPS gives 20 ms.
    line(1, formatText("%09.2f FPS, %09.2f ms", static_cast<double>(s.fps), 1000.0 / static_cast<double>(s.fps)),
         cyan);
    if (!s.skyMode && viewer.model) {
        const Model& m = *viewer.model;
        // Polygons are counted as indexTotal / 3; the integer division drops any remainder.
        line(2,
             formatText("materials %u, meshes %u ( vertexes %u, indexes %u, polys %u )", materialCount(m),
                        meshCount(m), m.vertexTotal, m.indexTotal, m.indexTotal / 3),
             white);
        line(3,
             formatText("POS: %09.2f %09.2f %09.2f", static_cast<double>(s.cameraPos.x),
                        static_cast<double>(s.cameraPos.y), static_cast<double>(s.cameraPos.z)),
             white);
        line(4,
             formatText("ROT: %09.2f %09.2f %09.2f", static_cast<double>(s.cameraRot.pitch),
                        static_cast<double>(s.cameraRot.yaw), static_cast<double>(s.cameraRot.roll)),
             white);
        // The hour is printed rounded to a whole number, so 13.7 shows as 14:00.
        if (s.renderMode == 2 && layout.envTimeLine)
            line(5, formatText("ENVTIME: %02.0f:00", static_cast<double>(s.envHour)), white);
    }
    return lines;
}

// Seconds and microseconds from gettimeofday, kept as two fields that framesPerSecond combines.
TimeStamp wallClock() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return {now.tv_sec, now.tv_usec};
}

// The microsecond difference goes negative when the seconds roll over, and adding the seconds
// difference corrects it. For a start of 5 s 900000 µs and an end of 6 s 100000 µs, the frame
// takes -0.8 + 1 = 0.2 s, which gives 5 FPS.
float framesPerSecond(TimeStamp start, TimeStamp end) {
    const double seconds = static_cast<double>(end.microseconds - start.microseconds) * 0.000001 +
                           static_cast<double>(end.seconds - start.seconds);
    return static_cast<float>(1.0 / seconds);
}

// The box spans sizeX by sizeZ horizontally around centre, and sizeY above and below it. Top is
// centre.y - sizeY because up is -y in this viewer. Each quad takes four consecutive strip
// entries, so quad q is drawn from vertex q * 4.
void drawSky(Vec3 centre, float sizeX, float sizeY, float sizeZ, const Model& model) {
    const std::size_t n = model.materials.size();
    if (n < 6) return;  // a model without its six sky materials has no sky to draw
    Vertex strip[40];
    for (std::size_t i = 0; i < 40; ++i) {
        const SkyCorner& c = skyCorners[i];
        const float y = c.y == SkyHeight::top       ? centre.y - sizeY
                        : c.y == SkyHeight::horizon ? centre.y
                                                    : centre.y + sizeY;
        strip[i] = {centre.x + c.x * sizeX / 2, y, centre.z + c.z * sizeZ / 2, c.u, c.v};
    }
    glColor3ub(255, 255, 255);
    glEnable(GL_TEXTURE_2D);
    // Both pointers share the Vertex stride and read positions and texture coordinates from the
    // same local array, which lives until the draw calls have returned.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &strip[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &strip[0].u);
    for (int q = 0; q < 10; ++q) {
        // Quads 0 to 5 take the last six materials in order. Quads 6 to 9 take n - 3, the floor's
        // material. With 10 materials, quads 0 to 5 use materials 4 to 9, and quads 6 to 9 all use
        // material 7.
        const std::size_t material = q < 6 ? n - 6 + static_cast<std::size_t>(q) : n - 3;
        glBindTexture(GL_TEXTURE_2D, model.materials[material].texture);
        glDrawArrays(GL_TRIANGLE_STRIP, q * 4, 4);
    }
    glDisable(GL_TEXTURE_2D);
}

// The start time is taken before the clear, so the rate covers the whole frame. Without a model
// the cleared buffer alone is swapped in.
void drawFrame(Viewer& viewer, const FrameStyle& style) {
    ViewerState& s = viewer.state;
    s.frameStart = wallClock();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!viewer.model) {
        if (style.swapBuffers) style.swapBuffers();
        return;
    }
    Model& model = *viewer.model;

    prepareFrame(viewer);
    // The sky box is drawn only with the sky on in textured mode. It is centred on the camera, so
    // it moves with it.
    if (s.skyMode && s.renderMode == 2) drawSky(s.cameraPos, 400, 200, 400, model);
    drawModel(model, s.renderMode, s.lightMode);

    if (style.drawGlyphs) {
        // glFinish makes the end time include the GL work queued so far, not just its submission.
        if (style.finishBeforeTiming) glFinish();
        s.frameEnd = wallClock();
        s.fps = framesPerSecond(s.frameStart, s.frameEnd);
        // The overlay is drawn after the end time is taken, so its own cost is not in the rate it
        // shows.
        drawOverlay(viewer, style);
    }
    if (style.swapBuffers) style.swapBuffers();
}
