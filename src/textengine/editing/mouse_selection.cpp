/*
 * Turns mouse steps into selection changes, and reports and sets the caret and highlight state. A
 * drag runs through sxDragSelectOf as a begin step, continue steps and an end step. Each begin or
 * continue step maps the mouse to a text point; a point in a class style goes to the style's click
 * proc first, and unless that answers nonzero, sxTrackSelection moves the last pair of the
 * selection list and redraws the difference. Between steps the list, the two saved pairs and the
 * dragging attribute carry the drag; the end step tidies the list and puts each pair in order.
 */
#include "textengine/editing/mouse_selection.h"

#include <algorithm>
#include <cstdlib>

#include "textengine/core/failure.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/containers.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/blink.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/view_call.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

// The dragging mark set at DRAG_BEGIN is the same bit as the one that holds typing, so marking a
// drag holds typed keys too. The two names must stay one bit.
static_assert(kAttr2Dragging == kAttr2NoTyping);

constexpr int16_t kUnitModifiers = 0xCE;  // words, paragraphs, lines, class ranges, control words
// This bit is also part of kUnitModifiers, so a drag that snaps to line ends takes the by-units
// path in sxTrackSelection.
constexpr int16_t kSnapLineEnd = 0x80;
constexpr uint32_t kClassBox = kClassKeepsMouseSelection;

// The anchor unit (under the mouse-down of a drag by units) and the drag unit (under the mouse at the last
// step) live in the document's two kept pairs, between the steps of one drag.
bool Active(const StylerDocument* doc) { return !(doc->attributes & kAttrInactive); }

// The pointer holds until the matching Release. Callers therefore resize the list before calling
// Points and look the pair up again afterwards.
SelectPoint* Points(StylerDocument* doc) { return static_cast<SelectPoint*>(UseMemory(doc->select_list.get())); }
void Release(StylerDocument* doc) { UnuseMemory(doc->select_list.get()); }

void OpenPort(StylerDocument* doc) { sxSetupDrawPort(doc, nullptr, nullptr, 1); }
void ClosePort(StylerDocument* doc) { Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color); }

// The index of the last pair's first point (0 for an insertion point).
int32_t LastPairIndex(const StylerDocument* doc) { return doc->num_selections ? 2 * (doc->num_selections - 1) : 0; }

void DrawShape(StylerDocument* doc, Shape shape) {
  if (shape && !sxEmptyShape(shape)) Hook<kHiliteDrawProc>(doc)(doc, shape);
}

}  // namespace

// ---- tracking ----

