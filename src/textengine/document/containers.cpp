/*
 * Edits and queries the rectangles of the page area (containers) and of the exclusion area, keeps
 * a list of refcons in step with each, and maps text offsets to containers and back. Public calls
 * count positions from 1, which is also a part's record number in its shape; refcon lists and the
 * container field of line records count from 0. An edit that inserts, removes or swaps parts
 * checks its arguments, syncs the refcon list and then changes shape and list alike.
 * sxLocateSelectPoint supplies the line on which the offset-to-container lookup relies.
 */
#include "textengine/document/containers.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/regions.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/text_direction.h"
#include "textengine/styles/justify.h"

// Every change ends the same way: the area's bounds recomputed, the regions rebuilt, change_ctr + 1, and
// the text from the change's start offset marked for layout. A start offset is found before the
// shapes change where the old rectangle decides it, and after where the new one does. Painting the
// changed text (draw_mode) belongs to the drawing code: here the text is only marked.

namespace textengine {
namespace {

// The bits of select_flags that sxLocateSelectPoint carries over; the others are cleared and
// worked out anew.
constexpr uint16_t kSelectKeptFlags = 0x003C;
// The margin added on each side of a changed exclusion before it is tested against the text.
constexpr int32_t kExclusionGrow = 16;

// Parts of a shape; an empty exclusion area has none.
int32_t PartsOf(Shape s) { return s ? sxNumRectsInShape(s) : 0; }
int32_t ExclusionCount(StylerDocument* doc) {
  Shape s = doc->exclude_area.get();
  return !s || sxEmptyShape(s) ? 0 : PartsOf(s);
}
// k is the record number and so counts from 1, unlike the 0-based helper of the same name in
// areas.cpp.
Rectangle PartOf(Shape s, int32_t k) {
  Rectangle r{};
  GetMemoryRecord(s, k, &r);
  return r;
}
void PutPart(Shape s, int32_t k, const Rectangle& r) {
  std::memcpy(UseMemoryRecordAt(s, k, 0, 1), &r, sizeof r);
  UnuseMemory(s);
}

// Brings a refcon list to count entries: missing ones 0, extra ones cut off.
void SyncRefcons(MemoryRef refcons, int32_t count) {
  const int32_t n = GetMemorySize(refcons);
  if (n < count) AppendMemory(refcons, count - n, 1);
  else if (n > count) SetMemorySize(refcons, count);
}
// The list can lag behind the shape, since sxSetAreaBounds replaces the page shape without
// touching it. Syncing before an edit or a lookup makes positions mean the same in both.
void SyncContainerRefcons(StylerDocument* doc) { SyncRefcons(doc->container_refcons.get(), PartsOf(doc->page_area.get())); }
void SyncExclusionRefcons(StylerDocument* doc) { SyncRefcons(doc->exclusion_refcons.get(), ExclusionCount(doc)); }

// The shape's bounds come first because sxComputeDocBounds reads them, and the regions are rebuilt
// last from the new state.
void PageChanged(StylerDocument* doc) {
  sxRecomputeShapeBounds(doc->page_area.get());
  sxComputeDocBounds(doc);
  sxUpdateVisRegion(doc, 0, 1, 1, 0);
}
// An empty area has no parts to take bounds from, so just the regions are rebuilt.
void ExclusionChanged(StylerDocument* doc) {
  Shape s = doc->exclude_area.get();
  if (!sxEmptyShape(s)) sxRecomputeShapeBounds(s);
  sxUpdateVisRegion(doc, 0, 1, 1, 0);
}
// The text from start on is laid out again.
void Relay(StylerDocument* doc, int32_t start) {
  // A start at the end of the text, the answer for "nothing affected", marks nothing.
  if (start < doc->text_size) sxInvalSelect(doc, start, doc->text_size);
}
void Finish(StylerDocument* doc) { doc->change_ctr++; }

void GetRect(StylerDocument* doc, Shape s, int32_t count, int16_t position, int16_t include_scroll,
             int16_t include_scale, Rectangle* out) {
  *out = Rectangle{};
  if (position < 1 || position > count) return;
  Rectangle r = PartOf(s, position);
  // Scrolling moves the rectangle against the scroll amount: with a vertical scroll of 30, a top
  // of 100 is reported as 70.
  if (include_scroll) sxOffsetRect(&r, WrapNeg(doc->logical_scroll.h), WrapNeg(doc->logical_scroll.v));
  // A scale of 0 means unscaled.
  if (include_scale && doc->scale.scale) {
    LongPoint about = include_scroll ? doc->logical_scroll : LongPoint{0, 0};
    sxScaleRect(&doc->scale, &about, &r);
  }
  *out = r;
}

// Takes the point back from view to document coordinates, undoing the steps of GetRect in reverse:
// first the scale, by its negated factor, then the scroll. Unscaled with a vertical scroll of 30,
// a point at 70 is tested at 100.
int16_t PtIn(StylerDocument* doc, Shape s, const LongPoint* point, const LongPoint* inset_extra) {
  LongPoint p = *point;
  if (doc->scale.scale) {
    sxScaleLong(WrapNeg(doc->scale.scale), doc->scale.origin_h, &p.h);
    sxScaleLong(WrapNeg(doc->scale.scale), doc->scale.origin_v, &p.v);
  }
  p.h = WrapAdd(p.h, doc->logical_scroll.h);
  p.v = WrapAdd(p.v, doc->logical_scroll.v);
  return sxPtInShape(s, &p, nullptr, inset_extra, nullptr);
}

// Leaves the list in use; the caller must call UnuseMemory once done with the pointer.
int32_t* Refcon(MemoryRef refcons, int32_t index) { return static_cast<int32_t*>(UseMemoryRecordAt(refcons, index, 0, 1)); }

// A refcon by its 1-based position; 0 for a position outside the list, where setting does nothing.
int32_t RefconAt(MemoryRef refcons, int16_t position) {
  int32_t value = 0;
  if (position >= 1 && position <= GetMemorySize(refcons)) GetMemoryRecord(refcons, position - 1, &value);
  return value;
}

void SetRefconAt(MemoryRef refcons, int16_t position, int32_t refcon) {
  if (position < 1 || position > GetMemorySize(refcons)) return;
  *Refcon(refcons, position - 1) = refcon;
  UnuseMemory(refcons);
}

// The new entries go before index at, so a position that counts the parts staying ahead can be
// passed unchanged. An index past the end appends.
void InsertRefcons(MemoryRef refcons, int32_t at, int32_t count, int32_t value) {
  at = std::clamp(at, 0, GetMemorySize(refcons));
  int32_t* slot = static_cast<int32_t*>(InsertMemory(refcons, at, count));
  for (int32_t i = 0; i < count; i++) slot[i] = value;
  UnuseMemory(refcons);
}

// size must not exceed the 16 bytes of tmp. Both records are reached through one lock, and a and b
// are record numbers, so shapes and refcon lists need different ones for the same part.
void SwapRecords(MemoryRef ref, int32_t a, int32_t b, int32_t size) {
  char* base = static_cast<char*>(UseMemory(ref));
  char tmp[16];
  std::memcpy(tmp, base + a * size, size_t(size));
  std::memcpy(base + a * size, base + b * size, size_t(size));
  std::memcpy(base + b * size, tmp, size_t(size));
  UnuseMemory(ref);
}

// Leaves the textblocks in use; each caller pairs it with an UnuseMemory on the same ref.
Textblock* Blocks(StylerDocument* doc) { return static_cast<Textblock*>(UseMemory(doc->textblocks.get())); }

// The first line record of block whose container index is container (0-based); -1 for none.
int32_t LineInContainer(const Textblock& block, int32_t container) {
  MemoryRef ref = block.lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(ref));
  int32_t found = -1;
  for (int32_t k = 0, n = GetMemorySize(ref); k < n && records[k].line_flags != kLineTerminator; k++)
    if (records[k].container == container) {
      // The answer is a document offset, not a record number: a block beginning at 500 whose
      // matching line starts at 42 gives 542.
      found = block.begin + records[k].offset;
      break;
    }
  UnuseMemory(ref);
  return found;
}

// Wraps a StylerRef call: the locked document, or the given answer for a ref that is none.
#define WITH_DOC(ref, answer)             \
  StylerDocument* doc = UseDocument(ref); \
  if (!doc) return answer;

}  // namespace

