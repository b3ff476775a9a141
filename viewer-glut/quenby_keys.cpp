/*
 * Maps GLUT input to shared commands in two tables: characterKeys takes the unsigned char codes
 * that the keyboard callback delivers, and specialKeys takes the GLUT_KEY_ codes of the
 * special-key callback. The two code spaces overlap (GLUT_KEY_LEFT is 100, the same code as 'd'),
 * so each table is looked up only for its own callback. Several commands have more than one key,
 * which makes them reachable from both tables or from two characters.
 */
#include "quenby_keys.h"

#include <GL/freeglut.h>

namespace {

// Codes 8 and 9 are Backspace and Tab. Tab and space both cycle the render mode, '*' and 'y' the
// background, '3'/'-' and '4'/'+' the hour, and Backspace and 'e' reset the view. Upper-case
// letters have no entry.
constexpr KeyBinding characterKeys[] = {
    {8, Command::resetView},
    {9, Command::cycleRenderMode},
    {' ', Command::cycleRenderMode},
    {'*', Command::cycleBackground},
    {'+', Command::hourUp},
    {'-', Command::hourDown},
    {'0', Command::hourNoon},
    {'1', Command::applySmoothQuality},
    {'2', Command::applyFastQuality},
    {'3', Command::hourDown},
    {'4', Command::hourUp},
    {'5', Command::aspectDown},
    {'6', Command::aspectUp},
    {'7', Command::stepTimesTen},
    {'8', Command::stepDivideByTen},
    {'9', Command::hourMorningEvening},
    {'a', Command::turnLeft},
    {'c', Command::lookUp},
    {'d', Command::turnRight},
    {'e', Command::resetView},
    {'f', Command::widenView},
    {'g', Command::toggleSky},
    {'i', Command::showInfoPanel},
    {'l', Command::cycleLightMode},
    {'m', Command::toggleTextureFilter},
    {'n', Command::toggleShowAll},
    {'o', Command::moveUp},
    {'p', Command::moveDown},
    {'q', Command::quit},
    {'s', Command::moveBack},
    {'t', Command::writeLoadReport},
    {'v', Command::lookDown},
    {'w', Command::moveForward},
    {'x', Command::strafeRight},
    {'y', Command::cycleBackground},
    {'z', Command::strafeLeft},
};

// F6 and F11 have no entry. F3 steps the hour up, and no special key steps it down.
constexpr KeyBinding specialKeys[] = {
    {GLUT_KEY_F1, Command::applySmoothQuality},
    {GLUT_KEY_F2, Command::applyFastQuality},
    {GLUT_KEY_F3, Command::hourUp},
    {GLUT_KEY_F4, Command::cycleLightMode},
    {GLUT_KEY_F5, Command::widenView},
    {GLUT_KEY_F7, Command::stepTimesFour},
    {GLUT_KEY_F8, Command::stepTimesQuarter},
    {GLUT_KEY_F9, Command::toggleTextureFilter},
    {GLUT_KEY_F10, Command::resetView},
    {GLUT_KEY_F12, Command::goToCentre},
    {GLUT_KEY_LEFT, Command::turnLeft},
    {GLUT_KEY_RIGHT, Command::turnRight},
    {GLUT_KEY_UP, Command::moveForward},
    {GLUT_KEY_DOWN, Command::moveBack},
    {GLUT_KEY_PAGE_UP, Command::moveUp},
    {GLUT_KEY_PAGE_DOWN, Command::moveDown},
    {GLUT_KEY_HOME, Command::lookUp},
    {GLUT_KEY_END, Command::lookDown},
};

}  // namespace

const KeyMap glutKeys = characterKeys;
const KeyMap glutSpecialKeys = specialKeys;
