// Key maps: each front-end lists its keys as a table of (key code, command) in its
// toolkit's codes, and looks keys up with the one routine here.
#pragma once

#include <span>

#include "commands.h"

struct KeyBinding {
    int key;
    Command command;
};
using KeyMap = std::span<const KeyBinding>;

// The command bound to `key`; Command::none for a key the map does not list.
Command lookUpKey(KeyMap map, int key);