void sxTrackSelection(StylerDocument* doc, SelectPoint* new_point, int16_t modifiers, int16_t extend,
                      int16_t show_caret, int16_t draw) {
  // Works on the last pair only: p[0] is the anchor and p[1] the end under the mouse, so p[1] may
  // lie before p[0] until the drag ends. Without extend a new pair or insertion point starts at
  // new_point; with extend p[1] follows the mouse.
  const int16_t units = int16_t(modifiers & kUnitModifiers);
  if (units) new_point->select_flags |= SELECT_BY_UNITS;
  new_point->unit_begin = new_point->unit_end = new_point->offset;
  const bool drawing = draw && Active(doc);
  MemoryRef list = doc->select_list.get();
  Shape current = doc->hilite_shape.get(), previous = doc->hilite_shape_2.get();
  if (drawing) {
    if (doc->num_selections == 0) {
      SelectPoint caret;
      GetMemoryRecord(list, 0, &caret);
      // The old caret has to go while the list still tells where it stands. It may stay when the
      // click lands on the same offset and no unit is selected.
      if (caret.offset != new_point->offset || units) sxTurnOffHilite(doc, 0);
    }
    // Brings the current shape up to date and keeps a copy as the previous one, so that only the
    // difference is drawn at the end.
    sxUpdateHiliteShape(doc);
    MemoryCopy(current, previous);
  }
  if (!extend) {
    // Adding to 2 selections gives count 3, a list of 6 records and a last pair at index 4. A
    // count of 0 still keeps 2 records, because an insertion point is stored as a pair of equal
    // points.
    const int32_t count = (modifiers & ADD_SELECTION) ? doc->num_selections + 1 : 0;
    NoteEditChange();
    SetMemorySize(list, count ? 2 * count : 2);
    doc->num_selections = uint16_t(count);
    SelectPoint* p = Points(doc) + LastPairIndex(doc);
    p[0] = p[1] = *new_point;
    if (units) {
      int32_t ub = 0, ue = 0;
      sxUnitBounds(doc, modifiers, new_point->offset, &ub, &ue, 0);
      for (int i = 0; i < 2; i++) {
        p[i].unit_begin = ub;
        p[i].unit_end = ue;
        p[i].select_flags = uint16_t((p[i].select_flags & ~SELECT_LINE_END) | SELECT_STALE);
      }
      if (modifiers & kSnapLineEnd) p[1].select_flags |= SELECT_LINE_END;
      p[0].offset = ub;
      p[1].offset = ue;
      // Pair a remembers the anchor unit for the whole drag, pair b the unit last under the mouse.
      // They start out the same.
      doc->saved_pair_a.begin = doc->saved_pair_b.begin = ub;
      doc->saved_pair_a.end = doc->saved_pair_b.end = ue;
    }
    Release(doc);
  } else {
    if (GetMemorySize(list) < 2) SetMemorySize(list, 2);
    SelectPoint* p = Points(doc) + LastPairIndex(doc);
    if (doc->num_selections == 0) p[1] = p[0];  // an insertion point extends from itself
    SelectPoint* anchor = &p[0];
    SelectPoint* active = &p[1];
    // An extending click moves whichever end is nearer. With anchor 10 and active 20, a click at
    // 12 is 8 from the active end and 2 from the anchor, so they swap: 20 becomes the anchor and
    // 10 is replaced by 12.
    if ((modifiers & EXTEND_SELECTION) && doc->num_selections && !(modifiers & COLUMN_SELECT)) {
      const int64_t to_active = std::llabs(int64_t(new_point->offset) - active->offset);
      const int64_t to_anchor = std::llabs(int64_t(new_point->offset) - anchor->offset);
      if (to_active > to_anchor) std::swap(*anchor, *active);
    }
    if (!units) {
      *active = *new_point;
    } else {
      const bool backwards = active->offset < anchor->offset;
      int32_t ub = 0, ue = 0;
      const int16_t prefer_left = (backwards && (modifiers & (WORD_SELECT | STYLE_CLASS_SELECT))) ? 1 : 0;
      sxUnitBounds(doc, modifiers, new_point->offset, &ub, &ue, prefer_left);
      active->unit_begin = ub;
      active->unit_end = ue;
      // The active end is chosen again only when the mouse enters another unit. With anchor unit
      // 10 to 15, moving forward to unit 20 to 25 gives 25, since 20 is past 15; jumping from
      // there to unit 2 to 6 gives 2.
      if (ub != doc->saved_pair_b.begin || ue != doc->saved_pair_b.end) {
        doc->saved_pair_b.begin = ub;
        doc->saved_pair_b.end = ue;
        if (backwards)
          active->offset = ue > doc->saved_pair_a.begin ? ue : ub;
        else
          active->offset = ub >= doc->saved_pair_a.end ? ue : ub;
      }
      // The offset was set without a line or caret position, so the point is marked for
      // relocation.
      active->select_flags |= SELECT_STALE | SELECT_BY_UNITS;
      active->select_flags &= uint16_t(~SELECT_LINE_END);
      anchor->select_flags &= uint16_t(~SELECT_LINE_END);
      // Keeps the whole anchor unit selected whichever way the drag goes. In the jump back to 2
      // the anchor moves from 10 to 15, so the selection covers 2 to 15; going forward again puts
      // it back at 10.
      if (active->offset >= anchor->offset) {
        if (modifiers & kSnapLineEnd) active->select_flags |= SELECT_LINE_END;
        if (anchor->offset > doc->saved_pair_a.begin) {
          anchor->offset = doc->saved_pair_a.begin;
          anchor->select_flags |= SELECT_STALE;
        }
        if (active->offset < doc->saved_pair_a.end) active->offset = doc->saved_pair_a.end;
      } else {
        if (modifiers & kSnapLineEnd) anchor->select_flags |= SELECT_LINE_END;
        if (anchor->offset < doc->saved_pair_a.end) {
          anchor->offset = doc->saved_pair_a.end;
          anchor->select_flags |= SELECT_STALE;
        }
        if (active->offset > doc->saved_pair_a.begin) active->offset = doc->saved_pair_a.begin;
      }
    }
    Release(doc);
  }
  SelectPoint* p = Points(doc) + LastPairIndex(doc);
  if (modifiers & COLUMN_SELECT) {
    for (int i = 0; i < 2; i++) {
      p[i].select_flags |= SELECT_STALE | SELECT_COLUMN;
      if (modifiers & kSnapLineEnd) p[i].select_flags |= SELECT_COLUMN_EXTEND;
    }
  }
  const bool differ = p[0].offset != p[1].offset;
  Release(doc);
  // An insertion point that gained a width becomes one selection, and a single selection that
  // closed up becomes an insertion point. With several selections an empty last pair still counts
  // here.
  if (differ && doc->num_selections == 0) doc->num_selections = 1;
  if (!differ && doc->num_selections == 1) doc->num_selections = 0;

  if (!drawing) return;
  if (doc->num_selections == 0) {
    sxSetShapeRect(current, nullptr);
  } else {
    SelectPoint* points = Points(doc);
    sxSelectionHiliteShape(doc, points, int16_t(doc->num_selections), current);
    Release(doc);
  }
  // The same draw proc serves text that joins the highlight and text that leaves it. Going from 10
  // to 20 to 10 to 25 therefore draws just 20 to 25, and leaves the unchanged part alone.
  if (sxEmptyShape(previous)) {
    DrawShape(doc, current);
  } else if (sxEmptyShape(current)) {
    DrawShape(doc, previous);
  } else if (!sxEqualShapes(current, previous)) {
    MemoryGlobals* g = doc->globals->mem_globals.get();
    Shape change = sxRectToShape(g, nullptr);
    sxDiffShape(previous, current, change);  // new minus previous
    DrawShape(doc, change);
    sxDiffShape(current, previous, change);  // previous minus new
    DrawShape(doc, change);
    sxDisposeShape(change);
  }
  if (doc->num_selections == 0 && show_caret) sxCaretVerb(doc, kCaretShow);
}

