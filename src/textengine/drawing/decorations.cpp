#include "textengine/drawing/decorations.h"

#include <algorithm>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/blink.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

constexpr int16_t kPatOr = 9;
constexpr uint8_t kHiliteModeByte = 50;  // the hilite bit clear: the next inversion hilites
constexpr Pattern kDotted{{0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}};

// Word spans: where one starts, and what ends it.
constexpr uint32_t kSpanStartMask = 0x3020;
constexpr uint32_t kSpanEndMask = 0x3065;
constexpr uint32_t kNotFirstByte = kTypeLastByte | kTypeMiddleByte;

// A piece's length in the line, as the line record has it: the next record's offset.
int32_t PieceEnd(const DrawPosition* position, int32_t drawn_length) {
  if (!position->piece || !position->block) return position->text_offset + drawn_length;
  return position->block->begin + position->piece[1].offset;
}

int32_t Scaled(const StylerDocument* doc, int32_t value) {
  if (doc->scale.scale) sxScaleLong(doc->scale.scale, 0, &value);
  return value;
}

}  // namespace

void sxDrawUnderlines(StylerDocument* doc, Point start, int16_t width, const StyleInfo* style, int16_t kinds) {
  (void)doc;
  if (width < 1 || !kinds) return;
  PenNormal();
  PenMode(kPatOr);
  if (kinds & kUnderlineOver) {
    const int16_t v = int16_t(start.v - style->ascent);
    MoveTo(start.h, v);
    Line(int16_t(width - 1), 0);
  }
  // An overline does not take the place of the underlines the style has besides.
  if (!(kinds & ~kUnderlineOver)) return;
  MoveTo(start.h, int16_t(start.v + 1));
  if (kinds & kUnderlineDotted) PenPat(&kDotted);
  Line(int16_t(width - 1), 0);
  if (kinds & kUnderlineDouble) {
    MoveTo(start.h, int16_t(start.v + 3));
    Line(int16_t(width - 1), 0);
  }
}

int16_t sxWordSpan(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int32_t doc_offset,
                   int32_t* at, int32_t* begin, int32_t* end) {
  StyleCharTypeProc* type_of = StyleProc<kStyleCharTypeProc>(walk->cur_style.get());
  auto type_at = [&](int32_t i, uint32_t mask) {
    return uint32_t(type_of(doc, walk, text, doc_offset + i, 0, length, i, int32_t(mask)));
  };
  int32_t i = *at;
  for (; i < length; i++) {
    walk->offset = doc_offset + i;
    const uint32_t t = type_at(i, kSpanStartMask);
    if ((t & kTypeWordChar) && !(t & kNotFirstByte)) break;
  }
  if (i >= length) {
    *at = length;
    return 0;
  }
  *begin = i;
  // The span's first character is a word character: the end is looked for after it, so that a word
  // character that is also a word edge starts a span of its own and the scan always moves on.
  int32_t j = i + 1;
  *at = length;
  for (; j < length; j++) {
    const uint32_t t = type_at(j, kSpanEndMask);
    if (t & (kTypeBlank | kTypeControl)) {
      *at = j + 1;
      break;
    }
    if ((t & kTypeWordEdge) && !(t & kNotFirstByte)) {
      *at = j;
      break;
    }
  }
  *end = j;
  return 1;
}

void sxDrawWordUnderlines(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t length,
                          DrawPosition* position, Point start, int16_t kinds) {
  if (length <= 0) return;
  // The characters' positions from the piece's start, as measuring has them; the drawn range may
  // start inside the piece.
  const int32_t skip = position->piece && position->block
                           ? position->text_offset - (position->block->begin + position->piece->offset)
                           : -1;
  MemoryRef locs = nullptr;
  int32_t* positions = nullptr;
  if (skip >= 0 && skip + length <= 0x7FFF) {
    locs = sxBuildCharLocs(doc, position->block, position->piece, int16_t(skip + length), 0, 2);
    if (GetMemorySize(locs) < skip + length + 1) {
      DisposeMemory(locs);
      locs = nullptr;
    } else {
      positions = static_cast<int32_t*>(UseMemory(locs)) + skip;
    }
  }
  int32_t at = 0, begin = 0, end = 0;
  while (at < length && sxWordSpan(doc, walk, text, length, position->text_offset, &at, &begin, &end)) {
    const int32_t from = positions ? positions[begin] - positions[0] : TextWidth(text, 0, int16_t(begin));
    const int32_t to = positions ? positions[end] - positions[0] : TextWidth(text, 0, int16_t(end));
    if (to > from)
      sxDrawUnderlines(doc, Point{start.v, sxClampToShort(start.h + from)}, sxClampToShort(to - from),
                       walk->cur_style.get(), kinds);
  }
  if (locs) {
    UnuseMemory(locs);
    DisposeMemory(locs);
  }
}

Rect sxPieceFrameRect(StylerDocument* doc, StyleWalk* walk, const DrawPosition* position) {
  const int32_t left = sxClampToShort(position->from.h);
  const int32_t baseline = sxClampToShort(position->from.v);
  int32_t descent = position->descent, width = position->to.h - position->from.h;
  if (position->piece && position->block) {
    descent = Scaled(doc, sxLineMaxDescent(position->block, position->piece, walk));
    width = Scaled(doc, position->piece->bounds.right - position->piece->bounds.left);
  }
  Rect r;
  r.top = sxClampToShort(baseline - position->ascent);
  r.left = int16_t(left);
  r.bottom = sxClampToShort(baseline + descent);
  r.right = sxClampToShort(left + width);
  return r;
}

void sxDrawBoxFrame(StylerDocument* doc, StyleWalk* walk, DrawPosition* position) {
  const Rect r = sxPieceFrameRect(doc, walk, position);
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int32_t begin = position->text_offset;
  const int32_t end = PieceEnd(position, 0);
  const uint16_t flags = position->piece ? position->piece->line_flags : uint16_t(LINE_START | LINE_END);
  int32_t run_begin = 0, run_end = 0;
  WalkStyleAt(walk, begin, &run_begin, &run_end);
  // The side towards a boxed neighbour on the same line is the neighbour's as much as this piece's.
  bool left = true, right = true;
  if (begin == run_begin && begin > 0 && !(flags & LINE_START)) {
    int32_t b = 0, e = 0;
    left = !WalkStyleAt(walk, begin - 1, &b, &e)->styles[kBoxed];
  }
  if (end == run_end && end < doc->text_size && !(flags & LINE_END)) {
    int32_t b = 0, e = 0;
    right = !WalkStyleAt(walk, end, &b, &e)->styles[kBoxed];
  }
  const int16_t w = int16_t(r.right - r.left - 1), h = int16_t(r.bottom - r.top - 1);
  PenNormal();
  PenSize(1, 1);
  MoveTo(r.left, r.top);
  Line(w, 0);
  MoveTo(r.left, int16_t(r.bottom - 1));
  Line(w, 0);
  if (left) {
    MoveTo(r.left, r.top);
    Line(0, h);
  }
  if (right) {
    MoveTo(int16_t(r.right - 1), r.top);
    Line(0, h);
  }
}

void sxInvertPiece(StylerDocument* doc, StyleWalk* walk, DrawPosition* position) {
  if (sxBlinkPhase() != 1) return;
  const Rect r = sxPieceFrameRect(doc, walk, position);
  const UInt8 saved = LMGetHiliteMode();
  LMSetHiliteMode(kHiliteModeByte);
  MacInvertRect(&r);
  LMSetHiliteMode(saved);
}

}  // namespace textengine
