/*
 * Reads and sets the page and vis areas as rectangles, derives the document's bounds and height
 * from the page shape and the textblocks, and walks containers or style records to call the procs
 * attached to them. Functions that take a StylerRef lock the document with UseDocument and, once
 * that has succeeded, must reach UnuseDocument; those that take a StylerDocument work on one the
 * caller already holds. sxComputeDocBounds fills three edges of doc_bounds and sxComputeTextHeight
 * the fourth, the bottom. Memory borrowed with UseMemory or UseMemoryRecordAt is paired with an
 * UnuseMemory on the same ref.
 */
#include "textengine/document/areas.h"

#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/regions.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

constexpr int32_t kAttrGrowByExclusion = 0x00000100;

// A nil shape gives an all-zero rectangle, so callers need not test for a missing area.
Rectangle ShapeRect(Shape s) {
  Rectangle r{};
  if (s) sxShapeBounds(s, &r);
  return r;
}

// The part (from 0) of a shape as a rectangle.
Rectangle PartOf(Shape s, int32_t part) {
  Rectangle r{};
  // Parts start at record 1 of a shape, so part 0 is read from record 1. The helper of the same
  // name in containers.cpp counts from 1 instead.
  GetMemoryRecord(s, part + 1, &r);
  return r;
}

}  // namespace

// Either pointer may be nil. When ref yields no document neither rectangle is written, so a caller
// that can't rule this out must preset them.
void sxAreaBounds(StylerRef ref, Rectangle* page_bounds, Rectangle* vis_bounds) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  if (page_bounds) *page_bounds = ShapeRect(doc->page_area.get());
  if (vis_bounds) *vis_bounds = ShapeRect(doc->vis_area.get());
  UnuseDocument(ref);
}

// A nil rectangle leaves that area as it is. The shapes change first because the document bounds,
// the text marking and the region update that follow all depend on them.
void sxSetAreaBounds(StylerRef ref, const Rectangle* page_bounds, const Rectangle* vis_bounds) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  if (page_bounds) sxSetShapeRect(doc->page_area.get(), page_bounds);
  if (vis_bounds) {
    sxSetShapeRect(doc->vis_area.get(), vis_bounds);
    doc->vis_top_left = LongPoint{vis_bounds->top, vis_bounds->left};
  }
  sxComputeDocBounds(doc);
  // A read-only document keeps its layout: its text isn't marked, though change_ctr and the
  // regions are still updated.
  if (!(doc->attributes & kAttrReadOnly)) sxInvalSelect(doc, 0, doc->text_size);
  doc->change_ctr++;
  sxUpdateVisRegion(doc, vis_bounds != nullptr, page_bounds != nullptr, 0, 0);
  UnuseDocument(ref);
}

// The bottom is left alone here because it follows the text, not the page; sxComputeTextHeight
// sets it.
void sxComputeDocBounds(StylerDocument* doc) {
  Rectangle page = ShapeRect(doc->page_area.get());
  doc->doc_bounds.top = page.top;
  doc->doc_bounds.left = page.left;
  doc->doc_bounds.right = page.right;
}

