/*
 * Moves a document's scroll position and brings the screen into line with it. A request by verb,
 * pixels, scroll-bar value or text offset becomes a pair of moves, positive towards the start,
 * which sxScrollToPosition aligns, clamps and subtracts from scroll_pos. sxScrollDisplay then
 * shifts the visible bits by previous_scroll minus scroll_pos and paints what was uncovered. The
 * mover does not set previous_scroll, so a caller must store the old position there first. The
 * insertion point is hidden before the position changes and drawn again after the shift.
 */
#include "textengine/editing/scrolling.h"

#include <algorithm>
#include <cstdlib>

#include "macshim/fixedmath/FixMath.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/view_call.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

// A block with either flag has bounds that cannot be relied on yet, so sxSetScrollValues lays it
// out before comparing it with the visible area.
constexpr uint16_t kBlockNeedsLayout = TB_REBUILD | TB_REMIRROR;

Rectangle VisBounds(StylerDocument* doc) {
  Rectangle vis;
  sxShapeBounds(doc->vis_area.get(), &vis);
  return vis;
}

// The vis bounds with bottom and right unscaled by the view scale.
Rectangle UnscaledVis(StylerDocument* doc) {
  Rectangle vis = VisBounds(doc);
  // A scale of 0 means unscaled; otherwise the negated scale undoes the view scale.
  if (doc->view_scale.scale) {
    sxScaleLong(WrapNeg(doc->view_scale.scale), 0, &vis.bottom);
    sxScaleLong(WrapNeg(doc->view_scale.scale), 0, &vis.right);
  }
  return vis;
}

// The area that can be scrolled over.
Rectangle ScrollExtent(StylerDocument* doc) {
  // Without kInfoScrollOverPages the document bounds are the extent. With pages repeating
  // downwards the extent ends at the bottom of the page that holds the text's end. Example: a page
  // from 0 to 700 with gap 20 gives step 720; text ending at 1500 gives n = 2 and a bottom of 3 *
  // 720 - 20 = 2140.
  Rectangle extent = doc->doc_bounds;
  if (!(doc->doc_info.info_flags & kInfoScrollOverPages)) return extent;
  sxShapeBounds(doc->page_area.get(), &extent);
  if (doc->doc_info.info_flags & kInfoRepeatDown) {
    const int64_t gap = doc->doc_info.repeat_gap.v;
    const int64_t step = int64_t(extent.bottom) - extent.top + gap;
    const int64_t text_bottom = int64_t(doc->doc_bounds.bottom) + doc->scroll_append_v;
    // A step of 0 or less gives n = 0, which leaves the bottom of the first page unchanged and
    // avoids a division by zero.
    const int64_t n = step > 0 ? std::max<int64_t>(0, (text_bottom - extent.top) / step) : 0;
    extent.bottom = int32_t(std::clamp<int64_t>(extent.top + (n + 1) * step - gap, INT32_MIN, INT32_MAX));
  }
  return extent;
}

// Finds the smallest power of two that brings the extent down to kMaxScrollValue, so positions fit
// 16-bit values. Example: 40000 is halved to 20000, then to 10000, so the factor is 4. A negative
// extent counts as 0 and gives 1.
int32_t Factor(int32_t extent) {
  int32_t k = 0;
  while (k < 30 && (int64_t(std::max(extent, 0)) >> k) > kMaxScrollValue) k++;
  return 1 << k;
}

// The pixel maxima and factors, with the 16-bit values derived from them. They hold only for the
// layout they were computed from, so sxSetScrollValues computes them again after laying out a
// block.
struct ScrollValues {
  int32_t max_h, max_v, factor_h, factor_v;
  int16_t max_value_h, max_value_v, value_h, value_v;
};

// Divides maxima and positions by the factor of their direction. The factor comes from the extent
// and not from the maximum, so a maximum may be well below kMaxScrollValue.
ScrollValues ValuesOf(StylerDocument* doc) {
  ScrollValues s{};
  sxMaxScroll(doc, &s.max_h, &s.max_v);
  const Rectangle extent = ScrollExtent(doc);
  s.factor_v = Factor(extent.bottom);
  s.factor_h = Factor(extent.right);
  s.max_value_v = int16_t(s.max_v / s.factor_v);
  s.max_value_h = int16_t(s.max_h / s.factor_h);
  // The exact end reports the maximum value, matching ValueToPixels, which turns that value back
  // into the exact end. With factor 4 and a maximum of 39001, position 39001 gives 9750, and 9750
  // gives 39001 again instead of 39000.
  s.value_v = doc->scroll_pos.v == s.max_v ? s.max_value_v : int16_t(doc->scroll_pos.v / s.factor_v);
  s.value_h = doc->scroll_pos.h == s.max_h ? s.max_value_h : int16_t(doc->scroll_pos.h / s.factor_h);
  return s;
}

