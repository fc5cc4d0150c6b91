// Painting: the laid-out text of a document, or a range of it, drawn into its device block by block,
// line by line and piece by piece through each style's draw proc, with the invisibles proc, tab
// leaders and the erasing of the gaps between lines; and the walk over the visible pages of a
// repeating page area that calls the page proc for each page or erases it.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// draw_mode values.
enum : int16_t {
  kDrawNone = 0,
  kDrawDefault = 1,      // as 2
  kDrawOpaque = 2,       // srcCopy, gaps erased, caret hidden during the paint
  kDrawTransparent = 3,  // srcOr, nothing erased
  kDrawXor = 4,          // srcXor, nothing erased
  kDrawBanded = 5,       // through the offscreen line buffer, gaps erased
  kDrawBandedOr = 6,
  kDrawBandedXor = 7,
  kDrawOffscreenOpaque = 8,  // offscreen proc around the paint, then as 2, 3, 4
  kDrawOffscreenOr = 9,
  kDrawOffscreenXor = 10,
  kDrawDimmed = 11,
  kDrawDimmed2 = 12,
};
constexpr int16_t kDrawErasePages = int16_t(0xFFE0);  // page walk only, erasing the pages

// Document attributes used by painting.
constexpr int32_t kAttrShowInvisibles = 0x00000080;
constexpr int32_t kAttrCaretShown = 0x00040000;
constexpr int32_t kAttrInactive = 0x00030000;

// Where and how one piece is drawn; zero-filled per line.
struct DrawPosition {
  LongPoint from;  // v = the piece's baseline, h = its left edge
  LongPoint to;    // v = baseline, h = its right edge; the draw proc leaves the pen's end here
  int32_t text_offset;
  int32_t ascent;
  int32_t descent;
  uint8_t reserved[8];
  LineStart* piece;
  RefField offscreen_shape;
  LongPoint offscreen_target;
  LongPoint draw_offset;
  Textblock* block;
};

// One per painted block, for the paragraph proc.
struct Glitter {
  StyleWalk walker;
  LineStart par_first_line;
  int32_t par_number;
  int32_t line_number;
  int32_t line_end;
};

// The area one drawn line covered, for erasing the gap to the next.
struct DrawnLine {
  Rectangle rect;
  int32_t container;
};

// Paints the lines from the one holding begin to the one holding end (-1: the text's end). Printing:
// the offset of the first line that was not drawn because it did not fit; otherwise the begin of the
// first block after which nothing of the page area could be seen, when something was drawn; else the
// text size.
int32_t sxPaintDocument(StylerDocument* doc, StylerDevice* target, int32_t begin, int32_t end, Shape vis,
                        LongPoint* offset_extra, int16_t draw_mode, int16_t show_hilite);
// True when nothing of the page area from block's last line on meets vis_rect (window coordinates):
// the rest of that line's container from the line down, and every container after it.
int16_t sxRestBeyondVisArea(StylerDocument* doc, const Textblock* block, const Rectangle* vis_rect,
                            const LongPoint* offset);
void sxDrawPages(StylerDocument* doc, StylerDevice* target, LongPoint* offset_extra, Shape vis, int16_t draw_mode);
void sxErasePage(StylerDocument* doc, int32_t first_container, int32_t num_containers, const LongPoint* offset);
StylerDevice* sxSetupDrawPort(StylerDocument* doc, StylerDevice* target, Shape clip, int16_t use_vis);
// How many of a piece's length characters are drawn: trailing blanks at a line end and a final control
// character are left out (all of them for multibyte styles).
int32_t sxDrawCharsCount(StylerDocument* doc, StyleWalk* walk, const uint8_t* text, int32_t length,
                         const LineStart* piece, const LineStart* next);
// With an insertion point only: the cursor proc with the first selection point and verb.
void sxCaretVerb(StylerDocument* doc, int16_t verb);
// Keeps the text's painted extent: at the start of a paint (at_end 0) the first line's container and
// top, at the end the last line's container and bottom; with erase, the page area the text left since
// the last paint is erased.
void sxUpdateTextExtent(StylerDocument* doc, int16_t at_end, int32_t container, int32_t v, LongPoint* offset,
                        int16_t erase);

}  // namespace textengine
