/*
 * Keeps a document's selection as the points in select_list plus the count num_selections. With a
 * count of zero the first point is the insertion point; otherwise range i is held in points 2i and
 * 2i+1. A point given a new offset is marked stale, so that it gets located again before its
 * position is relied on. The calls taking a StylerRef wrap the inner functions in RunEditCall, and
 * the two that change the selection turn the hilite off before the change and draw the new state
 * after it.
 */
#include "textengine/editing/selection.h"

#include <algorithm>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/typing.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/find.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

SelectPoint* Points(StylerDocument* doc) { return static_cast<SelectPoint*>(UseMemory(doc->select_list.get())); }
// Pairs with Points: the pointer from there is not to be used after this call.
void Release(StylerDocument* doc) { UnuseMemory(doc->select_list.get()); }

// Everything but the offset starts at zero, so the point holds no location until it is worked out
// from the offset.
SelectPoint StalePoint(int32_t offset) {
  SelectPoint p{};
  p.offset = offset;
  p.select_flags = SELECT_STALE;
  return p;
}

bool Active(const StylerDocument* doc) { return !(doc->attributes & kAttrInactive); }

// The points in use: both ends of every range, or the insertion point; never more than the list holds.
int32_t PointsInUse(StylerDocument* doc) {
  // Three ranges use 6 points, and no range still uses 1.
  const int32_t n = doc->num_selections ? 2 * doc->num_selections : 1;
  return std::min(n, GetMemorySize(doc->select_list.get()));
}

// Masks out the unit bits for sxUnitBounds; two bits left together match no single unit there.
constexpr int16_t kWidening = WORD_SELECT | PARAGRAPH_SELECT | LINE_SELECT | CONTROL_WORD_SELECT | STYLE_CLASS_SELECT;

// The widening modifier in force: the first of 0x02, 0x04, 0x08, 0x80, 0x40 that is set (0 for none).
int16_t WideningOf(int16_t modifiers) {
  for (int16_t bit : {WORD_SELECT, PARAGRAPH_SELECT, LINE_SELECT, CONTROL_WORD_SELECT, STYLE_CLASS_SELECT})
    if (modifiers & bit) return bit;
  return 0;
}

// The unit of the given kind around offset (a single modifier bit); offset itself for none.
void UnitAround(StylerDocument* doc, int16_t unit, int32_t offset, int32_t* first, int32_t* last,
                int16_t prefer_left, int16_t include_blanks) {
  *first = *last = offset;
  StylerRef ref = doc->own_ref.get();
  switch (unit) {
    case WORD_SELECT:
      sxFindWordIn(doc, offset, first, last, prefer_left, include_blanks, false);
      break;
    case CONTROL_WORD_SELECT:
      sxFindWordIn(doc, offset, first, last, prefer_left, 0, true);
      break;
    case PARAGRAPH_SELECT:
      Hook<kParBoundaryProc>(doc)(doc, offset, first, last);
      break;
    case LINE_SELECT:
      sxFindLine(ref, offset, first, last);
      break;
    case STYLE_CLASS_SELECT: {
      SelectPair range{offset, offset};
      sxGetStyleClassInfo(ref, offset, &range);
      *first = range.begin;
      *last = range.end;
      break;
    }
    default:
      break;
  }
}

int16_t IncludeBlanks(const StylerDocument* doc) { return (doc->attributes & kAttrWordsWithoutBlanks) ? 0 : 1; }

}  // namespace