int32_t sxCallClickProc(StylerDocument* doc, SelectPoint* new_point, int32_t refcon, int16_t modifiers, int16_t verb) {
  (void)refcon;
  // A fresh click puts an insertion point at the hit before the proc runs, flags included. The
  // class-style flag kept there sends the later steps of the drag to the proc as well.
  if (verb == 0 && !(modifiers & EXTEND_SELECTION)) {
    sxHideHiliteForEdit(doc, 1);
    NoteEditChange();
    SetMemorySize(doc->select_list.get(), 2);
    doc->num_selections = 0;
    SelectPoint* p = Points(doc);
    p[0] = p[1] = *new_point;
    Release(doc);
  }
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, new_point->offset);
  // The proc receives the walk at the start of the clicked style run, not at the clicked offset.
  MoveStyleWalk(doc, &walk, WalkRunStart(&walk));
  sxLocateTextblock(doc, new_point->offset, nullptr, 1, 1);
  UnuseMemory(doc->textblocks.get());
  const int32_t result = StyleProc<kStyleClickProc>(walk.cur_style.get())(doc, &walk, verb, new_point, modifiers);
  sxEndStyleWalk(doc, &walk);
  return result;
}

// Keeps a dragged point inside the text box of the boxed runs around the last pair's first point.
// Does nothing when that point's run is not boxed.
void sxConstrainToClassBox(StylerDocument* doc, LongPoint* point) {
  SelectPoint first;
  GetMemoryRecord(doc->select_list.get(), LastPairIndex(doc), &first);
  MemoryRef runs = doc->style_runs.get(), styles = doc->styles.get();
  const int32_t n = GetMemorySize(runs), num_styles = GetMemorySize(styles);
  auto boxed = [&](int32_t i) {
    StyleRun run;
    GetMemoryRecord(runs, i, &run);
    if (run.index >= num_styles) return false;
    StyleInfo style;
    GetMemoryRecord(styles, run.index, &style);
    return (style.class_bits & kClassBox) != 0;
  };
  // Finds the run holding the offset: with runs starting at 0, 10 and 20, a closing record at 30
  // and offset 12, i is 1. If runs 1 and 2 are boxed, the widening below gives the range 10 to 30.
  int32_t i = 0;
  for (StyleRun run; i + 1 < n; i++) {
    GetMemoryRecord(runs, i + 1, &run);
    if (run.offset > first.offset) break;
  }
  if (i >= n || !boxed(i)) return;
  int32_t a = i, b = i;
  while (a > 0 && boxed(a - 1)) a--;
  while (b + 2 < n && boxed(b + 1)) b++;
  StyleRun begin, end;
  GetMemoryRecord(runs, a, &begin);
  GetMemoryRecord(runs, b + 1, &end);
  const int32_t range[2] = {begin.offset, std::min(end.offset, doc->text_size)};
  Rectangle box;
  sxTextRectOf(doc, range, 0, 1, &box);
  // The inner max keeps the upper limit from falling below the lower one in a very narrow box,
  // which std::clamp does not allow.
  point->h = std::clamp(point->h, box.left + 1, std::max(box.left + 1, box.right - 1));
  point->v = std::clamp(point->v, box.top + 1, std::max(box.top + 1, box.bottom - 1));
}

