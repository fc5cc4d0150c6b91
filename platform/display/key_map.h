// The desktop keyboard as Macintosh keys: each SDL scancode (a key's place on the keyboard) gets the
// key code of the key in the same place on a Mac keyboard of the ANSI layout; keys that type no text
// carry the character code a Mac gives them.
//
// The PC keys stand in for the Mac modifiers as the menus show them: Ctrl is Command (the menus'
// "Ctrl+" shortcuts), Alt is Option, the Windows ("Super") key is Control, Shift and Caps Lock are
// themselves.
#pragma once
#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace display {

enum class KeyKind : uint8_t {
  None,      // no Mac key in that place
  Text,      // its character comes with the text the desktop types
  Fixed,     // a key with a character code of its own (return, arrows, function keys, ...)
  Modifier,  // command, shift, caps lock, option or control
};

struct MacKey {
  KeyKind kind;
  uint8_t keyCode;
  uint8_t charCode;  // Fixed keys only
};

MacKey MacKeyFor(SDL_Scancode scancode);

// The character a key types while Command or Control is held, when the desktop gives no text: the
// key's own character (`keySymbol`, the unshifted character of the desktop's layout), upper case with
// Shift, and a control character for a letter with Control, as a Mac makes them. 0 when it has none.
uint8_t CommandKeyChar(int32_t keySymbol, bool shift, bool control);

}  // namespace display