void sxSetSelectionOf(StylerDocument* doc, int32_t begin, int32_t end, int16_t modifiers) {
  // Dropped even when the offsets turn out the same as before.
  doc->caret_memory = LongPoint{0, 0};
  // Tested before the clamping below, which replaces -1 by the selection start and so hides that
  // the end was not given.
  const bool widen_begin = !((modifiers & EXTEND_SELECTION) && begin == -1);
  const bool widen_end = !((modifiers & EXTEND_SELECTION) && end == -1);
  begin = sxClampOffset(doc, begin);
  end = sxClampOffset(doc, end);
  uint16_t begin_flags = SELECT_STALE, end_flags = SELECT_STALE;
  if (const int16_t unit = WideningOf(modifiers)) {
    // Start from the given ends, so an end that is not widened passes through unchanged.
    int32_t first = begin, last = end, ignored = 0;
    if (widen_begin) {
      // Each end looks up its own unit and keeps one bound of it. With 7..22, a word at 5..9 and
      // another at 20..24, the result is 5..24. Blanks can be taken in at the far end but not
      // here.
      UnitAround(doc, unit, begin, &first, &ignored, 1, 0);
      // Raised to 0 first, because sxClampOffset would read -1 as the selection start.
      first = sxClampOffset(doc, std::max(first, 0));
    }
    if (widen_end) {
      UnitAround(doc, unit, end, &ignored, &last, 0, IncludeBlanks(doc));
      last = sxClampOffset(doc, std::max(last, 0));
    }
    // The mark is for words alone, and for those ends that were really widened; an empty result
    // carries none.
    if (unit == WORD_SELECT && first != last) {
      if (widen_begin) begin_flags |= SELECT_BY_UNITS;
      if (widen_end) end_flags |= SELECT_BY_UNITS;
    }
    begin = first;
    end = last;
  }
  MemoryRef list = doc->select_list.get();
  int32_t at = 0;
  if (modifiers & ADD_SELECTION) {
    // The new pair goes behind the existing ones: with 2 ranges in 4 records, at is 4 and room for
    // 2 more records is needed. Without ranges at is 0 and the pair takes the insertion point's
    // place. The count rises even for begin == end, so a counted range can be empty.
    at = 2 * doc->num_selections;
    EnsureRoom(list, at + 2 - GetMemorySize(list));
    NoteEditChange();
    SetMemorySize(list, at + 2);
    doc->num_selections++;
  } else {
    NoteEditChange();
    // Cuts off all further ranges. Equal offsets leave the count at 0, and the first point then
    // serves as the insertion point.
    if (GetMemorySize(list) > 2) SetMemorySize(list, 2);
    doc->num_selections = begin != end ? 1 : 0;
  }
  // Fetched after the resizing, so that the pointer covers the new pair.
  SelectPoint* p = Points(doc);
  p[at] = StalePoint(begin);
  p[at].select_flags = begin_flags;
  p[at + 1] = StalePoint(end);
  p[at + 1].select_flags = end_flags;
  Release(doc);
  if (doc->num_selections == 0) sxSyncInsertionStyle(doc);
}

int16_t sxCollapseSelection(StylerDocument* doc, int32_t offset) {
  offset = sxClampOffset(doc, offset);
  NoteEditChange();
  SelectPoint* p = Points(doc);
  // A point already at this offset keeps its flags and its location, and caret_memory survives
  // too. The list is not shortened; with the count at 0 the records behind the first are ignored.
  if (p[0].offset != offset) {
    p[0] = StalePoint(offset);
    doc->caret_memory = LongPoint{0, 0};
  }
  Release(doc);
  doc->num_selections = 0;
  return 0;
}

// The sign of amount picks the end that moves: 5..9 becomes 5..11 for 2 and 3..9 for -2. Several
// ranges become one, running from the first point to the last.
void sxExtendSelectionOf(StylerDocument* doc, int32_t amount, int16_t modifiers) {
  const int32_t count = GetMemorySize(doc->select_list.get());
  const int32_t last = doc->num_selections ? std::min<int32_t>(2 * doc->num_selections, count) - 1 : 0;
  const SelectPoint* p = Points(doc);
  const int32_t moving = amount >= 0 ? last : 0, anchor = amount >= 0 ? 0 : last;
  // The floor of 0 keeps a result of -1 from being taken for the selection start.
  const int32_t new_offset = sxClampOffset(doc, std::max(0, p[moving].offset + amount));
  const int32_t fixed = p[anchor].offset;
  Release(doc);
  // Without ADD_SELECTION the result replaces the old ranges instead of joining them.
  sxSetSelectionOf(doc, std::min(new_offset, fixed), std::max(new_offset, fixed), int16_t(modifiers & ~ADD_SELECTION));
}

