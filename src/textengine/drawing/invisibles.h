// The invisibles proc (hook slot 14): while a document shows its invisible characters, the symbols of
// the special-character slots are drawn over each piece — the paragraph and line break marks, the tab
// and container break marks and the text end mark after the line, and a mark over every blank.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

struct DrawPosition;

// Special slots of the invisible-character symbols.
enum : int16_t {
  kParBreakSymbolSlot = 3,
  kLineBreakSymbolSlot = 4,
  kTabSymbolSlot = 5,
  kTextEndSymbolSlot = 6,
  kContainerBreakSymbolSlot = 8,
  kBlankSymbolSlot = 9,
};

void sxStandardInvisiblesProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                              DrawPosition* position, int32_t extra);
// The symbols' font in the current port: 12 points scaled by the document's scale, plain, in the
// globals' invisibles font family.
void sxSetInvisiblesFont(StylerDocument* doc);
// Draws special slot `slot` (from 1) with srcOr, its baseline starting at (v, h).
void sxDrawSpecialChar(StylerGlobals* globals, int32_t v, int32_t h, int16_t slot);

}  // namespace textengine
