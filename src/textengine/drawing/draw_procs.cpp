/*
 * Draws one piece of styled text, or the leader that fills a tab's space, into the current port.
 * The text proc settles transfer mode and background, draws the text and a closing hyphen, and
 * takes the width of the underlines and the strike-through from where the pen ends. Inversion
 * comes last so that it covers the finished piece. The walker is shared with the caller: small
 * capitals change its style and word underlining moves its offset, and both are put back before
 * the later steps read it.
 */
#include "textengine/drawing/draw_procs.h"

#include <algorithm>
#include <cstring>

#include "macshim/fonts/QuickDrawText.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/decorations.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/char_types.h"
#include "textengine/drawing/measuring.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_walk.h"

namespace textengine {

namespace {
constexpr int16_t kGrayishTextOr = 49;
constexpr Pattern kGray{{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}};

RGBColor BackColorOf(const StyleInfo& style) { return RGBColor{style.bg_color[0], style.bg_color[1], style.bg_color[2]}; }

// The first argument is the mode after the background has been weighed, the second is what the
// caller asked for.
int16_t TransferFor(int16_t mode, int16_t requested) {
  // Dimmed text stays dimmed whatever the background makes of the mode.
  if (requested == kDrawDimmed || requested == kDrawDimmed2) return kGrayishTextOr;
  if (mode == kDrawOpaque) return srcCopy;
  if (mode == kDrawXor) return srcXor;
  return srcOr;
}
}  // namespace

void sxStandardDrawTextProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                            DrawPosition* position, int32_t extra, int16_t draw_mode) {
  (void)extra;  // text is drawn as measured, not spread
  // Leaving here keeps position->to as the caller set it.
  if (walk->work_style.class_bits & kClassNotDrawn) return;
  StylerGlobals* g = doc->globals.get();

  // Transfer mode and background.
  int16_t mode = draw_mode;
  if (g->offscreen_state == 1) mode = kDrawTransparent;
  const RGBColor style_back = BackColorOf(walk->work_style);
  const bool own_background = !sxIsDefaultBackColor(g, &style_back);
  // With the default background, a port whose own back colour is not the default gets transparent
  // text, so that srcCopy does not fill the text's box with that colour.
  if (!own_background) {
    GuestPtr<GrafPort> port;
    GetPort(&port);
    RGBColor back{0, 0, 0};
    GetPortBackColor(reinterpret_cast<CGrafPtr>(port.get()), &back);
    if (!sxIsDefaultBackColor(g, &back)) mode = kDrawTransparent;
  } else {
    RGBBackColor(&style_back);
    // A style colour overrides the offscreen rule above as well: only an opaque transfer fills the
    // box behind the characters with it.
    mode = kDrawOpaque;
  }
  TextMode(TransferFor(mode, draw_mode));

  // The start moves left by half the italic extra: from 100 with an extra of 6, the text begins at
  // 97.
  const int16_t h = int16_t(sxClampToShort(position->from.h) - walk->work_style.italic_extra / 2);
  const int16_t v = sxClampToShort(position->from.v);
  int16_t kinds = sxEngineUnderlines(&walk->work_style);

  // The text, run by run for small capitals, in its case-transformed copy when it has one.
  StyleInfo* own = walk->cur_style.get();
  FontInfo* font = walk->cur_font.get();
  uint8_t* piece_text = text + offset;
  const int32_t doc_offset = position->text_offset;
  MemoryRef copy = own ? sxCaseTransformText(doc, own, piece_text, length) : nullptr;
  // The copy serves the drawing alone. Runs and word bounds are found in the original text, and
  // the same index is used in both, so the two must match byte for byte in position.
  uint8_t* drawn = copy ? static_cast<uint8_t*>(UseMemory(copy)) : piece_text;
  const bool small_caps = own && own->styles[kSmallCaps] && walk->style_base;
  const int32_t style_count = small_caps ? GetMemorySize(doc->styles.get()) : 0;
  Point pen{v, h};
  MoveTo(h, v);
  for (int32_t at = 0; at < length;) {
    int32_t run = length - at;
    if (small_caps) {
      int32_t case_class = 0;
      run = sxSmallCapsRun(doc, walk, piece_text + at, doc_offset + at, length - at, &case_class);
      StyleInfo* run_style = own;
      // Lower-case runs take the linked small-capitals style, if its index lies within the style
      // table; otherwise the run keeps the piece's own style.
      if (case_class == int32_t(kTypeLowerCase) && own->small_caps_index >= 0 && own->small_caps_index < style_count)
        run_style = walk->style_base.get() + own->small_caps_index;
      walk->cur_style = run_style;
      std::memcpy(&walk->work_style, run_style, sizeof(StyleInfo));
      StyleProc<kStyleInstallProc>(own)(doc, &walk->work_style, font, nullptr, 1);
    }
    MoveTo(pen.h, v);
    MacDrawText(drawn, int16_t(at), int16_t(run));
    GetPen(&pen);
    at += run;
  }
  // A line broken at a soft hyphen shows the hyphen after its last piece's text.
  if (position->piece && (position->piece->line_flags & LINE_HYPHENATED)) {
    DrawString(g->special_chars[kHyphenSlot - 1]);
    GetPen(&pen);
  }
  // The end includes the hyphen, so the width used for the underlines and the strike-through below
  // covers it too.
  position->to.v = pen.v;
  position->to.h = pen.h;
  if (copy) UnuseMemory(copy);
  if (small_caps) {
    walk->cur_style = own;
    std::memcpy(&walk->work_style, own, sizeof(StyleInfo));
    StyleProc<kStyleInstallProc>(own)(doc, &walk->work_style, font, nullptr, 0);
  }

  const StyleInfo& style = walk->work_style;
  if (style.styles[kBoxed]) sxDrawBoxFrame(doc, walk, position);
  if (kinds) {
    // The engine draws a style's plain underline itself whenever it draws other kinds.
    if (style.styles[kUnderline]) kinds |= kUnderlineSingle;
    const int16_t width = int16_t(pen.h - h);
    if (kinds & kUnderlineWord) {
      // The overline is split off because it runs over the gaps between words as well. Kinds 0x1C,
      // for example, become 0x0C under the words and 0x10 over the full width.
      sxDrawWordUnderlines(doc, walk, piece_text, length, position, Point{v, h}, int16_t(kinds & ~kUnderlineOver));
      sxDrawUnderlines(doc, Point{v, h}, width, &style, int16_t(kinds & kUnderlineOver));
    } else {
      sxDrawUnderlines(doc, Point{v, h}, width, &style, kinds);
    }
    // Finding words moves the walker, and style refers to its work_style, so it returns to the
    // piece's start before the tests below read that style.
    MoveStyleWalk(doc, walk, doc_offset);
  }
  if ((style.styles[kStrikeout] || style.styles[kHidden]) && pen.h - h > 0) {
    PenNormal();
    if (style.styles[kHidden]) PenPat(&kGray);  // hidden text that is shown
    // The line lies a third of the ascent above the baseline: 4 pixels for an ascent of 12. It
    // runs one less than the width because the pen itself covers a pixel, so a move of 39 marks
    // 40.
    MoveTo(h, int16_t(v - position->ascent / 3));
    Line(int16_t(pen.h - h - 1), 0);
  }
  if (own_background) RGBBackColor(&doc->page_color);
  if (style.styles[kInverted]) sxInvertPiece(doc, walk, position);
}

