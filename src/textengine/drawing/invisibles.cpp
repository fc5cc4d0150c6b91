/*
 * Draws visible symbols for breaks, tabs, the end of the text and blanks over a piece of text that
 * is already placed. The port is first switched to the symbol font, the marks are drawn from the
 * piece's start, its full width or the pen's stopping point, and the piece's own style is
 * installed again at the end so later text drawing is not affected.
 */
#include "textengine/drawing/invisibles.h"

#include "macshim/fonts/QuickDrawText.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/painting.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"

namespace textengine {

namespace {
constexpr int32_t kInvisiblesPoints = 12;
constexpr int32_t kBlankMask = 0x41;  // a blank is 1 under this mask: blank and not a control character
}  // namespace

void sxSetInvisiblesFont(StylerDocument* doc) {
  int32_t size = kInvisiblesPoints;
  // The symbols grow with the document: at double scale the 12 points become 24.
  sxScaleLong(doc->scale.scale, 0, &size);
  TextSize(sxClampToShort(size));
  TextFace(0);
  TextFont(doc->globals->invisibles_font);
}

void sxDrawSpecialChar(StylerGlobals* globals, int32_t v, int32_t h, int16_t slot) {
  // Slots run from 1 to 16 and index the table at slot - 1; other values draw nothing.
  if (slot < 1 || slot > 16) return;
  // srcOr adds the symbol's pixels without erasing the text beneath.
  TextMode(srcOr);
  MoveTo(sxClampToShort(h), sxClampToShort(v));
  DrawString(globals->special_chars[slot - 1]);
}

void sxStandardInvisiblesProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                              DrawPosition* position, int32_t extra) {
  StylerGlobals* g = doc->globals.get();
  LineStart* piece = position->piece;
  if (!piece) return;
  sxSetInvisiblesFont(doc);

  // A: after the piece's full width; B: where the text's pen stopped.
  int32_t width = piece->bounds.right - piece->bounds.left;
  // Piece bounds are unscaled while the draw position is in device units, so the width is scaled
  // before it is added.
  sxScaleLong(doc->scale.scale, 0, &width);
  const LongPoint after{position->from.v, WrapAdd(position->from.h, width)};
  const LongPoint pen = position->to;
  const uint16_t flags = piece->line_flags;
  if (flags & LINE_ENDS_PAR) sxDrawSpecialChar(g, after.v, after.h, kParBreakSymbolSlot);
  if (flags & LINE_ENDS_LINE_BREAK) sxDrawSpecialChar(g, after.v, after.h, kLineBreakSymbolSlot);
  if (flags & LINE_TAB) sxDrawSpecialChar(g, pen.v, pen.h, kTabSymbolSlot);
  if (flags & LINE_CONTAINER_BREAK) sxDrawSpecialChar(g, after.v, after.h, kContainerBreakSymbolSlot);
  // Marks the end of the text only where no break symbol already stands: offset 15 plus length 5
  // in a text of size 20 qualifies, unless the piece ends in a paragraph or line break.
  if (position->text_offset + length == doc->text_size && !(flags & (LINE_ENDS_PAR | LINE_ENDS_LINE_BREAK)))
    sxDrawSpecialChar(g, after.v, after.h, kTextEndSymbolSlot);

  // A mark over every blank.
  if (g->special_chars[kBlankSymbolSlot - 1][0] != 0 && length > 0 && position->block) {
    MemoryRef locs = sxBuildCharLocs(doc, position->block, piece, length, int16_t(extra), 1);
    const int32_t* positions = static_cast<const int32_t*>(UseMemory(locs));
    StyleCharTypeProc* char_type = StyleProc<kStyleCharTypeProc>(walk->cur_style.get());
    uint8_t* chars = text + offset;
    for (int32_t i = 0; i < length; i++) {
      // Testing for exactly 1 matters: a blank that is also a control character gives 0x41 and is
      // passed over.
      if (char_type(doc, walk, chars, position->text_offset + i, 0, length, i, kBlankMask) != 1) continue;
      // positions[i] is measured from the start of the piece, so from.h is added to reach the
      // device position.
      sxDrawSpecialChar(g, position->from.v, WrapAdd(position->from.h, positions[i]), kBlankSymbolSlot);
    }
    // The position array is released only after the loop, since positions points into it.
    UnuseMemory(locs);
    DisposeMemory(locs);
  }

  // The piece's own style again.
  StyleProc<kStyleInstallProc>(walk->cur_style.get())(doc, &walk->work_style, walk->cur_font.get(), nullptr,
                                                      g->default_device.machine_ref != 0);
}

}  // namespace textengine