// ---- where a change takes effect ----

int32_t sxContainerTextStart(StylerDocument* doc, int32_t container) {
  // container is 1-based. For the first container the whole text is affected, so no block is
  // searched for.
  if (container <= 1) {
    sxInvalSelect(doc, 0, doc->text_size);
    return 0;
  }
  MemoryRef blocks = doc->textblocks.get();
  const Textblock* first = Blocks(doc);
  int32_t start = doc->text_size;
  for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) {
    // last_line.container is 0-based, so this finds the first block that ends in the container
    // before the changed one or later. For container 3 the threshold is 1, the second container. A
    // block waiting for its rebuild ends the search whatever its last line says.
    if ((first[i].block_flags & TB_REBUILD) || first[i].last_line.container >= container - 2) {
      start = first[i].begin;
      break;
    }
  }
  UnuseMemory(blocks);
  Relay(doc, start);
  return start;
}

// Finds where a change to an exclusion at rect begins to affect the text, marks the text from
// there on, and returns that offset. It compares rect with the block bounds of the present layout,
// so it works for a rectangle being removed as well as for a new one.
int32_t sxExclusionTextStart(StylerDocument* doc, const Rectangle* rect) {
  Rectangle grown = *rect;
  // A negative inset widens the rectangle: one from 100 to 200 vertically is tested as 84 to 216.
  sxInsetRect(&grown, -kExclusionGrow, -kExclusionGrow);
  MemoryRef blocks = doc->textblocks.get();
  const Textblock* first = Blocks(doc);
  int32_t start = -1;
  Rectangle bounds{};
  for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) {
    // bounds is the union of the blocks so far, not one block's own, so an exclusion in a gap
    // between two blocks is still met.
    if (i == 0) bounds = first[i].bounds;
    else sxUnionRect(&bounds, &first[i].bounds, &bounds);
    Rectangle sect;
    if ((first[i].block_flags & TB_REBUILD) || sxSectOrTouchRect(&bounds, &grown, &sect)) {
      // Layout restarts one block before the one that was hit, except in the first block, which
      // has none before it.
      start = first[i].begin != 0 && i > 0 ? first[i - 1].begin : first[i].begin;
      break;
    }
  }
  UnuseMemory(blocks);
  // No block comes near the rectangle: nothing is marked, the height alone is recomputed, and the
  // end of the text is returned.
  if (start < 0) {
    sxComputeTextHeight(doc, 0);
    return doc->text_size;
  }
  Relay(doc, start);
  return start;
}

