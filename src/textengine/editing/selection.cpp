#include "textengine/editing/selection.h"

#include <algorithm>

#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/styles/style_runs.h"

namespace textengine {
namespace {

SelectPoint* Points(StylerDocument* doc) { return static_cast<SelectPoint*>(UseMemory(doc->select_list.get())); }
void Release(StylerDocument* doc) { UnuseMemory(doc->select_list.get()); }

SelectPoint StalePoint(int32_t offset) {
  SelectPoint p{};
  p.offset = offset;
  p.select_flags = SELECT_STALE;
  return p;
}

bool Active(const StylerDocument* doc) { return !(doc->attributes & kAttrInactive); }

}  // namespace

void sxSetSelectionOf(StylerDocument* doc, int32_t begin, int32_t end, int16_t modifiers) {
  doc->caret_memory = LongPoint{0, 0};
  begin = sxClampOffset(doc, begin);
  end = sxClampOffset(doc, end);
  MemoryRef list = doc->select_list.get();
  int32_t at = 0;
  if (modifiers & kAddSelection) {
    at = 2 * doc->num_selections;
    EnsureRoom(list, at + 2 - GetMemorySize(list));
    NoteEditChange();
    SetMemorySize(list, std::max(GetMemorySize(list), at + 2));
    doc->num_selections++;
  } else {
    NoteEditChange();
    if (GetMemorySize(list) > 2) SetMemorySize(list, 2);
    doc->num_selections = begin != end ? 1 : 0;
  }
  SelectPoint* p = Points(doc);
  p[at] = StalePoint(begin);
  p[at + 1] = StalePoint(end);
  Release(doc);
  if (doc->num_selections == 0) sxSyncInsertionStyle(doc);
}

int16_t sxCollapseSelection(StylerDocument* doc, int32_t offset) {
  offset = sxClampOffset(doc, offset);
  NoteEditChange();
  SelectPoint* p = Points(doc);
  if (p[0].offset != offset) {
    p[0] = StalePoint(offset);
    doc->caret_memory = LongPoint{0, 0};
  }
  Release(doc);
  doc->num_selections = 0;
  return 0;
}

void sxExtendSelectionOf(StylerDocument* doc, int32_t amount, int16_t modifiers) {
  const int32_t count = GetMemorySize(doc->select_list.get());
  const int32_t last = doc->num_selections ? std::min<int32_t>(2 * doc->num_selections, count) - 1 : 0;
  const SelectPoint* p = Points(doc);
  const int32_t moving = amount >= 0 ? last : 0, anchor = amount >= 0 ? 0 : last;
  const int32_t new_offset = sxClampOffset(doc, std::max(0, p[moving].offset + amount));
  const int32_t fixed = p[anchor].offset;
  Release(doc);
  sxSetSelectionOf(doc, std::min(new_offset, fixed), std::max(new_offset, fixed), int16_t(modifiers & ~kAddSelection));
}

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

void sxSetSelection(StylerRef ref, int32_t begin, int32_t end, int16_t modifiers, int16_t draw_mode) {
  RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
    const bool drawing = draw_mode != 0 && Active(doc);
    if (drawing) sxCaretVerb(doc, kCaretHide);
    sxSetSelectionOf(doc, begin, end, modifiers);
    if (drawing) sxCaretVerb(doc, kCaretDrawIfShown);
    return 0;
  });
}

void sxGetSelection(StylerRef ref, int32_t* begin, int32_t* end) {
  RunEditCall(ref, true, 0, [&](StylerDocument* doc) {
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
    if (drawing) sxCaretVerb(doc, kCaretHide);
    sxExtendSelectionOf(doc, amount, modifiers);
    if (drawing) sxCaretVerb(doc, kCaretDrawIfShown);
    return 0;
  });
}

}  // namespace textengine