// Takes the text's top from the first block and its bottom from the last, so there must be at
// least one block. With lay_out set, the last block is laid out first to make its bottom current,
// and the regions are rebuilt at the end.
void sxComputeTextHeight(StylerDocument* doc, int16_t lay_out) {
  MemoryRef blocks = doc->textblocks.get();
  const int32_t n = GetMemorySize(blocks);
  if (lay_out) {
    Textblock* last = static_cast<Textblock*>(UseMemoryRecordAt(blocks, n - 1, 0, 1));
    sxLayOutTextblock(doc, last, nullptr, 0);
    UnuseMemory(blocks);
  }
  const Textblock* first = static_cast<const Textblock*>(UseMemory(blocks));
  doc->text_top = first[0].bounds.top;
  int32_t text_bottom = first[n - 1].bounds.bottom;
  int32_t doc_bottom = text_bottom;
  // With these layout flags the last block need not be the lowest, so the document's bottom is the
  // maximum over the blocks. Bottoms of 300, 700 and 450 give doc_bottom 700, while text_bottom
  // stays 450.
  if (sxShapeLayoutFlags(doc->page_area.get()) & 0x1E)
    for (int32_t i = 0; i < n; i++)
      if (first[i].bounds.bottom > doc_bottom) doc_bottom = first[i].bounds.bottom;
  UnuseMemory(blocks);
  doc->doc_bounds.bottom = doc_bottom;
  // The last part grows with the text; not on repeating pages, whose parts are a page's template in
  // page coordinates, while the text's bottom lies on some later page.
  if (!(doc->doc_info.info_flags & kInfoOverflowRequest) && !PagesRepeat(doc)) {
    Shape page = doc->page_area.get();
    int32_t parts = sxNumRectsInShape(page);
    if (parts > 0) {
      // Because parts start at record 1, the part count is also the record number of the last
      // part.
      Rectangle* last = static_cast<Rectangle*>(UseMemoryRecordAt(page, parts, 0, 1));
      // The part stays at least one unit high: with top 200 and text ending at 150 the bottom
      // becomes 201, not 150.
      int32_t bottom = text_bottom > last->top ? text_bottom : last->top + 1;
      bool moved = last->bottom != bottom;
      last->bottom = bottom;
      UnuseMemory(page);
      if (moved) sxRecomputeShapeBounds(page);
    }
  }
  // This has to follow the assignment of the bottom above, which would otherwise overwrite what
  // the exclusion area contributes.
  if (doc->attributes & kAttrGrowByExclusion) {
    Rectangle exclusion = ShapeRect(doc->exclude_area.get());
    sxAccumulateRect(&exclusion, &doc->doc_bounds, &doc->doc_bounds);
  }
  if (lay_out) sxUpdateVisRegion(doc, 1, 1, 1, 0);
}

// The test for -1 must precede the one for negatives, or the selection start would turn into 0.
// The selection start is returned without being clamped here.
int32_t sxClampOffset(StylerDocument* doc, int32_t offset) {
  if (offset == -1) return sxSelectionStart(doc);
  if (offset < 0) return 0;
  return offset > doc->text_size ? doc->text_size : offset;
}

int32_t sxGetStylerRefID(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  int32_t id = doc->memory_id;
  UnuseDocument(ref);
  return id;
}

void sxSyncViewScale(StylerDocument* doc) { doc->view_scale = doc->scale; }

// The proc gets the part's rectangle in its own page coordinates, with the displacement of a
// repeated page passed separately in offset, added to extra. container_index is 0-based and the
// proc's number 1-based, so index 0 is announced as container 1.
int16_t sxCallContainerProc(StylerDocument* doc, int16_t container_index, const LongPoint* extra, int16_t verb,
                            ScaleFactor* scale, int32_t* refcon) {
  LongPoint offset{0, 0};
  int16_t part = sxPageRepeatOffset(doc, container_index, &offset);
  Rectangle rect = PartOf(doc->page_area.get(), part);
  if (extra) {
    offset.v = WrapAdd(offset.v, extra->v);
    offset.h = WrapAdd(offset.h, extra->h);
  }
  return Hook<kContainerProc>(doc)(doc, int16_t(container_index + 1), &rect, scale, &offset, verb, refcon);
}