// The inverse of the division in ValuesOf. A value at or past the maximum gives the exact last
// position, which a plain multiplication could miss by up to factor - 1 pixels; a negative value
// counts as 0.
int32_t ValueToPixels(int16_t value, int16_t max_value, int32_t max_pos, int32_t factor) {
  if (value >= max_value) return max_pos;
  return std::max<int32_t>(value, 0) * factor;
}

// A move rounded up to the alignment of mask, its sign kept.
int32_t Aligned(int32_t move, int32_t mask) {
  if (mask == -1 || move == 0) return move;
  int64_t magnitude = std::llabs(int64_t(move));
  // The bits cleared in mask are the remainder. With a mask for multiples of 8, a move of -13 has
  // magnitude 13 and remainder 5, so it becomes (13 + 7) with the low three bits cleared, 16, and
  // is returned as -16. The 64-bit magnitude keeps the addition from overflowing.
  if (magnitude & ~int64_t(uint32_t(mask)) & 0xFFFFFFFF) magnitude = (magnitude + uint32_t(~mask)) & uint32_t(mask);
  magnitude = std::min<int64_t>(magnitude, INT32_MAX);
  return move < 0 ? int32_t(-magnitude) : int32_t(magnitude);
}

// Shows where a position lands after scaling and unscaling, with the rounding that this brings.
int32_t RoundTrip(const StylerDocument* doc, int32_t position) {
  sxScaleLong(doc->scale.scale, 0, &position);
  sxScaleLong(WrapNeg(doc->scale.scale), 0, &position);
  return position;
}

// One direction of the mover: clamps new := position - move to 0..max, then makes it survive the scale.
void ClampMove(const StylerDocument* doc, int32_t position, int32_t max, int32_t* move) {
  // Clamps a wanted position and rewrites *move to match it, so the move and the returned target
  // agree after each call.
  auto clamp = [&](int64_t target) {
    target = std::clamp<int64_t>(target, 0, std::max(max, 0));
    *move = int32_t(int64_t(position) - target);
    return int32_t(target);
  };
  int32_t target = clamp(int64_t(position) - *move);
  if (!doc->scale.scale || *move == 0) return;
  // Looks for a target whose round trip differs from the current position; otherwise a small
  // scroll would be rounded away. Example: from 100 with move 3 the target is 97; if that comes
  // back as 100, the move grows to 4 and 96 is tried. After 64 tries the move is given up as 0.
  for (int tries = 0; tries < 64; tries++) {
    const int32_t trip = RoundTrip(doc, target);
    if (trip < 0 || trip > std::max(max, 0)) return;  // the unrounded position stands
    const int32_t moved = WrapSub(position, trip);
    if (moved != 0) {
      *move = moved;
      return;
    }
    // The round trip undoes the move: one pixel more in its direction, clamped again; at a limit whose
    // round trip is the current position the move is 0.
    const int32_t bigger = *move > 0 ? *move + 1 : *move - 1;
    const int64_t wanted = int64_t(position) - bigger;
    target = clamp(wanted);
    if (target != wanted && RoundTrip(doc, target) == position) {
      *move = 0;
      return;
    }
  }
  *move = 0;
}

// The caret work applies only with no selected range and an active document.
bool InsertionPointActive(const StylerDocument* doc) {
  return doc->num_selections == 0 && !(doc->attributes & kAttrInactive);
}

// Brings the selection list into use; the caller must balance it with UnuseMemory once it is done
// with the pointer.
SelectPoint* FirstPoint(StylerDocument* doc) {
  return static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
}

// Must run while scroll_pos still holds the old position, so that the caret is erased where it was
// drawn and is not shifted along with the bits. It opens and closes its own port bracket.
void CaretBeforeScroll(StylerDocument* doc) {
  if (!InsertionPointActive(doc)) return;
  sxSetupDrawPort(doc, nullptr, nullptr, 1);
  SelectPoint* p = FirstPoint(doc);
  if (doc->doc_info.info_flags & kInfoCaretRelative) {
    // A remembered h of 0 counts as no remembered point, so the cursor hook records one first.
    if (doc->caret_memory.h == 0) Hook<kCursorProc>(doc)(doc, p, kCaretRecordPoint);
    const Rectangle vis = VisBounds(doc);
    doc->caret_rel = LongPoint{doc->caret_memory.v - vis.top, doc->caret_memory.h - vis.left};
  }
  if (doc->attributes & kAttrCaretShown) Hook<kCursorProc>(doc)(doc, p, kCaretHide);
  UnuseMemory(doc->select_list.get());
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
}