// ---- containers ----

int16_t sxNumContainers(StylerRef ref) {
  // WITH_DOC declares doc and returns the answer if ref yields none. After it, every way out has
  // to pass UnuseDocument.
  WITH_DOC(ref, 0)
  const int16_t n = int16_t(PartsOf(doc->page_area.get()));
  UnuseDocument(ref);
  return n;
}

void sxGetContainer(StylerRef ref, int16_t position, int16_t include_scroll, int16_t include_scale, Rectangle* out) {
  // Cleared before the document is locked, so that a bad ref also leaves an all-zero rectangle.
  if (out) *out = Rectangle{};
  WITH_DOC(ref, )
  if (out) GetRect(doc, doc->page_area.get(), PartsOf(doc->page_area.get()), position, include_scroll, include_scale, out);
  UnuseDocument(ref);
}

int16_t sxPtInContainer(StylerRef ref, const LongPoint* point, const LongPoint* inset_extra) {
  WITH_DOC(ref, 0)
  const int16_t part = point ? PtIn(doc, doc->page_area.get(), point, inset_extra) : 0;
  UnuseDocument(ref);
  return part;
}

// position is the number of containers that stay ahead of the new one: 0 puts it first, the
// current count puts it last. A full shape or a position out of range leaves the document
// untouched.
void sxInsertContainer(StylerRef ref, const Rectangle* rect, int16_t position, int32_t refcon, int16_t) {
  WITH_DOC(ref, )
  Shape page = doc->page_area.get();
  const int32_t count = PartsOf(page);
  if (!rect || position < 0 || position > count || count >= kMaxShapeParts) {
    UnuseDocument(ref);
    return;
  }
  SyncContainerRefcons(doc);
  // With position 1 the rectangle becomes record 2 of the shape and the refcon entry 1 of its
  // list, both describing container 2.
  Rectangle* slot = static_cast<Rectangle*>(InsertMemory(page, position + 1, 1));
  *slot = *rect;
  UnuseMemory(page);
  InsertRefcons(doc->container_refcons.get(), position, 1, refcon);
  PageChanged(doc);
  sxContainerTextStart(doc, position + 1);
  Finish(doc);
  UnuseDocument(ref);
}