int32_t sxDragSelectOf(StylerDocument* doc, LongPoint* location, int16_t verb, int16_t modifiers, int32_t refcon,
                       int16_t scroll) {
  if (verb == DRAG_BEGIN) doc->attributes2 |= kAttr2Dragging;
  OpenPort(doc);
  SelectPoint active;
  {
    // Takes the last pair's second point, or record 0 for an insertion point; two selections give
    // index 3. The list size caps the index.
    const int32_t count = GetMemorySize(doc->select_list.get());
    const int32_t last = doc->num_selections ? std::min<int32_t>(2 * doc->num_selections, count) - 1 : 0;
    GetMemoryRecord(doc->select_list.get(), std::max(last, 0), &active);
  }
  bool class_click = verb != DRAG_BEGIN && (active.select_flags & SELECT_IN_CLASS_STYLE);
  int32_t result = 0;
  if (verb == DRAG_END) {
    if (class_click) result = sxCallClickProc(doc, &active, refcon, modifiers, verb);
    int16_t index = 0;
    // Each round removes the records sxTidySelection names, until it answers 0. The list is kept
    // at 2 records or more, which the code reading pairs relies on.
    for (int16_t records; (records = sxTidySelection(doc, &index)) != 0;) {
      NoteEditChange();
      DeleteMemory(doc->select_list.get(), index, records);
      if (GetMemorySize(doc->select_list.get()) < 2) SetMemorySize(doc->select_list.get(), 2);
    }
    // Pairs can be put in order only now, since during the drag the first point had to stay the
    // anchor.
    if (doc->num_selections) {
      SelectPoint* p = Points(doc);
      for (int32_t i = 0; i < doc->num_selections; i++)
        if (p[2 * i + 1].offset < p[2 * i].offset) std::swap(p[2 * i], p[2 * i + 1]);
      Release(doc);
    } else {
      sxSyncInsertionStyle(doc);
      doc->caret_memory = LongPoint{0, 0};
    }
    doc->attributes2 &= ~kAttr2Dragging;
  } else {
    // A copy, because the scroll proc is handed its address; the caller's location stays as it
    // was.
    LongPoint where = *location;
    if (verb == DRAG_CONTINUE && scroll && !class_click) {
      Rectangle vis;
      sxShapeBounds(doc->vis_area.get(), &vis);
      sxOffsetRect(&vis, doc->device.origin.h, doc->device.origin.v);
      LongPoint p = where;
      // Each of these bits moves the test point just inside the area, so that direction never asks
      // for a scroll. The real position in where is not touched.
      if (doc->attributes2 & 0x00080000) p.h = vis.left + 1;
      if (doc->attributes2 & 0x00100000) p.v = vis.top + 1;
      if (p.h < vis.left || p.h >= vis.right || p.v < vis.top || p.v >= vis.bottom) {
        // The right and bottom edges count as outside: with an area from 0 to 200, a point at 200
        // gives -1 and one at -5 gives 1.
        const int16_t h_verb = p.h < vis.left ? 1 : (p.h >= vis.right ? -1 : 0);
        const int16_t v_verb = p.v < vis.top ? 1 : (p.v >= vis.bottom ? -1 : 0);
        Hook<kScrollProc>(doc)(doc, h_verb, v_verb, &where, kDrawDefault);
        // The port was set up before the scroll, so it is closed and set up afresh for what
        // follows.
        ClosePort(doc);
        OpenPort(doc);
        if (doc->attributes & kAttrNoScrollOffset) sxUpdateVisRegion(doc, 1, 1, 1, 0);
        sxClipToVisArea(doc, nullptr, 1, 1);
      }
    }
    LongPoint point;
    sxWindowToDocPoint(doc, &where, nullptr, &point);
    // Not done at DRAG_BEGIN, when the list still holds the selection from before this click.
    if (verb == DRAG_CONTINUE) sxConstrainToClassBox(doc, &point);
    SelectPoint hit{};
    Hook<kPointProc>(doc)(doc, &point, (modifiers & (CONTROL_WORD_SELECT | kHitWholeChars)) ? kPointWholeChars : 0,
                          &hit);
    doc->caret_memory = LongPoint{0, 0};
    if (verb == DRAG_BEGIN) {
      class_click = (hit.select_flags & SELECT_IN_CLASS_STYLE) != 0;
      doc->attributes |= kAttrChanged;
    }
    if (class_click) result = sxCallClickProc(doc, &hit, refcon, modifiers, verb);
    if (result == 0) {
      // Once tracking takes over, the flag is dropped from the stored point, so later steps of
      // this drag skip the click proc.
      hit.select_flags &= uint16_t(~SELECT_IN_CLASS_STYLE);
      sxTrackSelection(doc, &hit, modifiers, int16_t(verb == DRAG_CONTINUE || (modifiers & EXTEND_SELECTION)), 1, 1);
    }
  }
  SelectPoint* p = Points(doc) + LastPairIndex(doc);
  SelectPoint first = p[0], second = doc->num_selections ? p[1] : p[0];
  Release(doc);
  Hook<kDragNotifyProc>(doc)(doc, verb, modifiers, int16_t(result), &first, &second);
  ClosePort(doc);
  return result;
}