// Draws the caret again after the shift, inside the port bracket of sxScrollDisplay. With
// kInfoCaretRelative the insertion point moves to whatever text now lies at its old place in the
// window.
void CaretAfterScroll(StylerDocument* doc) {
  if (!InsertionPointActive(doc)) return;
  SelectPoint* p = FirstPoint(doc);
  if (doc->doc_info.info_flags & kInfoCaretRelative) {
    const Rectangle vis = VisBounds(doc);
    // The logical scroll turns a window place into a text point. Example: with vis.top 20 and a
    // remembered v of 120, caret_rel.v is 100; at a logical scroll of 300 the point is 420, while
    // caret_memory.v goes back to 120.
    LongPoint point{vis.top + doc->caret_rel.v + doc->logical_scroll.v,
                    vis.left + doc->caret_rel.h + doc->logical_scroll.h};
    SelectPoint hit{};
    Hook<kPointProc>(doc)(doc, &point, 0, &hit);
    const int32_t count = GetMemorySize(doc->select_list.get());
    // Both ends take the same hit, so the selection stays an insertion point.
    p[0] = hit;
    if (count > 1) p[1] = hit;
    doc->caret_memory = LongPoint{vis.top + doc->caret_rel.v, vis.left + doc->caret_rel.h};
  }
  Hook<kCursorProc>(doc)(doc, p, kCaretDrawIfShown);
  UnuseMemory(doc->select_list.get());
}

// The line-snap distance at the top or bottom edge of the visible text (half: page scrolling).
int32_t SnapDistance(StylerDocument* doc, bool top_edge, bool half) {
  const Rectangle vis = VisBounds(doc);
  const int32_t edge = (top_edge ? vis.top : vis.bottom) + doc->logical_scroll.v;
  const int32_t band = (vis.bottom - vis.top) / 8;
  // The three-pixel strip reaches past the edge on both sides, so a block that ends or starts
  // exactly there is still examined and a whole neighbouring line can be found.
  const int32_t strip_top = top_edge ? edge - 1 : edge - 2, strip_bottom = top_edge ? edge + 2 : edge + 1;
  MemoryRef blocks = doc->textblocks.get();
  const int32_t n = GetMemorySize(blocks);
  int32_t best = 0;
  int32_t first_top = INT32_MIN;
  for (int32_t i = 0; i < n; i++) {
    Textblock record;
    GetMemoryRecord(blocks, i, &record);
    // Ends the search at the first block below the strip, which relies on blocks being stored from
    // top to bottom.
    if (record.bounds.top >= strip_bottom) break;
    if (record.bounds.bottom <= strip_top) continue;
    Textblock* block = static_cast<Textblock*>(UseMemoryRecordAt(blocks, i, 0, 1));
    // The lines are read only after layout, since the stored ones may be out of date.
    sxLayOutTextblock(doc, block, nullptr, 0);
    if (first_top == INT32_MIN) first_top = block->bounds.top;
    MemoryRef lines = block->lines.get();
    const LineStart* r = static_cast<const LineStart*>(UseMemory(lines));
    for (int32_t k = 0, count = GetMemorySize(lines); k < count && r[k].line_flags != kLineTerminator; k++) {
      const int32_t top = r[k].bounds.top, bottom = r[k].bounds.bottom, height = bottom - top;
      int32_t d = 0;
      if (top_edge) {
        if (top < first_top - 2 || bottom > edge + band) continue;
        // With the edge at 100 and a line from 95 to 107, the plain distance is 5, which brings
        // the line's top to the edge. The half form gives 7, because more than half of the 12
        // pixels lie below the edge; a line with half or less there gives 0.
        d = half ? (bottom - edge > height / 2 ? bottom - edge : 0) : edge - top;
      } else {
        if (top < edge - band) continue;
        d = half ? (edge - top > height / 2 ? edge - top : 0) : bottom - edge;
      }
      // The smallest positive distance wins, and 0 stays reserved for no line found.
      if (d > 0 && (best == 0 || d < best)) best = d;
    }
    UnuseMemory(lines);
    UnuseMemory(blocks);
  }
  return best;
}