void sxRemoveContainer(StylerRef ref, int16_t position, int16_t) {
  WITH_DOC(ref, )
  Shape page = doc->page_area.get();
  const int32_t count = PartsOf(page);
  if (position < 1 || position > count || count <= 1) {  // the page area keeps one container
    UnuseDocument(ref);
    return;
  }
  SyncContainerRefcons(doc);
  // The same container is record position in the shape but entry position - 1 in the list; both
  // must go, or the refcons after it would belong to the wrong containers.
  DeleteMemory(page, position, 1);
  DeleteMemory(doc->container_refcons.get(), position - 1, 1);
  sxContainerTextStart(doc, position);
  PageChanged(doc);
  Finish(doc);
  UnuseDocument(ref);
}

// The number of containers doesn't change and the refcon stays with its position, so the list
// needs no sync here.
void sxReplaceContainer(StylerRef ref, const Rectangle* rect, int16_t position, int16_t) {
  WITH_DOC(ref, )
  Shape page = doc->page_area.get();
  if (!rect || position < 1 || position > PartsOf(page)) {
    UnuseDocument(ref);
    return;
  }
  sxContainerTextStart(doc, position);
  PutPart(page, position, *rect);
  sxContainerTextStart(doc, position);
  PageChanged(doc);
  Finish(doc);
  UnuseDocument(ref);
}

// The refcons move with their rectangles, so a refcon keeps identifying the same rectangle after
// the swap.
void sxSwapContainers(StylerRef ref, int16_t position1, int16_t position2, int16_t) {
  WITH_DOC(ref, )
  Shape page = doc->page_area.get();
  const int32_t count = PartsOf(page);
  if (position1 < 1 || position1 > count || position2 < 1 || position2 > count) {
    UnuseDocument(ref);
    return;
  }
  SyncContainerRefcons(doc);
  SwapRecords(page, position1, position2, sizeof(Rectangle));
  SwapRecords(doc->container_refcons.get(), position1 - 1, position2 - 1, 4);
  // Marking from both positions covers the earlier one whichever order the caller gave.
  sxContainerTextStart(doc, position1);
  sxContainerTextStart(doc, position2);
  PageChanged(doc);
  Finish(doc);
  UnuseDocument(ref);
}

int32_t sxGetContainerRefCon(StylerRef ref, int16_t position) {
  WITH_DOC(ref, 0)
  SyncContainerRefcons(doc);
  const int32_t value = RefconAt(doc->container_refcons.get(), position);
  UnuseDocument(ref);
  return value;
}

// A refcon affects neither layout nor drawing here, so nothing is marked and change_ctr stays as
// it is.
void sxSetContainerRefCon(StylerRef ref, int16_t position, int32_t refcon) {
  WITH_DOC(ref, )
  SyncContainerRefcons(doc);
  SetRefconAt(doc->container_refcons.get(), position, refcon);
  UnuseDocument(ref);
}

