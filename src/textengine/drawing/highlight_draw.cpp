/*
 * Turns a highlight shape into inverted screen rectangles, one shape part at a time. Each part is
 * matched to the container that holds it, the container proc is told when that container changes,
 * and the part is then scaled, scrolled, cut to the visible area and inverted. The current
 * container and its rectangle carry over between parts, so neighbouring parts in one container
 * share a single setup.
 */
#include "textengine/drawing/highlight_draw.h"

#include <algorithm>

#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/geometry.h"
#include "textengine/document/areas.h"
#include "textengine/drawing/device.h"
#include "textengine/layout/page_repetition.h"

namespace textengine {

namespace {

// The container number (across repetitions) that holds part, and its rectangle in document coordinates.
int16_t ContainerOf(StylerDocument* doc, const Rectangle* part, Rectangle* container_rect) {
  int16_t page = 0;
  LongPoint repeat{0, 0};
  const int16_t index = sxContainerOfRect(doc, part, &page, &repeat);
  Shape page_area = doc->page_area.get();
  const int16_t parts = sxNumRectsInShape(page_area);
  *container_rect = Rectangle{0, 0, 0, 0};
  // index counts from 0 but shape records count from 1; an index past the last part leaves the
  // rectangle empty.
  if (index < parts) GetMemoryRecord(page_area, index + 1, container_rect);
  sxOffsetRect(container_rect, repeat.h, repeat.v);
  // With repeating pages the number stays unique per page: 3 parts, page 2 and index 1 give 2 * 3
  // + 1 = 7.
  return PagesRepeat(doc) ? int16_t(page * parts + index) : index;
}

}  // namespace

void sxHiliteInvertRect(const Rectangle* r) {
  Rect qd;
  RectangleToRect(r, nullptr, &qd);
  const UInt8 saved = LMGetHiliteMode();
  // Set again for each rectangle, because QuickDraw puts the hilite bit back after a drawing call.
  LMSetHiliteMode(kHiliteInvertMode);
  MacInvertRect(&qd);
  LMSetHiliteMode(saved);
}

void sxStandardHiliteDrawProc(StylerDocument* doc, Shape hilite) {
  if (!hilite) return;
  StylerGlobals* g = doc->globals.get();
  // Hilite mode swaps the background colour with the highlight colour, so the port's background
  // must match the page.
  if (!sxIsDefaultBackColor(g, &doc->page_color)) RGBBackColor(&doc->page_color);
  const LongPoint scroll_adjust{WrapSub(doc->device.origin.v, doc->logical_scroll.v),
                                WrapSub(doc->device.origin.h, doc->logical_scroll.h)};
  Rectangle vis;
  sxShapeBounds(doc->vis_area.get(), &vis);
  sxOffsetRect(&vis, doc->device.origin.h, doc->device.origin.v);
  if (doc->attributes & kAttrScaledDrawing) sxScaleRect(&doc->view_scale, nullptr, &vis);

  const int16_t parts = sxNumRectsInShape(hilite);
  int16_t container = -1;
  Rectangle container_rect{0, 0, 0, 0};
  int32_t refcon = 0;
  for (int16_t k = 1; k <= parts; k++) {
    Rectangle part;
    GetMemoryRecord(hilite, k, &part);
    // The lookup is skipped while parts still touch the last container's rectangle; container
    // starts at -1 to force the first one.
    if (container < 0 || !sxIntersectRect(&part, &container_rect, nullptr)) {
      const int16_t holder = ContainerOf(doc, &part, &container_rect);
      if (holder != container) {
        container = holder;
        sxCallContainerProc(doc, container, &scroll_adjust, kContainerBegin, &doc->scale, &refcon);
        sxCallContainerProc(doc, container, &scroll_adjust, kContainerHilite, &doc->scale, &refcon);
      }
    }
    Rectangle moved;
    sxScaleRectToRect(&doc->scale, &part, &moved, &scroll_adjust);
    // Parts wholly above or below the view are dropped here; those outside it sideways end up with
    // left >= right and fail the last test.
    if (moved.bottom <= vis.top || moved.top >= vis.bottom) continue;
    moved.top = std::max(moved.top, vis.top);
    moved.bottom = std::min(moved.bottom, vis.bottom);
    moved.left = std::max(moved.left, vis.left);
    moved.right = std::min(moved.right, vis.right);
    if (moved.left < moved.right) sxHiliteInvertRect(&moved);
  }
  // Begin goes out at each container change, but End goes out once, and not at all for a shape
  // without parts.
  if (container >= 0) sxCallContainerProc(doc, container, &scroll_adjust, kContainerEnd, &doc->scale, &refcon);
}

}  // namespace textengine