// Turns a verb into a move. Magnitude 1 is a step, 2 a page, 3 the distance to the start and 4 the
// whole range; other magnitudes give 0. A positive verb moves towards the start, so -4 goes to the
// end and 3 to the beginning, with the mover clamping any excess.
int32_t VerbAmount(StylerDocument* doc, int16_t verb, bool vertical) {
  const int32_t magnitude = std::abs(int32_t(verb));
  const bool negative = verb < 0;
  const Rectangle vis = UnscaledVis(doc);
  int32_t max_h = 0, max_v = 0;
  int32_t amount = 0;
  switch (magnitude) {
    case 1:
      if (vertical) {
        amount = doc->scroll_unit_v;
        if (amount == 0) {
          // A move towards the start looks for a line at the top edge, a move towards the end at
          // the bottom edge. Without a usable line the step is 16 pixels.
          amount = SnapDistance(doc, !negative, false);
          if (amount == 0) amount = 16;
        }
      } else {
        amount = doc->scroll_unit_h ? doc->scroll_unit_h : std::max((vis.right - vis.left) / 8, 1);
      }
      break;
    case 2:
      // The page is shortened by the part of the cut line that shows, so that line appears again
      // in full at the opposite edge. With a 300-pixel view and 7 visible pixels of the line, the
      // move is 293.
      amount = vertical ? (vis.bottom - vis.top) - SnapDistance(doc, !negative, true) : vis.right - vis.left;
      break;
    case 3:
      amount = vertical ? doc->scroll_pos.v : doc->scroll_pos.h;
      break;
    case 4:
      sxMaxScroll(doc, &max_h, &max_v);
      amount = vertical ? max_v : max_h;
      break;
    default:
      break;
  }
  return negative ? WrapNeg(amount) : amount;
}

// The extra move that puts a line edge at the visible area's edge after a vertical move.
void SnapAfterMove(StylerDocument* doc, int32_t vertical_move) {
  // Snaps in the direction already travelled: the bottom edge after a move towards the end, the
  // top edge after one towards the start. It measures from logical_scroll, so it must follow the
  // first move.
  const int32_t distance = vertical_move < 0 ? SnapDistance(doc, false, false) : SnapDistance(doc, true, false);
  int32_t move_v = vertical_move < 0 ? -distance : distance;
  if (vertical_move > 0 && distance == 0) move_v = 0;
  if (move_v == 0) return;
  int32_t max_h = 0, max_v = 0;
  sxMaxScroll(doc, &max_h, &max_v);
  int32_t move_h = 0;
  sxScrollToPosition(doc, &move_h, &move_v, 0, int16_t(doc->scroll_pos.v - move_v >= max_v), 0, 0);
}

// Replaces the default mode by the transparent one, so that later comparisons and hooks see a
// concrete mode.
int16_t DrawModeOf(int16_t draw_mode) { return draw_mode == kDrawDefault ? kDrawTransparent : draw_mode; }

}  // namespace

// Computes the limits in 64 bits, so that large bounds plus the append distance cannot overflow,
// and never returns less than 0. Either pointer may be null. The mask rounds down: an extent
// bottom of 1000 and a visible bottom of 300 leave 700, which becomes 696 when aligned to 8.
void sxMaxScroll(StylerDocument* doc, int32_t* max_h, int32_t* max_v) {
  const Rectangle vis = UnscaledVis(doc);
  const Rectangle extent = ScrollExtent(doc);
  const int64_t v = std::max<int64_t>(0, int64_t(extent.bottom) + doc->scroll_append_v - vis.bottom);
  const int64_t h = std::max<int64_t>(0, int64_t(extent.right) + doc->scroll_append_h - vis.right);
  if (max_v) *max_v = int32_t(std::min<int64_t>(v, INT32_MAX)) & doc->align_mask_v;
  if (max_h) *max_h = int32_t(std::min<int64_t>(h, INT32_MAX)) & doc->align_mask_h;
}

// Null move pointers count as 0. The moves made are written back before the early return, so a
// caller can test them for 0 to learn that nothing happened.
void sxScrollToPosition(StylerDocument* doc, int32_t* move_h, int32_t* move_v, int16_t at_end_h, int16_t at_end_v,
                        int16_t notify, int16_t draw_mode) {
  int32_t max_h = 0, max_v = 0;
  sxMaxScroll(doc, &max_h, &max_v);
  int32_t mh = move_h ? *move_h : 0, mv = move_v ? *move_v : 0;
  // A move that reaches the end skips the alignment and is left to the clamp alone.
  if (!at_end_h) mh = Aligned(mh, doc->align_mask_h);
  if (!at_end_v) mv = Aligned(mv, doc->align_mask_v);
  ClampMove(doc, doc->scroll_pos.h, max_h, &mh);
  ClampMove(doc, doc->scroll_pos.v, max_v, &mv);
  if (move_h) *move_h = mh;
  if (move_v) *move_v = mv;
  if (mh == 0 && mv == 0) return;
  // Comes before the change of scroll_pos because the caret has to be hidden at its old place.
  CaretBeforeScroll(doc);
  doc->attributes |= kAttrChanged;
  doc->scroll_pos = LongPoint{doc->scroll_pos.v - mv, doc->scroll_pos.h - mh};
  // Under kAttrNoScrollOffset the logical scroll keeps its value while scroll_pos moves.
  if (!(doc->attributes & kAttrNoScrollOffset)) doc->logical_scroll = doc->scroll_pos;
  sxScrollDisplay(doc, notify, draw_mode);
}

