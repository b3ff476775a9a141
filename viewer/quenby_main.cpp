// quenby: the model viewer on GLUT. Everything that is not a GLUT call lives in the
// viewer library, shared with the other front-ends.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "commands.h"
#include "frame.h"
#include "message_box.h"
#include "quenby_keys.h"
#include "start_up.h"
#include "texture.h"

namespace {

// The one viewer that GLUT's callbacks act on, since they take no context argument.
Viewer viewer;

// Draws text with GLUT's 8 by 13 bitmap font at window position (x, y). Pushing the current and
// lighting attributes restores the colour, the raster position and the lighting afterwards.
void drawGlutText(const std::string& text, int x, int y) {
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glRasterPos2i(x, y);
    for (const char c : text) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
    glPopAttrib();
}

// Built once on the first call and kept for the program's life, with GLUT's buffer swap.
const FrameStyle& glutStyle() {
    static const FrameStyle style = [] {
        FrameStyle s;
        s.drawText = drawGlutText;
        s.swapBuffers = glutSwapBuffers;
        return s;
    }();
    return style;
}

// Nothing is drawn, not even a clear, while no model is loaded.
void display() {
    if (viewer.model) drawFrame(viewer, glutStyle());
}

void onReshape(int width, int height) { reshape(viewer.state, width, height); }

// The command's outcome picks the follow-up: a posted redisplay, leaving the main loop, or
// nothing.
void run(Command command) {
    switch (runCommand(viewer, command)) {
    case After::redraw:
        glutPostRedisplay();
        break;
    case After::quit:
        glutLeaveMainLoop();  // main() returns 0 once GLUT has closed its window
        break;
    case After::nothing:
        break;
    }
}

void onKey(unsigned char key, int, int) { run(glutKeyCommand(key)); }
void onSpecialKey(int key, int, int) { run(glutSpecialKeyCommand(key)); }

// Buttons other than these three, such as freeglut's wheel events, are ignored.
void onMouse(int button, int buttonState, int x, int y) {
    MouseButton which;
    switch (button) {
    case GLUT_LEFT_BUTTON: which = MouseButton::left; break;
    case GLUT_RIGHT_BUTTON: which = MouseButton::right; break;
    case GLUT_MIDDLE_BUTTON: which = MouseButton::middle; break;
    default: return;
    }
    if (buttonState == GLUT_DOWN) {
        // A press asks for a redraw only when pressButton says so.
        if (pressButton(viewer.state, which, x, y)) glutPostRedisplay();
    } else {
        releaseButton(viewer.state, which);
    }
}

void onMotion(int x, int y) {
    if (dragTo(viewer.state, x, y)) glutPostRedisplay();
}

}  // namespace

// Without a model path the program exits with status 1 and prints nothing.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string modelPath = argv[1];
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    // The window size comes from the viewer state's initial values.
    glutInitWindowSize(viewer.state.windowWidth, viewer.state.windowHeight);
    glutCreateWindow(windowTitle(modelPath).c_str());

    initGlState();
    initImageLibrary();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    viewer.state.frameStart = viewer.state.frameEnd = {};

    viewer.basePaths = loadConfig();
    LoadResult loaded = loadModel(modelPath, viewerLoadOptions(viewer.basePaths));
    if (!loaded.model) {
        std::fprintf(stderr, "quenby: %s\n", loaded.error.c_str());
        showMessageBox("r_gl::Plexar [1.0.5@.201207xx]", "QUENBY: model is bad");
        shutDownImageLibrary();
        return 1;
    }
    viewer.model = std::move(loaded.model);
    viewer.model->name = modelPath;
    // Start values are set after a successful load, just before the callbacks are installed.
    setStartValues(viewer.state);

    glutDisplayFunc(display);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    // With this option glutMainLoop returns when the window closes instead of ending the process,
    // so the cleanup below runs.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutMainLoop();
    // Closing the window ends the loop as well; GLUT has released the context by now.
    if (viewer.model) {
        viewer.model.reset();
        shutDownImageLibrary();
    }
    return 0;
}