// Works out line_index, caret_h and the flags of a point from its offset. The block is located
// first, then the line record in it, then the horizontal distance from that line's start; the
// direction carets come last because they build on the finished point.
void sxLocateSelectPoint(StylerDocument* doc, SelectPoint* point) {
  int16_t index = 0;
  Textblock* block = sxLocateTextblock(doc, point->offset, &index, 1, 1);
  // Read before the mask below clears the flags; it is set again further on if it still applies.
  const bool line_end = (point->select_flags & SELECT_LINE_END) != 0;
  point->caret_h = 0;
  point->select_flags &= kSelectKeptFlags;
  const int32_t rel = point->offset - block->begin;
  MemoryRef lines = block->lines.get();
  LineStart* records = static_cast<LineStart*>(UseMemory(lines));
  int32_t k = 0;
  // At the block's start nothing needs measuring: the caret is at 0, or at the full width for a
  // right-to-left line.
  if (rel == 0) {
    point->caret_h = (records[0].line_flags & LINE_RIGHT_TO_LEFT) ? records[0].bounds.right - records[0].bounds.left : 0;
  } else {
    while (records[k + 1].line_flags != kLineTerminator && rel >= records[k + 1].offset) k++;
    // An offset on a line boundary belongs to two lines. With lines starting at 0, 20 and 45,
    // offset 20 is the start of the second line, but with the line-end flag it is the end of the
    // first, with 20 characters before the caret.
    if (line_end && k > 0 && rel == records[k].offset) {
      point->select_flags |= SELECT_LINE_END;
      k--;
    }
    LineStart& record = records[k];
    // Here the caret goes to the far edge of the record, without measuring characters.
    if (doc->text_size == 0 || ((record.line_flags & LINE_TAB) && point->offset == doc->text_size)) {
      point->caret_h = record.bounds.right - record.bounds.left;
    } else {
      const int32_t count = std::max(0, rel - record.offset);
      // A justified piece spreads its extra over all its blanks: measure all of it, as it is drawn.
      const int32_t extra = sxDecodeExtra(record.piece_extra);
      // In a justified piece from 20 to 45, a caret at 25 counts 5 characters but measures all 25;
      // measuring just 5 would spread the extra over too few blanks.
      const int32_t measured = extra != 0 ? std::max(count, records[k + 1].offset - record.offset) : count;
      MemoryRef locs = sxBuildCharLocs(doc, block, &record, int16_t(std::min(measured, 0x7FFF)), int16_t(extra), 0);
      const int32_t* positions = static_cast<const int32_t*>(UseMemory(locs));
      // The index is held to the last location, and the first is subtracted because caret_h is
      // relative to the line's start.
      point->caret_h = positions[std::min(count, GetMemorySize(locs) - 1)] - positions[0];
      UnuseMemory(locs);
      // The locations were built for this call alone, so they are disposed of here, after their
      // lock has ended.
      DisposeMemory(locs);
    }
  }
  UnuseMemory(lines);
  point->line_index = uint16_t(k);
  sxDirectionCarets(doc, block, point);
  UnuseMemory(doc->textblocks.get());
}

// Keeps a point's stored line if it can still be trusted and locates the point again otherwise. It
// is stale when flagged so, when its block awaits a rebuild or relayout or has no lines, or when
// its line index lies beyond the block's lines.
void sxLocateIfStale(StylerDocument* doc, SelectPoint* point) {
  bool stale = (point->select_flags & SELECT_STALE) != 0;
  if (!stale) {
    const Textblock* block = sxLocateTextblock(doc, std::clamp(point->offset, 0, doc->text_size), nullptr, 0, 0);
    MemoryRef lines = block->lines.get();
    if ((block->block_flags & (TB_REBUILD | TB_RELAYOUT | TB_NO_LINES)) || !lines) {
      stale = true;
    } else {
      const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
      int32_t terminator = 0;
      const int32_t n = GetMemorySize(lines);
      while (terminator < n && records[terminator].line_flags != kLineTerminator) terminator++;
      // The terminator's own index is a place for a point too: the end of the text after a final break.
      stale = point->line_index > terminator || point->line_index >= n;
      UnuseMemory(lines);
    }
    // The lock taken by the lookup ends before sxLocateSelectPoint, which does its own lookup.
    UnuseMemory(doc->textblocks.get());
  }
  if (stale) sxLocateSelectPoint(doc, point);
}

int16_t sxCharToContainer(StylerRef ref, int32_t offset) {
  WITH_DOC(ref, 0)
  SelectPoint point{};
  if (offset == -1 && doc->select_list && GetMemorySize(doc->select_list.get()) > 0) {
    // For -1 the first selection point is copied with its flags, so a caret shown at the end of a
    // line counts for that line's container. The selection itself isn't changed.
    GetMemoryRecord(doc->select_list.get(), 0, &point);
  } else {
    point.offset = sxClampOffset(doc, offset);
    // A point made from a bare offset has no line yet; the stale flag forces it to be located.
    point.select_flags = SELECT_STALE;
  }
  sxLocateIfStale(doc, &point);
  Textblock* block = sxLocateTextblock(doc, point.offset, nullptr, 0, 1);
  LineStart record;
  MemoryRef lines = block->lines.get();
  // The line index is held to the last record, since the point may stand on the terminator.
  GetMemoryRecord(lines, std::min<int32_t>(point.line_index, GetMemorySize(lines) - 1), &record);
  UnuseMemory(doc->textblocks.get());
  UnuseDocument(ref);
  return int16_t(record.container + 1);
}