// Does not update previous_scroll, so a second call without a new starting position would shift by
// the same distance again. The port set up here is closed at the end even when the distance is 0.
void sxScrollDisplay(StylerDocument* doc, int16_t notify, int16_t draw_mode) {
  draw_mode = DrawModeOf(draw_mode);
  sxUpdateVisRegion(doc, 0, 0, 0, 1);
  sxSetupDrawPort(doc, nullptr, nullptr, 1);
  LongPoint previous = doc->previous_scroll, current = doc->scroll_pos;
  // Each position is scaled before the subtraction, so the rounded shifts of successive scrolls
  // add up to the scaled total instead of drifting.
  sxScalePt(&doc->view_scale, nullptr, &previous);
  sxScalePt(&doc->view_scale, nullptr, &current);
  const int32_t dh = WrapSub(previous.h, current.h), dv = WrapSub(previous.v, current.v);
  if (dh != 0 || dv != 0) {
    Rectangle scroll_rect = VisBounds(doc);
    // sxScrollBits works in device coordinates. The uncovered rectangle is moved back by the same
    // origin before it joins the exposed shape.
    sxOffsetRect(&scroll_rect, doc->device.origin.h, doc->device.origin.v);
    sxInsetRect(&scroll_rect, doc->doc_info.scroll_inset, doc->doc_info.scroll_inset);
    Shape exposed = sxRectToShape(doc->globals->mem_globals.get(), nullptr);
    // The vertical shift is done first, then the horizontal one, so each call moves the bits along
    // one axis. The notify hook gets the distance before a shift and zeros after it.
    for (int pass = 0; pass < 2; pass++) {
      const int32_t h = pass == 0 ? 0 : dh, v = pass == 0 ? dv : 0;
      if (h == 0 && v == 0) continue;
      if (notify) Hook<kScrollNotifyProc>(doc)(doc, h, v, draw_mode);
      if (draw_mode != kDrawNone) {
        Rectangle uncovered{0, 0, 0, 0};
        sxScrollBits(doc, &scroll_rect, h, v, &uncovered, 1);
        sxOffsetRect(&uncovered, WrapNeg(doc->device.origin.h), WrapNeg(doc->device.origin.v));
        sxAddRectToShape(exposed, &uncovered);
      }
      if (notify) Hook<kScrollNotifyProc>(doc)(doc, 0, 0, draw_mode);
    }
    if (draw_mode != kDrawNone && !sxEmptyShape(exposed)) {
      // A page colour other than the default has to be laid down in the exposed area before the
      // text is painted over it.
      if (!sxIsDefaultBackColor(doc->globals.get(), &doc->page_color))
        sxErasePageArea(doc->own_ref.get(), exposed);
      sxClipToVisArea(doc, nullptr, 1, 1);
      Hook<kScrollDrawNotifyProc>(doc)(doc, exposed, &doc->scroll_pos, 0);
      sxPaintDocument(doc, nullptr, 0, -1, exposed, nullptr, draw_mode, 1);
      sxDrawPages(doc, nullptr, nullptr, exposed, draw_mode);
    }
    sxClipToVisArea(doc, nullptr, 1, 1);
    // The last argument tells the hook the stage: 0 before painting, 1 afterwards. The stage 1
    // call is made even with kDrawNone, and the shape must live until it returns.
    Hook<kScrollDrawNotifyProc>(doc)(doc, exposed, &doc->scroll_pos, 1);
    sxDisposeShape(exposed);
  }
  if (draw_mode != kDrawNone) CaretAfterScroll(doc);
  sxUpdateVisRegion(doc, 0, 0, 0, 1);
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
}

