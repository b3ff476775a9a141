// The key tables of pelmar. They differ from quenby's: F5 wraps the field of view to
// 45 degrees, F3 does nothing and there is no quit key (closing the window ends the
// program).
#include "pelmar.h"

namespace {

// Character codes to commands; several commands have two keys each. Only lower-case letters are
// listed, and the digits give '+'/'4' for the hour up, '-'/'3' for the hour down, and '7'/'8' for
// the step scaled by ten, where the virtual keys F7/F8 scale it by four.
constexpr KeyBinding characters[] = {
    {' ', Command::cycleRenderMode},  {9, Command::cycleRenderMode},
    {8, Command::resetView},          {'e', Command::resetView},
    {'*', Command::cycleBackground},  {'y', Command::cycleBackground},
    {'+', Command::hourUp},           {'4', Command::hourUp},
    {'-', Command::hourDown},         {'3', Command::hourDown},
    {'0', Command::hourNoon},         {'9', Command::hourMorningEvening},
    {'1', Command::applySmoothQuality}, {'2', Command::applyFastQuality},
    {'5', Command::aspectDown},       {'6', Command::aspectUp},
    {'7', Command::stepTimesTen},     {'8', Command::stepDivideByTen},
    {'a', Command::turnLeft},         {'d', Command::turnRight},
    {'c', Command::lookUp},           {'v', Command::lookDown},
    {'f', Command::widenView},        {'g', Command::toggleSky},
    {'i', Command::showInfoPanel},    {'l', Command::cycleLightMode},
    {'m', Command::toggleTextureFilter}, {'n', Command::toggleShowAll},
    {'o', Command::moveUp},           {'p', Command::moveDown},
    {'w', Command::moveForward},      {'s', Command::moveBack},
    {'z', Command::strafeLeft},       {'x', Command::strafeRight},
    {'t', Command::writeLoadReport},
};

// PM virtual-key codes to commands: the arrows, Home/End and PageUp/PageDown repeat the letter
// movement keys. F10 resets the view, and F12 jumps to the model centre and then also steps
// forward once.
constexpr KeyBinding virtualKeys[] = {
    {VK_TAB, Command::cycleRenderMode},   {VK_UP, Command::moveForward},
    {VK_DOWN, Command::moveBack},         {VK_LEFT, Command::turnLeft},
    {VK_RIGHT, Command::turnRight},       {VK_HOME, Command::lookUp},
    {VK_END, Command::lookDown},          {VK_PAGEUP, Command::moveUp},
    {VK_PAGEDOWN, Command::moveDown},     {VK_F1, Command::applySmoothQuality},
    {VK_F2, Command::applyFastQuality},   {VK_F4, Command::cycleLightMode},
    {VK_F5, Command::widenViewWrapTo45},  {VK_F7, Command::stepTimesFour},
    {VK_F8, Command::stepTimesQuarter},   {VK_F9, Command::toggleTextureFilter},
    {VK_F10, Command::resetView},         {VK_F12, Command::goToCentre},
};

}  // namespace

// The two tables are reached from outside this file only through these maps.
const KeyMap pelmarCharacterKeys = characters;
const KeyMap pelmarVirtualKeys = virtualKeys;
