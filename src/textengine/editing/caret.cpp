/*
 * Draws the caret as two vertical strokes and keeps the document's record of whether it is on
 * screen. sxStandardCursorProc decides from kAttrCaretShown whether a verb has work to do, lets
 * sxDrawCaret put the strokes down, then updates the flag. Show, hide and flip share one
 * exclusive-or drawing, so flag and screen must change together: one draw too many would leave a
 * caret behind.
 */
#include "textengine/editing/caret.h"

#include <algorithm>

#include "macshim/osutils/OSUtils.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/containers.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/style_walk.h"

namespace textengine {

namespace {
constexpr int16_t kPatOr = 9;
constexpr int16_t kPatXor = 10;
}  // namespace

void sxDrawCaret(StylerDocument* doc, SelectPoint* point, int16_t verb) {
  if (verb == kCaretRestartBlink) return;
  if (verb == kCaretHideForEdit && !(doc->attributes & kAttrCaretShown)) return;
  sxLocateIfStale(doc, point);
  int16_t index = 0;
  Textblock* block = sxLocateTextblock(doc, point->offset, &index, 1, 1);
  MemoryRef lines_ref = block->lines.get();
  const int32_t count = GetMemorySize(lines_ref);
  LineStart line;
  GetMemoryRecord(lines_ref, std::clamp<int32_t>(point->line_index, 0, std::max(count - 1, 0)), &line);
  UnuseMemory(doc->textblocks.get());

  // The height of the style before the offset (the first style at offset 0).
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, std::max(point->offset - 1, 0));
  const StyleInfo* style = walk.cur_style.get();
  int32_t ascent = style ? style->ascent : 0, height = style ? style->ascent + style->descent : 0;
  sxEndStyleWalk(doc, &walk);

  // The line's container, moved to its repetition, bounds the caret horizontally.
  Rectangle container{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  Shape page = doc->page_area.get();
  LongPoint repeat{0, 0};
  const int16_t part = sxPageRepeatOffset(doc, line.container, &repeat);
  if (page && part >= 0 && part < sxNumRectsInShape(page)) {
    GetMemoryRecord(page, part + 1, &container);
    sxOffsetRect(&container, repeat.h, 0);
  }
  const LongPoint adjust{doc->device.origin.v - doc->logical_scroll.v, doc->device.origin.h - doc->logical_scroll.h};
  const int32_t top = line.bounds.bottom - line.baseline - ascent;
  // The right edge is exclusive. The inner max keeps the upper limit from falling below the left
  // one in an empty container, which std::clamp doesn't allow.
  auto within = [&](int32_t h) { return std::clamp(h, container.left, std::max(container.left, container.right - 1)); };
  // The caret stands one unit left of its position, except where the container's left edge holds
  // it: with both left edges at 72 and caret_h 0, 71 becomes 72. Clamping comes before adjust, as
  // the container is in document coordinates.
  LongPoint p1{top + adjust.v, within(line.bounds.left + point->caret_h - 1) + adjust.h};
  LongPoint p2{top + adjust.v, within(line.bounds.left + point->alt_caret_h - 1) + adjust.h};
  sxScalePt(&doc->scale, nullptr, &p1);
  sxScalePt(&doc->scale, nullptr, &p2);
  if (doc->scale.scale) {
    LongPoint size{height, 0};
    sxScalePt(&doc->scale, nullptr, &size);
    height = size.v;
  }
  // For a height of 12, half is 6 and rest 5: the upper stroke ends 6 below the top and the lower
  // runs from 7 to 12, so they share no row that exclusive or would cancel.
  const int32_t half = height / 2, rest = height - half - 1;
  if (verb == kCaretRecordPoint) {
    doc->caret_memory = LongPoint{p1.v + half, p1.h == 0 ? 1 : p1.h};
    return;
  }
  int32_t refcon = 0;
  sxSetupDrawPort(doc, nullptr, nullptr, 1);
  sxCallContainerProc(doc, int16_t(line.container), &adjust, kContainerBegin, &doc->scale, &refcon);
  PenNormal();
  // Exclusive or makes a second drawing erase the first; or leaves pixels already set as they are,
  // so redrawing over a visible caret doesn't wipe it.
  PenMode(verb == kCaretRedrawOr ? kPatOr : kPatXor);
  MoveTo(sxClampToShort(p1.h), sxClampToShort(p1.v));
  Line(0, sxClampToShort(half));
  MoveTo(sxClampToShort(p2.h), sxClampToShort(p2.v + half + 1));
  Line(0, sxClampToShort(rest));
  sxCallContainerProc(doc, int16_t(line.container), &adjust, kContainerEnd, &doc->scale, &refcon);
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
}

void sxStandardCursorProc(StylerDocument* doc, SelectPoint* point, int16_t verb) {
  if (doc->attributes & kAttrReadOnly) return;
  const bool shown = doc->attributes & kAttrCaretShown;
  switch (verb) {
    case kCaretFlip:
      sxDrawCaret(doc, point, verb);
      doc->attributes ^= kAttrCaretShown;
      break;
    case kCaretShow:
      if (shown) break;
      sxDrawCaret(doc, point, verb);
      doc->attributes |= kAttrCaretShown;
      doc->caret_tick = int32_t(TickCount());
      break;
    case kCaretHide:
    case kCaretHideForEdit:
      if (!shown) break;
      sxDrawCaret(doc, point, verb);
      // sxDrawCaret refuses kCaretHideForEdit once the flag is clear, so the flag goes after the
      // drawing.
      doc->attributes &= ~kAttrCaretShown;
      break;
    case kCaretRestartBlink:
      if (!shown) doc->caret_tick = int32_t(TickCount());
      break;
    case kCaretRedrawOr:
      if (shown) sxDrawCaret(doc, point, verb);
      break;
    case kCaretRecordPoint:
      sxDrawCaret(doc, point, verb);
      break;
    default:
      break;
  }
}

}  // namespace textengine