// Stores the starting position, then turns both verbs into moves.
void sxScrollOf(StylerDocument* doc, int16_t h_verb, int16_t v_verb, int16_t draw_mode) {
  doc->previous_scroll = doc->scroll_pos;
  // Pending region changes are settled first, because the verb amounts and the maxima are measured
  // from the visible area.
  if (doc->attributes & kAttrRebuildRegions) {
    sxUpdateVisRegion(doc, 1, 1, 1, 0);
    doc->attributes &= ~kAttrRebuildRegions;
  }
  int32_t mh = VerbAmount(doc, h_verb, false), mv = VerbAmount(doc, v_verb, true);
  int32_t max_h = 0, max_v = 0;
  sxMaxScroll(doc, &max_h, &max_v);
  // The wanted position is the current one minus the move; it is compared in 64 bits because a
  // large move could overflow.
  sxScrollToPosition(doc, &mh, &mv, int16_t(int64_t(doc->scroll_pos.h) - mh >= max_h),
                     int16_t(int64_t(doc->scroll_pos.v) - mv >= max_v), 1, draw_mode);
}

void sxStandardScrollProc(StylerDocument* doc, int16_t h_verb, int16_t v_verb, LongPoint* point, int16_t draw_mode) {
  sxScrollOf(doc, h_verb, v_verb, draw_mode);
  // logical_scroll does not follow the position under this attribute, so the point carries the
  // change itself. Scrolling from 100 to 116 adds 16 to point->v.
  if (point && (doc->attributes & kAttrNoScrollOffset)) {
    point->v = WrapAdd(point->v, WrapSub(doc->scroll_pos.v, doc->previous_scroll.v));
    point->h = WrapAdd(point->h, WrapSub(doc->scroll_pos.h, doc->previous_scroll.h));
  }
}

int16_t sxScrollToViewOf(StylerDocument* doc, int32_t offset, int16_t extra_h, int16_t extra_v, int16_t snap_to_line,
                         int16_t draw_mode) {
  const int32_t saved_flag = doc->doc_info.info_flags & kInfoCaretRelative;
  // Switched off during the call so that the mover does not shift the insertion point to other
  // text; the saved bit is put back at the end, so no path may return before that.
  doc->doc_info.info_flags &= ~kInfoCaretRelative;
  // An offset of -1 is passed through as it is; others are limited to the text.
  offset = offset == -1 ? -1 : std::clamp(offset, 0, doc->text_size);
  doc->previous_scroll = doc->scroll_pos;
  Rectangle caret;
  sxCaretPositionOf(doc, offset, &caret);
  sxInsetRect(&caret, -1, 0);
  const Rectangle vis = UnscaledVis(doc);
  int32_t mh = 0, mv = 0;
  // A caret as tall as the view or taller could not be shown whole, so neither direction is
  // scrolled for it.
  if (caret.bottom - caret.top < vis.bottom - vis.top) {
    if (!(doc->attributes2 & kAttr2NoAutoScrollV)) {
      // With a visible bottom of 300, a caret bottom of 320 and extra_v 10, the move is -30,
      // towards the end. With a visible top of 20 and a caret top of 5, the move is 25, towards
      // the start.
      if (caret.bottom > vis.bottom)
        mv = vis.bottom - caret.bottom - extra_v;
      else if (caret.top < vis.top)
        mv = vis.top + extra_v - caret.top;
    }
    if (!(doc->attributes2 & kAttr2NoAutoScrollH)) {
      if (caret.right > vis.right)
        mh = vis.right - caret.right - extra_h;
      else if (caret.left < vis.left)
        mh = vis.left + extra_h - caret.left;
    }
  }
  int16_t result = 0;
  if (mh != 0 || mv != 0) {
    int32_t max_h = 0, max_v = 0;
    sxMaxScroll(doc, &max_h, &max_v);
    sxScrollToPosition(doc, &mh, &mv, int16_t(int64_t(doc->scroll_pos.h) - mh >= max_h),
                       int16_t(int64_t(doc->scroll_pos.v) - mv >= max_v), 1, draw_mode);
    // Forgets the remembered caret point, which belongs to the old position; h = 0 makes
    // CaretBeforeScroll record a new one when it needs it.
    doc->caret_memory = LongPoint{0, 0};
    result = (mh != 0 || mv != 0) ? 1 : 0;
    if (snap_to_line && mv != 0) {
      // The first move has already been displayed, so the snap needs a starting position of its
      // own or the first distance would be shifted twice.
      doc->previous_scroll = doc->scroll_pos;
      SnapAfterMove(doc, mv);
      if (draw_mode != kDrawNone) sxScrollDisplay(doc, 1, draw_mode);
    }
  }
  doc->doc_info.info_flags |= saved_flag;
  return result;
}

// ---- the object code's calls ----