// Compares the points in use rather than trusting their order, since a range may run backwards.
// Without ranges the loop is skipped and both bounds are the insertion point. Either output may be
// null.
void sxSelectionBounds(StylerDocument* doc, int32_t* begin, int32_t* end) {
  const SelectPoint* p = Points(doc);
  const int32_t count = GetMemorySize(doc->select_list.get());
  int32_t low = p[0].offset, high = p[0].offset;
  for (int32_t i = 0; i < 2 * doc->num_selections && i < count; i++) {
    low = std::min(low, p[i].offset);
    high = std::max(high, p[i].offset);
  }
  Release(doc);
  if (begin) *begin = low;
  if (end) *end = high;
}

bool sxHasSelectedRange(StylerDocument* doc) {
  // The count alone can't answer for the other case, as a counted range may have equal ends.
  if (doc->num_selections == 0) return false;
  int32_t begin = 0, end = 0;
  sxSelectionBounds(doc, &begin, &end);
  return begin != end;
}

void sxClearLineEnd(StylerDocument* doc) {
  SelectPoint* p = Points(doc);
  p[0].select_flags &= uint16_t(~SELECT_LINE_END);
  Release(doc);
}

// First passes over hidden runs, then steps bytewise to a character boundary. A point that need
// not move is left untouched and so keeps its location.
int16_t sxAdjustSelectPoint(StylerDocument* doc, SelectPoint* point) {
  const int32_t size = doc->text_size;
  const int32_t start = std::clamp(point->offset, 0, size);
  int32_t offset = start;
  const Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 0);
  // Copied out because the block is released on the next line, while the bounds are needed in the
  // last loop.
  const int32_t block_begin = block->begin, block_end = block->end;
  UnuseMemory(doc->textblocks.get());
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, offset);
  // Backward in the first half of a character of several bytes, else forward.
  const StyleInfo* style = walk.cur_style.get();
  const int32_t char_size = std::max<int32_t>(style ? style->char_bytes + 1 : 1, 1);
  // With 3-byte characters, remainder 1 gives 2 < 3 and goes back, remainder 2 gives 4 and goes
  // forward. The remainder counts from the start of the style run and is taken before hidden text
  // is skipped.
  const int32_t direction = ((offset - WalkRunStart(&walk)) % char_size) * 2 < char_size ? -1 : 1;
  if (doc->attributes & kAttrHideHidden) {
    // Goes forward run by run to the first visible one; hidden text reaching the end of the
    // document puts the point at the text size.
    while (offset < size && walk.cur_style && walk.cur_style->styles[kHidden]) {
      if (!sxNextStyleRun(doc, &walk) || WalkRunStart(&walk) >= size) {
        offset = size;
        break;
      }
      offset = WalkRunStart(&walk);
    }
  }
  sxEndStyleWalk(doc, &walk);
  constexpr int32_t kInside = int32_t(kTypeLastByte | kTypeMiddleByte);
  // Within the point's block only: a character never spans two blocks.
  for (int32_t steps = 0; steps < 16 && offset > block_begin && offset < block_end; steps++) {
    if (!(sxCharTypeAt(doc, offset, kInside) & kInside)) break;
    offset += direction;
  }
  if (offset == start) return 0;
  point->offset = offset;
  point->select_flags |= SELECT_STALE;
  return 1;
}

void sxUnitBounds(StylerDocument* doc, int16_t modifiers, int32_t offset, int32_t* begin, int32_t* end,
                  int16_t prefer_left) {
  int16_t m = int16_t(modifiers & 0xFF);
  // A style class gives way to any other unit: 0x42 becomes 0x02, a word. Other mixtures such as
  // 0x06 remain, match no case below and yield the offset itself, unlike WideningOf, which picks
  // the first bit.
  if ((m & 0x8E) && (m & STYLE_CLASS_SELECT)) m = int16_t(m & ~STYLE_CLASS_SELECT);
  const int16_t unit = int16_t(m & kWidening);
  int32_t first = offset, last = offset;
  switch (unit) {
    case WORD_SELECT:
      // Words alone follow the caller's prefer_left and the document's setting for blanks.
      UnitAround(doc, unit, offset, &first, &last, prefer_left, IncludeBlanks(doc));
      break;
    case PARAGRAPH_SELECT:
    case LINE_SELECT:
    case STYLE_CLASS_SELECT:
    case CONTROL_WORD_SELECT:
      UnitAround(doc, unit, offset, &first, &last, 1, 0);
      break;
    default:
      break;
  }
  if (begin) *begin = first;
  if (end) *end = last;
}

