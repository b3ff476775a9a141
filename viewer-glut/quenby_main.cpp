// quenby: the model viewer on GLUT. Everything that is not a GLUT call lives in the
// viewer library, shared with the other front-ends.
#include <GL/freeglut.h>

#include "commands.h"
#include "frame.h"
#include "load_options.h"
#include "message_box.h"
#include "quenby_keys.h"
#include "start_up.h"
#include "texture.h"
#include "viewer_run.h"

namespace {

// GLUT gathers the queued input before it calls the display function, so a redraw
// that is due is posted and drawn once.
ViewerRun run;
Viewer& viewer = run.viewer;

void drawGlutGlyphs(const std::string& text) {
    for (const char c : text) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
}

const FrameStyle& glutStyle() {
    static const FrameStyle style = [] {
        FrameStyle s;
        s.drawGlyphs = drawGlutGlyphs;
        s.swapBuffers = glutSwapBuffers;
        return s;
    }();
    return style;
}

// GLUT calls this for every expose and map too: the back buffer is undefined after a
// swap, so the whole frame is drawn again.
void display() {
    run.redrawPending = false;
    if (viewer.model && !run.quitRequested) drawFrame(viewer, glutStyle());
}

void onReshape(int width, int height) { reshape(viewer.state, width, height); }

void runKey(Command command) {
    switch (applyCommand(run, command)) {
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

void onKey(unsigned char key, int, int) { runKey(lookUpKey(glutKeys, key)); }
void onSpecialKey(int key, int, int) { runKey(lookUpKey(glutSpecialKeys, key)); }

void onMouse(int button, int buttonState, int x, int y) {
    MouseButton which;
    switch (button) {
    case GLUT_LEFT_BUTTON: which = MouseButton::left; break;
    case GLUT_RIGHT_BUTTON: which = MouseButton::right; break;
    case GLUT_MIDDLE_BUTTON: which = MouseButton::middle; break;
    default: return;
    }
    if (buttonState == GLUT_DOWN) {
        if (pressButton(viewer.state, which, x, y)) glutPostRedisplay();
    } else {
        releaseButton(viewer.state, which);
    }
}

void onMotion(int x, int y) {
    if (dragTo(viewer.state, x, y)) glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
    StartUp startUp;
    startUp.programName = "quenby";
    startUp.description = viewerDescription("GLUT", true);
    startUp.steps = {StartStep::seedRandom,     StartStep::openWindow, StartStep::startImageLibrary,
                     StartStep::setUpGl,        StartStep::readConfig, StartStep::loadModel,
                     StartStep::setStartValues};
    startUp.openWindow = [&argc, argv](const std::string& title) {
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
        glutInitWindowSize(viewer.state.windowWidth, viewer.state.windowHeight);
        glutCreateWindow(title.c_str());
        return true;
    };
    startUp.loadOptions = textureObjectLoadOptions;
    startUp.loadFailed = [](const std::string&, const std::string&) {
        showMessageBox(std::string(productName) + " [" + std::string(productVersion) + "]", "QUENBY: model is bad");
    };
    if (const auto status = startViewer(viewer, startUp, argc, argv)) return *status;

    glutDisplayFunc(display);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutMainLoop();
    // Closing the window ends the loop as well; GLUT has released the context by now.
    if (viewer.model) {
        viewer.model.reset();
        shutDownImageLibrary();
    }
    return 0;
}