void sxSetScrollAlign(StylerRef ref, int16_t align_h, int16_t align_v) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    auto set = [](int16_t n, int32_t* mask) {
      // The alignment is 2 to the power n - 1: n = 4 gives k = 3 and a mask that clears the low
      // three bits, for multiples of 8. An n of 1 or less leaves the old mask, so it does not
      // switch an alignment off.
      const int16_t k = int16_t(n - 1);
      if (k > 0) *mask = int32_t(uint32_t(-1) << (k % 32));
    };
    // The masks sit unaligned in the packed document record: set through copies.
    int32_t mask_h = doc->align_mask_h, mask_v = doc->align_mask_v;
    set(align_h, &mask_h);
    set(align_v, &mask_v);
    doc->align_mask_h = mask_h;
    doc->align_mask_v = mask_v;
    return 0;
  });
}

void sxGetScrollAlign(StylerRef ref, int16_t* align_h, int16_t* align_v) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    auto get = [](int32_t mask) {
      // Counts the low zero bits to undo sxSetScrollAlign: three zeros give 4, and a mask of -1
      // gives 1.
      int16_t zeros = 0;
      while (zeros < 32 && !(uint32_t(mask) & (1u << zeros))) zeros++;
      return int16_t(1 + zeros);
    };
    if (align_h) *align_h = get(doc->align_mask_h);
    if (align_v) *align_v = get(doc->align_mask_v);
    return 0;
  });
}

// A unit of 0 selects the computed step in VerbAmount: a line snap or 16 pixels vertically, an
// eighth of the view horizontally. The append distances lengthen the range past the extent.
void sxSetScrollParams(StylerRef ref, int16_t unit_h, int16_t unit_v, int16_t append_h, int16_t append_v) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    doc->scroll_unit_h = unit_h;
    doc->scroll_unit_v = unit_v;
    doc->scroll_append_h = append_h;
    doc->scroll_append_v = append_v;
    return 0;
  });
}

void sxGetScrollParams(StylerRef ref, int16_t* unit_h, int16_t* unit_v, int16_t* append_h, int16_t* append_v) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    if (unit_h) *unit_h = doc->scroll_unit_h;
    if (unit_v) *unit_v = doc->scroll_unit_v;
    if (append_h) *append_h = doc->scroll_append_h;
    if (append_v) *append_v = doc->scroll_append_v;
    return 0;
  });
}

// Returns 1 when one of the four values differs from the last report. That memory sits in the
// document and is updated even for null pointers, so a second call with nothing changed in between
// returns 0.
int16_t sxGetScrollValues(StylerRef ref, int16_t* h, int16_t* v, int16_t* max_h, int16_t* max_v) {
  return int16_t(RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    const ScrollValues s = ValuesOf(doc);
    bool changed = false;
    auto report = [&](int16_t value, int16_t* last, int16_t* out) {
      if (value != *last) changed = true;
      *last = value;
      if (out) *out = value;
    };
    report(s.max_value_v, &doc->last_max_v, max_v);
    report(s.max_value_h, &doc->last_max_h, max_h);
    report(s.value_v, &doc->last_value_v, v);
    report(s.value_h, &doc->last_value_h, h);
    return changed ? 1 : 0;
  }));
}