int32_t sxDragSelect(StylerRef ref, LongPoint* location, int16_t verb, int16_t modifiers, int32_t refcon,
                     int16_t scroll) {
  // Marks a failed call, since 0 is an ordinary answer of a step.
  constexpr int32_t kFailed = INT32_MIN;
  const int32_t result = RunViewCall(ref, true, kFailed, [&](StylerDocument* doc) {
    return sxDragSelectOf(doc, location, verb, modifiers, refcon, scroll);
  });
  if (result != kFailed) return result;
  // A failed step ends the drag: typed keys never wait for it.
  if (StylerDocument* doc = UseDocumentAsIs(ref)) {
    doc->attributes2 &= ~kAttr2Dragging;
    UnuseDocument(ref);
  }
  return 0;
}

// ---- the caret and the hilite states ----

int16_t sxCaretPositionOf(StylerDocument* doc, int32_t offset, Rectangle* caret) {
  SelectPoint point;
  // An offset of -1 means the first point of the selection; other values are clamped to the text,
  // so -5 gives 0. The answer tells whether the selection is an insertion point, whatever offset
  // was asked for.
  if (offset == -1) {
    GetMemoryRecord(doc->select_list.get(), 0, &point);
  } else {
    point = SelectPoint{};
    point.offset = std::clamp(offset, 0, doc->text_size);
    point.select_flags = SELECT_STALE;
  }
  sxLocateIfStale(doc, &point);
  Textblock* block = sxLocateTextblock(doc, point.offset, nullptr, 1, 1);
  MemoryRef lines = block->lines.get();
  const int32_t count = GetMemorySize(lines);
  LineStart record{};
  if (count > 0) GetMemoryRecord(lines, std::min<int32_t>(point.line_index, count - 1), &record);
  UnuseMemory(doc->textblocks.get());
  // The caret is one unit wide, then shifted back by the scroll: line left 10, caret_h 35 and a
  // scroll of 20 give 25 to 26.
  Rectangle r{record.bounds.top, record.bounds.left + point.caret_h, record.bounds.bottom,
              record.bounds.left + point.caret_h + 1};
  sxOffsetRect(&r, WrapNeg(doc->logical_scroll.h), WrapNeg(doc->logical_scroll.v));
  if (caret) *caret = r;
  return doc->num_selections == 0 ? 1 : 0;
}

