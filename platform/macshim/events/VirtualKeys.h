// Windows virtual keys as Macintosh keys: each virtual key gets the key code of the key in the same
// place on a Mac keyboard of the ANSI layout, as the desktop window's keyboard map gives them, and the
// character a key types by itself.
//
// The PC keys stand in for the Mac modifiers as the menus show them: Ctrl is Command, Alt is Option, the
// Windows key is Control, Shift and Caps Lock are themselves.
#pragma once
#include "macshim/MacTypes.h"

namespace macshim {

enum class VirtualKeyKind : UInt8 {
  None,      // no Mac key for it
  Text,      // types text: charCode is its own character, unshifted (a letter in lower case)
  Fixed,     // a key with a character code of its own (return, arrows, function keys, ...)
  Modifier,  // command, shift, caps lock, option or control
};

struct VirtualKeyMapping {
  VirtualKeyKind kind;
  UInt8 keyCode;
  UInt8 charCode;
};

VirtualKeyMapping MacKeyOfVirtualKey(UInt32 virtualKey);

}  // namespace macshim
