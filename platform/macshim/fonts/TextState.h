// What the text calls and the script utilities share: the current port's text fields and measuring.
#pragma once
#include <cstdint>

#include "macshim/fonts/Glyphs.h"
#include "macshim/quickdraw/Quickdraw.h"

namespace macshim::text {

struct TextState {
  SInt16 font = 0;
  SInt16 size = 0;
  UInt8 face = 0;
  SInt16 mode = srcOr;
  Fixed spaceExtra = 0;  // added to each space
  Fixed charExtra = 0;   // added to each character of a single-byte script
  bool doubleByte = false;  // the font's script has two-byte characters
};

// The current port's text fields (a new port's when there is no port).
TextState CurrentTextState();
Strike& StrikeOf(const TextState& state);
// The width of count characters, as the pen would move drawing them.
SInt32 MeasureText(const TextState& state, const uint8_t* text, SInt32 count);
// The bytes of the character at text (1, or 2 for a whole two-byte character of a double-byte font).
SInt32 CharacterLength(const TextState& state, const uint8_t* text, SInt32 remaining);
// The glyph of the character of length bytes at text.
const Glyph& CharacterGlyph(const TextState& state, Strike& strike, const uint8_t* text, SInt32 length);
// Its advance, 16.16, with the port's space and character extras.
Fixed AdvanceWithExtras(const TextState& state, const uint8_t* text, SInt32 length);
// The port's character extra, kept as 8.8 in a colour port's chExtra.
Fixed PortCharExtra(GrafPtr port);

}  // namespace macshim::text
