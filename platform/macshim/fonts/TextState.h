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
};

// The current port's text fields (a new port's when there is no port).
TextState CurrentTextState();
Strike& StrikeOf(const TextState& state);
// The width of count characters, as the pen would move drawing them.
SInt32 MeasureText(const TextState& state, const uint8_t* text, SInt32 count);

}  // namespace macshim::text
