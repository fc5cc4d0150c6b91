/*
 * Maps between container indexes, points and rectangles on one side and pages made by repeating a
 * document's page area on the other. One direction splits a container index into a part of the
 * page area and a repetition, then shifts that part's rectangle by whole page steps. The other
 * divides a point's distance from the first page by the same step, extent plus gap, and a
 * rectangle is located through its top left corner. The document's page area, repeat gap and info
 * flags drive both.
 */
#include "textengine/layout/page_repetition.h"

#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

// Keeps a page number in 16 bits as the engine's page numbers are.
int16_t Truncate16(int64_t value) { return int16_t(uint16_t(uint64_t(value))); }

}  // namespace

// Quotient and remainder by the part count do the split: with 3 parts, container 7 is part 1 of
// repetition 2, and a page 700 high with a gap of 20 gives a vertical offset of 1440. Without
// repetition the index comes back unchanged with a zero offset.
int16_t sxPageRepeatOffset(StylerDocument* doc, int32_t container, LongPoint* repeat_offset) {
  if (repeat_offset) *repeat_offset = LongPoint{0, 0};
  if (!PagesRepeat(doc)) return int16_t(container);
  Shape page_area = doc->page_area.get();
  int32_t parts = sxNumRectsInShape(page_area);
  // An area without parts must leave here, since the count is the divisor below.
  if (parts <= 0) return 0;
  int32_t part = container % parts;
  int32_t repetition = container / parts;
  if (repetition != 0 && repeat_offset) {
    Rectangle bounds;
    sxShapeBounds(page_area, &bounds);
    const LongPoint& gap = doc->doc_info.repeat_gap;
    int32_t flags = doc->doc_info.info_flags;
    if (flags & kInfoRepeatDown)
      repeat_offset->v = int32_t(int64_t(repetition) * (int64_t(bounds.bottom) - bounds.top + gap.v));
    if (flags & kInfoRepeatAcross)
      repeat_offset->h = int32_t(int64_t(repetition) * (int64_t(bounds.right) - bounds.left + gap.h));
  }
  return int16_t(part);
}

// A part outside the page area leaves an empty rectangle, which is still shifted by the repeat
// offset.
Rectangle sxRepeatedContainerRect(StylerDocument* doc, int32_t container) {
  Shape page = doc->page_area.get();
  LongPoint repeat{0, 0};
  const int16_t part = sxPageRepeatOffset(doc, container, &repeat);
  Rectangle r{0, 0, 0, 0};
  if (page && part >= 0 && part < sxNumRectsInShape(page)) GetMemoryRecord(page, part + 1, &r);
  sxOffsetRect(&r, repeat.h, repeat.v);
  return r;
}

// The gap after a page counts as that page: with a step of 720, 710 is on page 0 and 1500 on page
// 2. Only the step of the direction in use is filled in; the other is returned as 0.
int16_t PageOfPoint(StylerDocument* doc, const LongPoint* point, LongPoint* repeat_offset, int32_t* page_width,
                    int32_t* page_height, int32_t* max_bottom, int16_t unscroll) {
  Rectangle page;
  sxShapeBounds(doc->page_area.get(), &page);
  if (unscroll) sxOffsetRect(&page, WrapNeg(doc->logical_scroll.h), WrapNeg(doc->logical_scroll.v));
  const LongPoint& gap = doc->doc_info.repeat_gap;
  int64_t text_height = int64_t(doc->doc_bounds.bottom) - doc->doc_bounds.top;
  int64_t lowest = int64_t(page.top) + text_height + gap.v + doc->doc_info.page_extra - 1;
  LongPoint offset{0, 0};
  int64_t width_step = 0, height_step = 0;
  int16_t page_number;
  if (doc->doc_info.info_flags & kInfoRepeatDown) {
    height_step = int64_t(page.bottom) - page.top + gap.v;
    // Keeps the division below defined when extent and gap cancel out.
    if (height_step == 0) height_step = 1;
    int64_t v = point->v < lowest ? point->v : lowest;
    // A point above the first page lies on page 0, not on a negative page.
    page_number = v < page.top ? 0 : Truncate16((v - page.top) / height_step);
    offset.v = int32_t(page_number * height_step);
  } else {
    width_step = int64_t(page.right) - page.left + gap.h;
    if (width_step == 0) width_step = 1;
    page_number = point->h < page.left ? 0 : Truncate16((int64_t(point->h) - page.left) / width_step);
    offset.h = int32_t(page_number * width_step);
  }
  if (repeat_offset) *repeat_offset = offset;
  if (page_width) *page_width = int32_t(width_step);
  if (page_height) *page_height = int32_t(height_step);
  if (max_bottom) *max_bottom = int32_t(lowest);
  return page_number;
}

// Returns the first part that meets the rectangle, and also 0 when none does, so 0 alone doesn't
// prove a hit.
int16_t sxContainerOfRect(StylerDocument* doc, const Rectangle* rect, int16_t* out, LongPoint* repeat_offset) {
  LongPoint repeat{0, 0};
  int16_t page = 0;
  const bool repeating = PagesRepeat(doc);
  if (repeating) {
    const LongPoint corner{rect->top, rect->left};
    page = PageOfPoint(doc, &corner, &repeat, nullptr, nullptr, nullptr, 0);
  }
  Shape page_area = doc->page_area.get();
  const int16_t parts = sxNumRectsInShape(page_area);
  int16_t found = 0;
  for (int16_t k = 0; k < parts; k++) {
    Rectangle part;
    GetMemoryRecord(page_area, k + 1, &part);
    sxOffsetRect(&part, repeat.h, repeat.v);
    if (sxIntersectRect(&part, rect, nullptr)) {
      found = k;
      break;
    }
  }
  // Out receives the page number when pages repeat, otherwise the part index.
  if (out) *out = repeating ? page : found;
  if (repeat_offset) *repeat_offset = repeat;
  return found;
}

// Holds the document in use during the call, because PageOfPoint works on the bare pointer.
int16_t sxPageOfPoint(StylerRef ref, const LongPoint* point, LongPoint* repeat_offset, int32_t* page_width,
                      int32_t* page_height, int32_t* max_bottom, int16_t unscroll) {
  StylerDocument* doc = static_cast<StylerDocument*>(UseMemory(ref));
  int16_t page = PageOfPoint(doc, point, repeat_offset, page_width, page_height, max_bottom, unscroll);
  UnuseMemory(ref);
  return page;
}

}  // namespace textengine