int16_t sxCaretPosition(StylerRef ref, int32_t offset, Rectangle* caret) {
  return int16_t(RunViewCall(ref, true, 0, [&](StylerDocument* doc) {
    return int32_t(sxCaretPositionOf(doc, offset, caret));
  }));
}

void sxSetCursorState(StylerRef ref, int16_t cursor_state) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    if (doc->num_selections == 0 && Active(doc)) {
      OpenPort(doc);
      sxCaretVerb(doc, cursor_state);
      ClosePort(doc);
    }
    return 0;
  });
}

int16_t sxGetCursorState(StylerRef ref) {
  return int16_t(RunViewCall(ref, false, 0,
                             [](StylerDocument* doc) { return (doc->attributes & kAttrCaretShown) ? 1 : 0; }));
}

void sxSetHiliteStates(StylerRef ref, int16_t state1, int16_t state2, int16_t draw_mode) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    const bool was_active = Active(doc);
    // State 1 clears the off bit and state 2 sets it; other values leave it alone.
    // sxGetHiliteStates answers in the same numbers.
    auto apply = [&](int16_t state, int32_t bit) {
      if (state == 1) doc->attributes &= ~bit;
      if (state == 2) doc->attributes |= bit;
    };
    apply(state1, kAttrHilite1Off);
    apply(state2, kAttrHilite2Off);
    const bool active = Active(doc);
    if (active != was_active) {
      // Embedded objects are told before the highlight appears and after it is hidden. With
      // draw_mode 0 they are told without a port being opened.
      auto embeds = [&] { sxCallEmbedProcs(doc, 0, 0, 0, doc->text_size, 2, state1, state2, draw_mode); };
      if (draw_mode) {
        OpenPort(doc);
        if (active) {
          embeds();
          sxDrawHiliteState(doc, kCaretRestartBlink);
        } else {
          sxDrawHiliteState(doc, kCaretHideForEdit);
          embeds();
        }
        ClosePort(doc);
      } else {
        embeds();
      }
    } else if (active && doc->num_selections == 0 && draw_mode) {
      OpenPort(doc);
      sxCaretVerb(doc, kCaretDrawIfShown);
      ClosePort(doc);
    }
    return 0;
  });
}

void sxGetHiliteStates(StylerRef ref, int16_t* state1, int16_t* state2) {
  RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    if (state1) *state1 = (doc->attributes & kAttrHilite1Off) ? 2 : 1;
    if (state2) *state2 = (doc->attributes & kAttrHilite2Off) ? 2 : 1;
    return 0;
  });
}

// ---- idle ----

int16_t sxIdle(StylerRef ref) {
  return int16_t(RunViewCall(ref, false, 0, [&](StylerDocument* doc) {
    auto pending = [&] {
      return doc->pending_key_mode != 0 && doc->key_buffer && GetMemorySize(doc->key_buffer.get()) > 0;
    };
    // Taken before the idle proc and the flush, so the call answers 1 when the waiting state
    // changed, for instance when the buffered keys went in.
    const bool waiting = pending();
    const int16_t verb = sxBlinkTimer(doc) ? kCaretFlip : int16_t(2);
    Hook<kIdleProc>(doc)(doc, verb);
    if (Active(doc) && !(doc->attributes & kAttrReadOnly)) {
      // Asked again because the idle proc may have changed the buffer. The keys go in before the
      // caret is drawn, as they can move it; an inactive or read-only document keeps them waiting.
      if (pending()) sxInsertPendingKeys(ref);
      if (doc->num_selections == 0) {
        OpenPort(doc);
        sxCaretVerb(doc, verb);
        ClosePort(doc);
      }
    }
    return waiting != pending() ? 1 : 0;
  }));
}

}  // namespace textengine