void sxStandardTabLeaderProc(StylerDocument* doc, StyleWalk* walk, TabStop* tab, Rectangle* tab_space) {
  const uint16_t leader = uint16_t(tab->leader);
  if (leader) {
    const uint8_t c = uint8_t(leader);
    const uint8_t four[4] = {c, c, c, c};
    // Measuring four characters together evens out rounding in a single width. Both minimums of 1
    // keep the division below valid for zero widths and empty spaces.
    const int32_t w = std::max<int32_t>(TextWidth(four, 0, 4) / 4, 1);
    const int32_t space = std::max<int32_t>(tab_space->right - tab_space->left, 1);
    // Counts stay within what a text call takes.
    int32_t n = std::min<int32_t>(space / w + 2, 0x7FFF);
    MemoryRef bytes = nullptr;
    UnderDocumentID(doc, [&] { bytes = sxAllocateNewRef(doc->globals->mem_globals.get(), 1, n, 0, 0); });
    uint8_t* p = static_cast<uint8_t*>(UseMemory(bytes));
    std::memset(p, c, size_t(n));
    // The count starts slightly too high and drops until the text fits. A space of 100 with
    // characters 6 wide starts at 100 / 6 + 2 = 18, which is 108 wide, and ends at 16, which is
    // 96.
    int32_t width = TextWidth(p, 0, int16_t(n));
    while (n > 0 && width > space) width = TextWidth(p, 0, int16_t(--n));
    if (n > 0) {
      MoveTo(sxClampToShort(tab_space->right - width), sxClampToShort(tab_space->bottom));
      MacDrawText(p, 0, int16_t(n));
    }
    UnuseMemory(bytes);
    DisposeMemory(bytes);
  }
  // The underlines do not depend on the leader, so a tab without one is still underlined across
  // its space.
  const StyleInfo* style = walk->cur_style.get();
  if (!style) return;
  int16_t kinds = sxEngineUnderlines(style);
  if (style->styles[kUnderline]) kinds |= kUnderlineSingle;
  if (kinds)
    sxDrawUnderlines(doc, Point{sxClampToShort(tab_space->top), sxClampToShort(tab_space->left)},
                     sxClampToShort(tab_space->right - tab_space->left), style, kinds);
}

}  // namespace textengine
