/*
 * Maps GLUT keyboard input to viewer commands. glutKeyCommand handles the characters GLUT delivers
 * through its keyboard callback, and glutSpecialKeyCommand handles the special-key codes it
 * delivers separately. Several keys share a command, so one command can have a letter, a digit and
 * a function key. Matching is case-sensitive and only lowercase letters are listed, so capitals
 * give Command::none.
 */
#include "quenby_keys.h"

#include <GL/freeglut.h>

Command glutKeyCommand(unsigned char key) {
    switch (key) {
    // 8 and 9 are the backspace and tab character codes.
    case 8: return Command::resetView;
    case 9: return Command::cycleRenderMode;
    case ' ': return Command::cycleRenderMode;
    case '*': return Command::cycleBackground;
    case '+': return Command::hourUp;
    case '-': return Command::hourDown;
    case '0': return Command::hourNoon;
    // The digit keys repeat commands found on letters and function keys, such as 3 and 4 for the
    // hour.
    case '1': return Command::applySmoothQuality;
    case '2': return Command::applyFastQuality;
    case '3': return Command::hourDown;
    case '4': return Command::hourUp;
    case '5': return Command::aspectDown;
    case '6': return Command::aspectUp;
    case '7': return Command::stepTimesTen;
    case '8': return Command::stepDivideByTen;
    case '9': return Command::hourMorningEvening;
    case 'a': return Command::turnLeft;
    case 'c': return Command::lookUp;
    case 'd': return Command::turnRight;
    case 'e': return Command::resetView;
    case 'f': return Command::widenView;
    case 'g': return Command::toggleSky;
    case 'i': return Command::showInfoPanel;
    case 'l': return Command::cycleLightMode;
    case 'm': return Command::toggleTextureFilter;
    case 'n': return Command::toggleShowAll;
    case 'o': return Command::moveUp;
    case 'p': return Command::moveDown;
    case 'q': return Command::quit;
    case 's': return Command::moveBack;
    case 't': return Command::writeLoadReport;
    case 'v': return Command::lookDown;
    case 'w': return Command::moveForward;
    case 'x': return Command::strafeRight;
    case 'y': return Command::cycleBackground;
    case 'z': return Command::strafeLeft;
    default: return Command::none;
    }
}

// F6 and F11 are not listed, so like any other unlisted code they give Command::none.
Command glutSpecialKeyCommand(int key) {
    switch (key) {
    case GLUT_KEY_F1: return Command::applySmoothQuality;
    case GLUT_KEY_F2: return Command::applyFastQuality;
    case GLUT_KEY_F3: return Command::hourUp;
    case GLUT_KEY_F4: return Command::cycleLightMode;
    case GLUT_KEY_F5: return Command::widenView;
    case GLUT_KEY_F7: return Command::stepTimesFour;
    case GLUT_KEY_F8: return Command::stepTimesQuarter;
    case GLUT_KEY_F9: return Command::toggleTextureFilter;
    case GLUT_KEY_F10: return Command::resetView;
    case GLUT_KEY_F12: return Command::goToCentre;
    case GLUT_KEY_LEFT: return Command::turnLeft;
    case GLUT_KEY_RIGHT: return Command::turnRight;
    case GLUT_KEY_UP: return Command::moveForward;
    case GLUT_KEY_DOWN: return Command::moveBack;
    case GLUT_KEY_PAGE_UP: return Command::moveUp;
    case GLUT_KEY_PAGE_DOWN: return Command::moveDown;
    case GLUT_KEY_HOME: return Command::lookUp;
    case GLUT_KEY_END: return Command::lookDown;
    default: return Command::none;
    }
}
