/*
 * Scans the bindings in order, so the first binding listed for a key wins.
 */
#include "key_map.h"

#include <algorithm>

Command lookUpKey(KeyMap map, int key) {
    const auto found = std::find_if(map.begin(), map.end(), [key](const KeyBinding& b) { return b.key == key; });
    return found == map.end() ? Command::none : found->command;
}