// The first container is cut at the top by from, the last at the bottom by to. With from {1, 250}
// and to {3, 80}, and enough parts, container 1 is erased from 250 down, container 2 whole and
// container 3 down to 80.
void sxEraseContainerRange(StylerDocument* doc, ScaleFactor* scale, LongPoint* offset, const int32_t* from,
                           const int32_t* to) {
  Shape page = doc->page_area.get();
  const int32_t parts = sxNumRectsInShape(page);
  if (parts <= 0) return;
  const int32_t first = from ? from[0] : 0;
  // Pages that repeat downwards have indices beyond the part count: first 4 with 2 parts gives end
  // 7, so indices 4 to 6 are visited.
  const int32_t end = (doc->doc_info.info_flags & kInfoRepeatDown) ? first + parts + 1 : parts;
  // Without to, stop lies past end, so neither the loop's limit nor the cut at the bottom takes
  // effect.
  const int32_t stop = to ? to[0] : end + 1;
  const bool whole_vis = doc->doc_info.info_flags & kInfoOwnsPageColor;
  const Rectangle vis = ShapeRect(doc->vis_area.get());
  ContainerProc* proc = Hook<kContainerProc>(doc);
  int32_t refcon = 0, last_index = -1;
  Rectangle last_target{};
  for (int32_t j = first; j < end && j <= stop; j++) {
    LongPoint repeat{0, 0};
    int16_t part = sxPageRepeatOffset(doc, j, &repeat);
    if (!PagesRepeat(doc)) part = int16_t(j % parts);
    Rectangle target = whole_vis ? vis : PartOf(page, part);
    // Unlike sxCallContainerProc, the repeat displacement is applied to the rectangle itself, and
    // offset goes to the proc as the caller gave it.
    sxOffsetRect(&target, repeat.h, repeat.v);
    if (from && j == first) target.top = from[1];
    if (to && j == stop) target.bottom = to[1];
    if (target.top < target.bottom) {
      proc(doc, int16_t(j + 1), &target, scale, offset, kContainerBegin, &refcon);
      proc(doc, int16_t(j + 1), &target, scale, offset, kContainerEraseVerb, &refcon);
      last_index = j;
      last_target = target;
    }
  }
  // last_index is still -1 if every slice was empty, so no end call is made without a begin call
  // before it.
  if (last_index >= 0) proc(doc, int16_t(last_index + 1), &last_target, scale, offset, kContainerEnd, &refcon);
}

void sxEraseShape(StylerRef ref, Shape shape, ScaleFactor* scale, LongPoint* offset_extra, Rectangle* vis_bounds) {
  if (!shape || sxEmptyShape(shape)) return;
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  Rectangle bounds = ShapeRect(shape), target = vis_bounds ? *vis_bounds : bounds, sect;
  // If the shape lies wholly outside vis_bounds, neither the port bracket nor the container proc
  // is called.
  if (sxIntersectRect(&bounds, &target, &sect)) {
    Hook<kPortProc>(doc)(doc, kOpenBracket, &doc->device, &doc->page_color);
    ContainerProc* proc = Hook<kContainerProc>(doc);
    int32_t refcon = 0;
    proc(doc, 1, &sect, scale, offset_extra, kContainerBegin, &refcon);
    // The numbers passed while erasing count the parts of this shape, not the containers of the
    // page.
    for (int32_t part = 0, parts = sxNumRectsInShape(shape); part < parts; part++) {
      Rectangle r = PartOf(shape, part), erase = r;
      if (!vis_bounds || sxIntersectRect(&r, vis_bounds, &erase))
        proc(doc, int16_t(part + 1), &erase, scale, offset_extra, kContainerEraseVerb, &refcon);
    }
    proc(doc, 1, &bounds, scale, offset_extra, kContainerEnd, &refcon);
    Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
  }
  UnuseDocument(ref);
}