// Moves to scroll-bar values, with the mover called without notification and one display update at
// the end for the main move and the snap together.
void sxSetScrollValues(StylerRef ref, int16_t h, int16_t v, int16_t snap_to_line, int16_t draw_mode) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    doc->previous_scroll = doc->scroll_pos;
    ScrollValues s = ValuesOf(doc);
    // The layout check: blocks are laid out only up to the one that becomes visible, the requested value
    // keeping its proportion of a maximum that changes on the way.
    const int16_t start_max = s.max_value_v;
    // The proportion is taken once from the requested value and applied to each new maximum, so
    // rounding does not build up. A value of 500 out of 1000 becomes 600 when the maximum grows to
    // 1200.
    const Fixed ratio = start_max > 0 ? FixRatio(std::max<int16_t>(v, 0), start_max) : 0;
    const Rectangle vis = VisBounds(doc);
    MemoryRef blocks = doc->textblocks.get();
    const int32_t total = GetMemorySize(blocks);
    bool waiting = false;
    int16_t value = v;
    for (int32_t i = 0; i < total; i++) {
      Textblock record;
      GetMemoryRecord(blocks, i, &record);
      if (record.block_flags & kBlockNeedsLayout) {
        // The wait hook is skipped when only the last block needs layout. Once it has been called,
        // the call after the loop reports completion.
        if (waiting || total - i > 1) {
          waiting = true;
          Hook<kWaitProc>(doc)(doc, 0, i, total);
        }
        Textblock* block = static_cast<Textblock*>(UseMemoryRecordAt(blocks, i, 0, 1));
        sxLayOutTextblock(doc, block, nullptr, 0);
        UnuseMemory(blocks);
        // Layout may change the bounds, so the copy is read again before it is tested for
        // visibility.
        GetMemoryRecord(blocks, i, &record);
        s = ValuesOf(doc);
        if (s.max_value_v != start_max && start_max > 0) {
          const int32_t product = FixMul(ratio, int32_t(s.max_value_v) << 16);
          // Adding 0x8000, half in 16.16 fixed point, rounds to the nearest value.
          value = int16_t((product + 0x8000) >> 16);
        }
      }
      const int32_t pixels = ValueToPixels(value, s.max_value_v, s.max_v, s.factor_v);
      if (record.bounds.bottom - pixels > vis.top && record.bounds.top - pixels < vis.bottom) {
        // When the visible block ends above the bottom of the view, the next one shows too and is
        // laid out as well.
        if (record.bounds.bottom - pixels < vis.bottom && i + 1 < total) {
          Textblock* next = static_cast<Textblock*>(UseMemoryRecordAt(blocks, i + 1, 0, 1));
          sxLayOutTextblock(doc, next, nullptr, 0);
          UnuseMemory(blocks);
          s = ValuesOf(doc);
        }
        break;
      }
    }
    if (waiting) Hook<kWaitProc>(doc)(doc, 0, total, total);
    const int32_t target_v = ValueToPixels(value, s.max_value_v, s.max_v, s.factor_v);
    const int32_t target_h = ValueToPixels(h, s.max_value_h, s.max_h, s.factor_h);
    int32_t mh = doc->scroll_pos.h - target_h, mv = doc->scroll_pos.v - target_v;
    const bool at_max_v = value >= s.max_value_v;
    sxScrollToPosition(doc, &mh, &mv, int16_t(h >= s.max_value_h), int16_t(at_max_v), 0, 0);
    // At the maximum there is no snap, since the position is meant to stay at the exact end.
    if (snap_to_line && mv != 0 && !at_max_v) SnapAfterMove(doc, mv);
    // Compares positions rather than moves, because the snap may have changed the position after
    // mv was written.
    const bool moved = doc->scroll_pos.v != doc->previous_scroll.v || doc->scroll_pos.h != doc->previous_scroll.h;
    if (moved && draw_mode != kDrawNone) sxScrollDisplay(doc, 1, draw_mode);
    return 0;
  });
}

void sxScroll(StylerRef ref, int16_t h_verb, int16_t v_verb, int16_t draw_mode) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    sxScrollOf(doc, h_verb, v_verb, draw_mode);
    return 0;
  });
}

// Takes moves and not positions: a positive v scrolls towards the start and a negative one towards
// the end.
void sxScrollPixels(StylerRef ref, int32_t h, int32_t v, int16_t draw_mode) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    doc->previous_scroll = doc->scroll_pos;
    int32_t max_h = 0, max_v = 0;
    sxMaxScroll(doc, &max_h, &max_v);
    int32_t mh = h, mv = v;
    sxScrollToPosition(doc, &mh, &mv, int16_t(int64_t(doc->scroll_pos.h) - mh >= max_h),
                       int16_t(int64_t(doc->scroll_pos.v) - mv >= max_v), 1, draw_mode);
    return 0;
  });
}

// Brings the position back inside the limits after the text has shrunk, and returns 1 if it had
// to. The height is computed first because the maxima depend on it. A position of 700 with a new
// maximum of 500 becomes 500; one within the limits is left alone.
int16_t sxAdjustScrollMax(StylerRef ref, int16_t draw_mode) {
  return int16_t(RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    doc->previous_scroll = doc->scroll_pos;
    sxComputeTextHeight(doc, 0);
    int32_t max_h = 0, max_v = 0;
    sxMaxScroll(doc, &max_h, &max_v);
    bool pulled = false;
    if (doc->scroll_pos.v > max_v) {
      doc->scroll_pos.v = max_v;
      pulled = true;
    }
    if (doc->scroll_pos.h > max_h) {
      doc->scroll_pos.h = max_h;
      pulled = true;
    }
    if (!pulled) return 0;
    if (!(doc->attributes & kAttrNoScrollOffset)) doc->logical_scroll = doc->scroll_pos;
    if (draw_mode != kDrawNone) sxScrollDisplay(doc, 1, draw_mode);
    return 1;
  }));
}

int16_t sxScrollToView(StylerRef ref, int32_t offset, int16_t extra_h, int16_t extra_v, int16_t snap_to_line,
                       int16_t draw_mode) {
  return int16_t(RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    return int32_t(sxScrollToViewOf(doc, offset, extra_h, extra_v, snap_to_line, draw_mode));
  }));
}

void sxScrollPosition(StylerRef ref, LongPoint* out) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    if (out) *out = doc->scroll_pos;
    return 0;
  });
}

}  // namespace textengine