// Returns the offset of the first line in a container, or -1 if no line lies there: the text may
// end earlier, or the layout may have passed the container over.
int32_t sxContainerToChar(StylerRef ref, int16_t position) {
  WITH_DOC(ref, -1)
  MemoryRef blocks = doc->textblocks.get();
  Textblock* first = Blocks(doc);
  int32_t result = -1;
  for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) {
    // The block must be laid out before its last line is read, or the test below would use an
    // outdated container.
    if (first[i].block_flags & (TB_REBUILD | TB_RELAYOUT)) sxLayOutTextblock(doc, first + i, nullptr, 1);
    // The first block to reach the container settles the answer. For position 3, blocks ending in
    // containers 0, 1 and 3 lead to the third; if its lines lie in 1 and 3 alone, the result is
    // -1.
    if (first[i].last_line.container >= position - 1) {
      result = LineInContainer(first[i], position - 1);
      break;
    }
  }
  UnuseMemory(blocks);
  UnuseDocument(ref);
  return result;
}

// ---- exclusions ----

int16_t sxNumExclusions(StylerRef ref) {
  WITH_DOC(ref, 0)
  const int16_t n = int16_t(ExclusionCount(doc));
  UnuseDocument(ref);
  return n;
}

// An empty exclusion area counts 0 parts, so every position then gives an all-zero rectangle.
void sxGetExclusion(StylerRef ref, int16_t position, int16_t include_scroll, int16_t include_scale, Rectangle* out) {
  if (out) *out = Rectangle{};
  WITH_DOC(ref, )
  if (out) GetRect(doc, doc->exclude_area.get(), ExclusionCount(doc), position, include_scroll, include_scale, out);
  UnuseDocument(ref);
}

int16_t sxPtInExclusion(StylerRef ref, const LongPoint* point, const LongPoint* inset_extra) {
  WITH_DOC(ref, 0)
  const int16_t part = point && ExclusionCount(doc) ? PtIn(doc, doc->exclude_area.get(), point, inset_extra) : 0;
  UnuseDocument(ref);
  return part;
}

// position counts the exclusions that stay ahead, as for containers, and refcon is stored at the
// same place in its list.
void sxInsertExclusion(StylerRef ref, const Rectangle* rect, int16_t position, int32_t refcon, int16_t) {
  WITH_DOC(ref, )
  Shape area = doc->exclude_area.get();
  const int32_t count = ExclusionCount(doc);
  if (!rect || !area || position < 0 || position > count || count >= kMaxShapeParts) {
    UnuseDocument(ref);
    return;
  }
  SyncExclusionRefcons(doc);
  // An empty area takes its first rectangle through sxAddRectToShape; a record is inserted
  // directly just when there are parts already.
  if (count == 0) {
    sxAddRectToShape(area, rect);
  } else {
    Rectangle* slot = static_cast<Rectangle*>(InsertMemory(area, position + 1, 1));
    *slot = *rect;
    UnuseMemory(area);
  }
  InsertRefcons(doc->exclusion_refcons.get(), position, 1, refcon);
  ExclusionChanged(doc);
  sxExclusionTextStart(doc, rect);
  Finish(doc);
  UnuseDocument(ref);
}

void sxRemoveExclusion(StylerRef ref, int16_t position, int16_t) {
  WITH_DOC(ref, )
  Shape area = doc->exclude_area.get();
  const int32_t count = ExclusionCount(doc);
  if (!area || position < 1 || position > count) {
    UnuseDocument(ref);
    return;
  }
  if (count > 1) {
    SyncExclusionRefcons(doc);
    // The rectangle is copied before it is deleted, because it decides afterwards where the text
    // is affected.
    const Rectangle removed = PartOf(area, position);
    DeleteMemory(area, position, 1);
    DeleteMemory(doc->exclusion_refcons.get(), position - 1, 1);
    ExclusionChanged(doc);
    sxExclusionTextStart(doc, &removed);
  } else {
    // The last exclusion isn't deleted as a record: the shape is reset with a nil rectangle, the
    // refcon list emptied and the whole text marked.
    sxSetShapeRect(area, nullptr);
    SetMemorySize(doc->exclusion_refcons.get(), 0);
    ExclusionChanged(doc);
    sxInvalSelect(doc, 0, doc->text_size);
  }
  Finish(doc);
  UnuseDocument(ref);
}