// Looks at neighbouring points across range borders as well. Ranges 3..5 and 5..9 give the points
// 3, 5, 5, 9: index 1 and 2 records to delete, which joins them to 3..9. A single range 4..4 gives
// 1, leaving one record as the insertion point. A call reports just the first such pair, and the
// caller has to delete the records to match the lowered count.
int16_t sxTidySelection(StylerDocument* doc, int16_t* index) {
  if (doc->num_selections == 0) return 0;
  const int32_t n = PointsInUse(doc);
  const SelectPoint* p = Points(doc);
  int32_t k = 0;
  while (k + 1 < n && p[k].offset != p[k + 1].offset) k++;
  Release(doc);
  if (k + 1 >= n) return 0;
  const int16_t result = doc->num_selections == 1 ? 1 : 2;
  doc->num_selections--;
  if (index) *index = int16_t(k);
  return result;
}

int16_t sxSelectionStale(StylerDocument* doc) {
  // A document without a list counts as not stale.
  if (!doc->select_list) return 0;
  const SelectPoint* p = Points(doc);
  int16_t stale = 0;
  for (int32_t i = 0, n = PointsInUse(doc); i < n && !stale; i++) stale = (p[i].select_flags & SELECT_STALE) != 0;
  Release(doc);
  return stale;
}

SelectPoint* sxLastSelectPair(StylerDocument* doc) {
  const int32_t count = GetMemorySize(doc->select_list.get());
  // Three ranges give index 4, held within the list's size.
  const int32_t at = doc->num_selections ? std::min<int32_t>(2 * (doc->num_selections - 1), count - 1) : 0;
  return Points(doc) + std::max(at, 0);
}

void sxSetSelection(StylerRef ref, int32_t begin, int32_t end, int16_t modifiers, int16_t draw_mode) {
  RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    const bool drawing = draw_mode != 0 && Active(doc);
    // The old hilite must go while the old points are still in place; after the change its area
    // could no longer be found from them. An inactive document changes its selection without
    // drawing.
    if (drawing) {
      sxSetupDrawPort(doc, nullptr, nullptr, 1);
      sxTurnOffHilite(doc, 0);
    }
    sxSetSelectionOf(doc, begin, end, modifiers);
    if (drawing) {
      sxDrawHiliteState(doc, kCaretDrawIfShown);
      if (doc->num_selections == 0) doc->caret_memory = LongPoint{0, 0};
      // Closes the drawing opened by sxSetupDrawPort, so it belongs to the same condition.
      Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
    }
    return 0;
  });
}

void sxGetSelection(StylerRef ref, int32_t* begin, int32_t* end) {
  RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    // With several ranges the result spans them all, including the unselected text between.
    sxSelectionBounds(doc, begin, end);
    return 0;
  });
}

int16_t sxNumSelections(StylerRef ref) {
  return int16_t(RunEditCall(ref, true, 0, [](StylerDocument* doc) { return int32_t(doc->num_selections); }));
}

void sxExtendSelection(StylerRef ref, int32_t amount, int16_t modifiers, int16_t draw_mode) {
  RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    const bool drawing = draw_mode != 0 && Active(doc);
    if (drawing) {
      sxSetupDrawPort(doc, nullptr, nullptr, 1);
      sxTurnOffHilite(doc, 0);
    }
    // Sits between hilite off and redraw for the same reason as in sxSetSelection.
    sxExtendSelectionOf(doc, amount, modifiers);
    if (drawing) {
      sxDrawHiliteState(doc, kCaretDrawIfShown);
      Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
    }
    return 0;
  });
}

}  // namespace textengine