// Calls the copy (verb 0), delete (1) or activate (2) proc of each style whose run overlaps the
// range and whose class bits ask for it. a is a host pointer to a document and is used just for
// verb 0; f, g and h go to the activate proc alone.
void sxCallEmbedProcs(StylerDocument* doc, int32_t a, int16_t b, int32_t offset, int32_t length, int16_t verb,
                      int16_t f, int16_t g, int16_t h) {
  MemoryRef runs = doc->style_runs.get(), styles = doc->styles.get();
  if (!runs || !styles || !doc->textblocks) return;
  const int32_t range_end = offset + length;
  const int32_t n = GetMemorySize(runs);
  const uint32_t wanted = verb == 2 ? kClassWantsActivate : kClassWantsNotify;
  // The last run record serves merely as the end of the one before it, so it gets no call.
  for (int32_t i = 0; i + 1 < n; i++) {
    StyleRun run, next;
    GetMemoryRecord(runs, i, &run);
    GetMemoryRecord(runs, i + 1, &next);
    // Runs are in offset order. For runs at 0, 10 and 20 and the range 12 to 17, the first is
    // skipped because it ends at 10, the second is handled and the third ends the loop.
    if (next.offset <= offset) continue;
    if (run.offset >= range_end || run.offset >= doc->text_size) break;
    if (run.index >= GetMemorySize(styles)) continue;
    StyleInfo style;
    GetMemoryRecord(styles, run.index, &style);
    if (!(style.class_bits & wanted)) continue;
    // Activation starts at the run's own start even if that lies before the range; copying and
    // deleting start inside it. In a run from 10 with offset 12, that is 10 against 12.
    int32_t position = verb == 2 ? run.offset : (run.offset > offset ? run.offset : offset);
    Textblock* block = sxLocateTextblock(doc, position, nullptr, 0, 1);
    int32_t piece_end = block->end;
    if (next.offset < piece_end) piece_end = next.offset;
    if (doc->text_size < piece_end) piece_end = doc->text_size;
    MemoryRef text_ref = block->text.get();
    uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref)) + (position - block->begin);
    StyleInfo* record = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, run.index, 0, 1));
    const int32_t piece = piece_end - position;
    if (verb == 0) {
      StyleProc<kStyleCopyNotifyProc>(record)(HostPointer<StylerDocument>(uint32_t(a)), doc, b, record, run.offset,
                                              position, text, piece);
    } else if (verb == 1) {
      StyleProc<kStyleDeleteNotifyProc>(record)(doc, b, record, run.offset, position, text, piece);
    } else {
      SelectPair active{position, range_end < next.offset ? range_end : next.offset};
      StyleProc<kStyleActivateProc>(record)(doc, record, &active, text, f, g, h);
    }
    // Three locks end here: the style record, the block's text, and the textblocks that
    // sxLocateTextblock left in use.
    UnuseMemory(styles);
    UnuseMemory(text_ref);
    UnuseMemory(doc->textblocks.get());
  }
}

// Calls the dispose procs of the records but doesn't release the lists themselves. Either list may
// be nil, and each record is locked just for its own call.
void sxDisposeStyleRecords(StylerDocument* doc, StylerGlobals* globals, int16_t reason, MemoryRef styles,
                           MemoryRef pars) {
  if (styles) {
    for (int32_t i = 0, n = GetMemorySize(styles); i < n; i++) {
      StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, i, 0, 1));
      StyleProc<kStyleDisposeProc>(style)(doc, globals, reason, styles, style);
      UnuseMemory(styles);
    }
  }
  if (pars) {
    for (int32_t i = 0, n = GetMemorySize(pars); i < n; i++) {
      ParInfo* par = static_cast<ParInfo*>(UseMemoryRecordAt(pars, i, 0, 1));
      ParProc<kParDisposeProc>(par)(doc, reason, pars, par);
      UnuseMemory(pars);
    }
  }
}

// Copies at most 3 bytes; a length outside 1 to 3 counts as 3. The result is the number of bytes
// before the zero. "ab" with length 3 stores the zero too and returns 2, while "abcd" stores three
// bytes, returns 3 and leaves dst without a terminator.
int16_t sxCopyShortString(const char* src, char* dst, int16_t length) {
  if (length <= 0 || length > 3) length = 3;
  for (int16_t i = 0; i < length; i++) {
    dst[i] = src[i];
    if (src[i] == 0) return i;
  }
  return length;
}

// Compares just the low 8 bits of byte, so -1 finds 0xFF. The text is indexed from the block's own
// start, not from the document's.
int16_t sxCountCharInBlock(const Textblock* block, int16_t byte) {
  MemoryRef text = block->text.get();
  const int32_t length = block->end - block->begin;
  const uint8_t* bytes = static_cast<const uint8_t*>(UseMemory(text));
  int32_t count = 0;
  for (int32_t i = 0; i < length; i++) count += bytes[i] == uint8_t(byte);
  UnuseMemory(text);
  return int16_t(count);
}

}  // namespace textengine
