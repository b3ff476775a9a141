// The input values of the window core, free of any window system: keys, pointer
// buttons and the modifier and held-button mask. The X core translates into them;
// each toolkit layer translates from them into its own codes.
#pragma once

#include <cstdint>

// A key as pressed, shift applied. A key that types a printable Latin-1 character
// (0x20 to 0x7E, 0xA0 to 0xFF) is that character's code; the other keys the
// window core knows have the named values from 0x100 on; anything else is none.
enum class Key : std::uint16_t {
    none = 0,
    space = 0x20,
    backspace = 0x100,
    tab,
    enter,
    escape,
    insert,
    del,
    home,
    end,
    pageUp,
    pageDown,
    left,
    up,
    right,
    down,
    // The keypad's own keys, apart from the main ones: not every layer treats them alike.
    keypadEnter,
    keypadInsert,
    keypadDelete,
    keypadHome,
    keypadEnd,
    keypadPageUp,
    keypadPageDown,
    keypadLeft,
    keypadUp,
    keypadRight,
    keypadDown,
    shiftLeft,
    shiftRight,
    controlLeft,
    controlRight,
    altLeft,
    altRight,
    metaLeft,
    metaRight,
    f1 = 0x140,  // f1 + n - 1 is Fn, up to F12
    f12 = f1 + 11,
};

// The key of a printable Latin-1 character.
constexpr Key characterKey(unsigned char c) { return static_cast<Key>(c); }
// The Latin-1 character of a key, 0 for keys that are no character.
constexpr unsigned keyCharacter(Key key) {
    const auto c = static_cast<unsigned>(key);
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ? c : 0;
}

enum class PointerButton : std::uint8_t { none, left, middle, right, wheelUp, wheelDown, other };

// Bits of WindowEvent::modifiers: the modifier keys held, and the buttons held.
namespace modifier {
inline constexpr unsigned shift = 1u << 0;
inline constexpr unsigned control = 1u << 1;
inline constexpr unsigned alt = 1u << 2;
inline constexpr unsigned leftButton = 1u << 8;
inline constexpr unsigned middleButton = 1u << 9;
inline constexpr unsigned rightButton = 1u << 10;
}  // namespace modifier