void sxReplaceExclusion(StylerRef ref, const Rectangle* rect, int16_t position, int16_t) {
  WITH_DOC(ref, )
  Shape area = doc->exclude_area.get();
  if (!rect || !area || position < 1 || position > ExclusionCount(doc)) {
    UnuseDocument(ref);
    return;
  }
  const Rectangle old = PartOf(area, position);
  // Text is affected at both places: this call covers what flowed around the old rectangle, the
  // one after the change what must make way for the new one.
  sxExclusionTextStart(doc, &old);
  PutPart(area, position, *rect);
  ExclusionChanged(doc);
  sxExclusionTextStart(doc, rect);
  Finish(doc);
  UnuseDocument(ref);
}

// The area covered stays the same; the order of the parts and their refcons changes. The text at
// both rectangles is marked all the same.
void sxSwapExclusions(StylerRef ref, int16_t position1, int16_t position2, int16_t) {
  WITH_DOC(ref, )
  Shape area = doc->exclude_area.get();
  const int32_t count = ExclusionCount(doc);
  if (!area || position1 < 1 || position1 > count || position2 < 1 || position2 > count) {
    UnuseDocument(ref);
    return;
  }
  SyncExclusionRefcons(doc);
  SwapRecords(area, position1, position2, sizeof(Rectangle));
  SwapRecords(doc->exclusion_refcons.get(), position1 - 1, position2 - 1, 4);
  const Rectangle a = PartOf(area, position1), b = PartOf(area, position2);
  sxExclusionTextStart(doc, &a);
  sxExclusionTextStart(doc, &b);
  ExclusionChanged(doc);
  Finish(doc);
  UnuseDocument(ref);
}

// An exclusion without an entry gets 0 from the sync, and a position out of range also gives 0, so
// the result can't tell these from a stored 0.
int32_t sxGetExclusionRefCon(StylerRef ref, int16_t position) {
  WITH_DOC(ref, 0)
  SyncExclusionRefcons(doc);
  const int32_t value = RefconAt(doc->exclusion_refcons.get(), position);
  UnuseDocument(ref);
  return value;
}

void sxSetExclusionRefCon(StylerRef ref, int16_t position, int32_t refcon) {
  WITH_DOC(ref, )
  SyncExclusionRefcons(doc);
  SetRefconAt(doc->exclusion_refcons.get(), position, refcon);
  UnuseDocument(ref);
}

// Inserts the parts of shape after the first position exclusions, in their own order and with
// refcon 0. A nil or empty shape changes nothing.
void sxInsertExclusionShape(StylerRef ref, int16_t position, Shape shape, int16_t) {
  WITH_DOC(ref, )
  Shape area = doc->exclude_area.get();
  const int32_t count = ExclusionCount(doc);
  if (!shape || !area || position < 0 || position > count || sxEmptyShape(shape)) {
    UnuseDocument(ref);
    return;
  }
  SyncExclusionRefcons(doc);
  // No more parts are taken than the area has room for; those beyond kMaxShapeParts are dropped
  // when inserting among existing ones.
  const int32_t n = std::min<int32_t>(PartsOf(shape), kMaxShapeParts - count);
  Rectangle bounds;
  // One rectangle around the whole shape stands for all its parts when the affected text is looked
  // up.
  sxShapeBounds(shape, &bounds);
  if (count == 0) {
    MemoryCopy(shape, area);
  } else {
    for (int32_t k = 0; k < n; k++) {
      const Rectangle r = PartOf(shape, k + 1);
      // With position 2, three parts land in records 3, 4 and 5; adding k keeps them from being
      // inserted in reverse.
      Rectangle* slot = static_cast<Rectangle*>(InsertMemory(area, position + 1 + k, 1));
      *slot = r;
      UnuseMemory(area);
    }
  }
  InsertRefcons(doc->exclusion_refcons.get(), position, n, 0);
  ExclusionChanged(doc);
  // Syncs once more, now against the changed area, so the list ends with one entry for each part
  // really there.
  SyncExclusionRefcons(doc);
  sxExclusionTextStart(doc, &bounds);
  Finish(doc);
  UnuseDocument(ref);
}

}  // namespace textengine
