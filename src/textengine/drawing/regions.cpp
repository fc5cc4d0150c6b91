/*
 * Turns a document's areas into QuickDraw regions held in its device and combines them into the
 * clip for drawing. Area changes go through sxUpdateVisRegion, which rebuilds the regions
 * unscrolled and sets the device flags; sxClipToVisArea then picks or builds the clip, and
 * sxBuildClipRegion rebuilds when the document's scroll differs from built_scroll. Areas uncovered
 * by sxScrollBits gather in scroll_rgn, which narrows the clip until a device reset empties it.
 * Offscreen bands run as a begin call followed by end calls until one returns 1, with their state
 * kept in the globals. scratch_rgn is shared working space and holds nothing between calls.
 */
#include "textengine/drawing/regions.h"

#include <cstring>

#include "macshim/memory/Memory.h"
#include "textengine/core/hooks.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

// Also the upper bound on the rounds of the band loop in sxStandardContainerProc.
constexpr int32_t kMaxPages = 32768;  // page numbers are 16-bit: no walk goes further

// A scale of 0 means no scaling, the same as a null factor.
bool HasScale(const ScaleFactor* factor) { return factor && factor->scale != 0; }
const ScaleFactor* ViewScale(StylerDocument* doc) { return &doc->view_scale; }
bool Attr(const StylerDocument* doc, int32_t bit) { return (doc->attributes & bit) != 0; }
// The same condition under which sxUpdateVisRegion sets kDeviceRepeatingPages; the two must stay
// in step.
bool RepeatingPagesClip(const StylerDocument* doc) {
  return PagesRepeat(doc) && !(doc->doc_info.info_flags & kInfoPagesNeverClip);
}
RgnHandle R(const RgnField& field) { return field.get(); }

// into = a copy of add when into is empty, else their union.
void Collect(RgnHandle into, RgnHandle add) {
  if (EmptyRgn(into))
    MacCopyRgn(add, into);
  else
    MacUnionRgn(into, add, into);
}

// The Toolbox rectangle of an engine rectangle moved by offset and scaled.
Rect ScaledRect(const Rectangle* rect, const ScaleFactor* factor, const LongPoint* offset) {
  Rectangle r = *rect;
  // The scaling call takes the offset itself, so the offset is added separately only when there is
  // no scale.
  if (HasScale(factor))
    sxScaleRectToRect(factor, rect, &r, offset);
  else if (offset)
    sxOffsetRect(&r, offset->h, offset->v);
  Rect out;
  RectangleToRect(&r, nullptr, &out);
  return out;
}

// The vis area's bounds with bottom and right unscaled by the view scale, about top and left.
Rectangle UnscaledVisBounds(StylerDocument* doc) {
  Rectangle vis;
  sxShapeBounds(doc->vis_area.get(), &vis);
  if (HasScale(&doc->view_scale)) {
    // Negating the scale gives the inverse factor, as sxStandardContainerProc also relies on.
    int32_t inverse = WrapNeg(doc->view_scale.scale);
    sxScaleLong(inverse, vis.top, &vis.bottom);
    sxScaleLong(inverse, vis.left, &vis.right);
  }
  return vis;
}

// The vis region cut to the repetitions of the page area that the visible area meets.
void CutVisToRepeatedPages(StylerDocument* doc, const LongPoint* scroll) {
  StylerDevice& device = doc->device;
  Rectangle vis_bounds = UnscaledVisBounds(doc);
  Rectangle page_bounds;
  sxShapeBounds(doc->page_area.get(), &page_bounds);
  // The page lookup works in scrolled coordinates, so the scroll is added to the corner here and
  // taken off the page position found.
  LongPoint corner{WrapAdd(vis_bounds.top, scroll->v), WrapAdd(vis_bounds.left, scroll->h)};
  LongPoint page_from;
  int32_t step_h = 0, step_v = 0;
  int16_t repetition = PageOfPoint(doc, &corner, &page_from, &step_h, &step_v, nullptr, 0);
  page_from.v = WrapSub(page_from.v, scroll->v);
  page_from.h = WrapSub(page_from.h, scroll->h);
  int32_t page_number = int32_t(repetition) + 1;
  RgnHandle collected = NewRgn();
  PageMarginsProc* margins_proc = Hook<kPageMarginsProc>(doc);
  for (int32_t pages = 0; pages < kMaxPages; pages++) {
    // Ordered top, left, bottom, right. They are zeroed again for each page, so a proc that leaves
    // them alone gives the whole page.
    int32_t margins[4] = {0, 0, 0, 0};
    margins_proc(doc, page_number, margins);
    Rectangle sect{WrapAdd(page_bounds.top, margins[0]), WrapAdd(page_bounds.left, margins[1]),
                   WrapSub(page_bounds.bottom, margins[2]), WrapSub(page_bounds.right, margins[3])};
    // The margins are relative to the unmoved page area, which works because ShapeToRgn cuts each
    // part before it moves and scales it.
    ShapeToRgn(doc->page_area.get(), page_from.h, page_from.v, ViewScale(doc), 0, &sect, R(device.scratch_rgn));
    Collect(collected, R(device.scratch_rgn));
    // Tested after collecting, so at least one page is always taken; a page past the edge does no
    // harm because the final intersection drops it. With page top 0, a vertical step of 800 and
    // visible bottom 1000, the pages at 0, 800 and 1600 are collected and the walk ends there. The
    // 64-bit sums keep a page far down from wrapping round to a negative position.
    if (int64_t(vis_bounds.bottom) < int64_t(page_bounds.top) + page_from.v ||
        int64_t(vis_bounds.right) < int64_t(page_bounds.left) + page_from.h)
      break;
    // A step that does not move forward would never reach the end of the visible area.
    if (step_h < 0 || step_v < 0 || (step_h == 0 && step_v == 0)) break;
    page_from.h = WrapAdd(page_from.h, step_h);
    page_from.v = WrapAdd(page_from.v, step_v);
  }
  // Narrows vis_rgn in place, so it must hold the freshly built visible area on entry, as
  // sxBuildVisRegion sees to.
  SectRgn(R(device.vis_rgn), collected, R(device.vis_rgn));
  DisposeRgn(collected);
}

}  // namespace

void ShapeToRgn(Shape shape, int32_t h, int32_t v, const ScaleFactor* factor, int16_t inset,
                const Rectangle* sect_rect, RgnHandle rgn) {
  int32_t parts = sxNumRectsInShape(shape);
  if (parts <= 0) {
    SetEmptyRgn(rgn);
    return;
  }
  // LongPoint holds v first, the reverse of the parameter order.
  const LongPoint offset{v, h};
  RgnHandle part_rgn = nullptr;
  // Stays in use until the UnuseMemory after the loop, so the loop must be left by break and not
  // by return.
  const Rectangle* rects = static_cast<const Rectangle*>(UseMemory(shape));
  // Entry 0 is not one of the parts; they run from 1 to parts.
  for (int32_t i = 1; i <= parts; i++) {
    Rectangle r = rects[i];
    // A part wholly outside becomes an empty rectangle instead of being skipped, so that part 1
    // still replaces whatever rgn held before.
    if (sect_rect && !sxIntersectRect(&r, sect_rect, &r)) r = Rectangle{0, 0, 0, 0};
    Rect q;
    if (HasScale(factor)) {
      Rectangle scaled;
      sxScaleRectToRect(factor, &r, &scaled, &offset);
      RectangleToRect(&scaled, nullptr, &q);
    } else {
      RectangleToRect(&r, &offset, &q);
    }
    // Applied after scaling, so the inset is in device pixels whatever the view scale. A positive
    // value narrows each part on all four sides: left 10 and right 50 with inset 3 become 13 and
    // 47. A negative value widens it.
    if (inset) {
      q.left = int16_t(q.left + inset);
      q.top = int16_t(q.top + inset);
      q.right = int16_t(q.right - inset);
      q.bottom = int16_t(q.bottom - inset);
    }
    if (i == 1) {
      RectRgn(rgn, &q);
      continue;
    }
    // Made only from the second part on, so a shape of one rectangle needs no extra region.
    if (!part_rgn) part_rgn = NewRgn();
    if (!part_rgn) break;
    RectRgn(part_rgn, &q);
    MacUnionRgn(rgn, part_rgn, rgn);
  }
  UnuseMemory(shape);
  if (part_rgn) DisposeRgn(part_rgn);
}

// ShapeToRgn without a cutting rectangle; a null offset leaves the shape where it is.
void sxShapeToRegion(Shape shape, const LongPoint* offset, const ScaleFactor* factor, int16_t inset, RgnHandle rgn) {
  if (sxEmptyShape(shape)) {
    SetEmptyRgn(rgn);
    return;
  }
  ShapeToRgn(shape, offset ? offset->h : 0, offset ? offset->v : 0, factor, inset, nullptr, rgn);
}

// Call after an area has changed, with a flag for each area concerned. The regions are built here
// for scroll 0; sxBuildClipRegion later brings them to the current scroll.
void sxUpdateVisRegion(StylerDocument* doc, int16_t vis_changed, int16_t page_changed, int16_t exclude_changed,
                       int16_t reset_device) {
  StylerDevice& device = doc->device;
  // Done before the printing test, so a reset also lifts the confinement to the uncovered area
  // while printing.
  if (reset_device) SetEmptyRgn(R(device.scroll_rgn));
  if (Attr(doc, kAttrPrinting)) return;
  const bool repeating = PagesRepeat(doc);
  const bool never_clip = doc->doc_info.info_flags & kInfoPagesNeverClip;
  if (page_changed || exclude_changed) {
    SetEmptyRgn(R(device.page_rgn));
    if (!never_clip) {
      // Repeating pages have no page region of their own: page_rgn stays empty and the pages are
      // cut out of vis_rgn, which must therefore be rebuilt too.
      if (repeating)
        vis_changed = 1;
      else
        sxShapeToRegion(doc->page_area.get(), &device.origin, ViewScale(doc), 0, R(device.page_rgn));
    }
    if (sxEmptyShape(doc->exclude_area.get()))
      SetEmptyRgn(R(device.exclude_rgn));
    else
      sxShapeToRegion(doc->exclude_area.get(), &device.origin, ViewScale(doc), doc->doc_info.exclusion_inset,
                      R(device.exclude_rgn));
    // The regions above were placed with the origin alone, so the scroll they stand for is 0. Any
    // other document scroll then makes sxBuildClipRegion rebuild them.
    device.built_scroll = LongPoint{0, 0};
    std::memset(device.built_scroll_extra, 0, sizeof device.built_scroll_extra);
  }
  if (!vis_changed && !page_changed && !exclude_changed) return;
  // An empty page or exclude region clears its flag, and sxBuildClipRegion then leaves it out;
  // intersecting with an empty page region would clip everything away.
  device.flags = (EmptyRgn(R(device.page_rgn)) ? 0 : kDevicePageRegion) |
                 (EmptyRgn(R(device.exclude_rgn)) ? 0 : kDeviceExcludeRegion) |
                 (repeating && !never_clip ? kDeviceRepeatingPages : 0);
  if (vis_changed) sxBuildVisRegion(doc, &device.built_scroll);
}

// The visible area follows the view scale only under kAttrScaledDrawing, whereas the page and
// exclude areas always follow it. The scroll matters only for repeating pages, since the visible
// area itself does not scroll.
void sxBuildVisRegion(StylerDocument* doc, const LongPoint* scroll) {
  StylerDevice& device = doc->device;
  sxShapeToRegion(doc->vis_area.get(), &device.origin, Attr(doc, kAttrScaledDrawing) ? ViewScale(doc) : nullptr, 0,
                  R(device.vis_rgn));
  if (RepeatingPagesClip(doc)) CutVisToRepeatedPages(doc, scroll);
}

// Leaves the result in clip_rgn: the visible region, cut to shape if there is one, then to the
// page region, less the exclude region. Setting it on the port is left to sxClipToVisArea.
void sxBuildClipRegion(StylerDocument* doc, Shape shape) {
  StylerDevice& device = doc->device;
  const LongPoint scroll = doc->logical_scroll;
  if (scroll.v != device.built_scroll.v || scroll.h != device.built_scroll.h) {
    // Scrolling forward moves document content back on the device: origin 20 and scroll 100 put
    // document position 0 at -80 before scaling.
    LongPoint build_offset{WrapSub(device.origin.v, scroll.v), WrapSub(device.origin.h, scroll.h)};
    device.flags &= ~kDeviceExcludeRegion;
    const bool excluding = !sxEmptyShape(doc->exclude_area.get());
    if (excluding || (device.flags & kDeviceRepeatingPages)) {
      // Repeating pages are cut into vis_rgn at a given scroll, so a new scroll means building it
      // again from the visible area.
      sxBuildVisRegion(doc, &scroll);
      if (excluding) {
        sxShapeToRegion(doc->exclude_area.get(), &build_offset, ViewScale(doc), doc->doc_info.exclusion_inset,
                        R(device.exclude_rgn));
        device.flags |= kDeviceExcludeRegion;
      }
    } else if (!(doc->doc_info.info_flags & kInfoPagesNeverClip)) {
      sxShapeToRegion(doc->page_area.get(), &build_offset, ViewScale(doc), 0, R(device.page_rgn));
      device.flags |= kDevicePageRegion;
    }
  }
  if (shape) {
    // shape is taken as already scaled: it is moved by the origin only, with neither view scale
    // nor scroll.
    sxShapeToRegion(shape, &device.origin, nullptr, 0, R(device.clip_rgn));
    SectRgn(R(device.clip_rgn), R(device.vis_rgn), R(device.clip_rgn));
  } else {
    MacCopyRgn(R(device.vis_rgn), R(device.clip_rgn));
  }
  if (device.flags & kDevicePageRegion) SectRgn(R(device.clip_rgn), R(device.page_rgn), R(device.clip_rgn));
  if (device.flags & kDeviceExcludeRegion) DiffRgn(R(device.clip_rgn), R(device.exclude_rgn), R(device.clip_rgn));
  // Recorded last, so the next call at the same scroll skips the rebuilding and only combines the
  // regions.
  device.built_scroll = scroll;
}

void sxClipToVisArea(StylerDocument* doc, Shape shape, int16_t build, int16_t from_stack) {
  if (Attr(doc, kAttrPrinting)) return;
  StylerDevice& device = doc->device;
  MemoryRef stack = device.port_stack.get();
  // Record 0 is the state saved first. Putting its clip back lets the intersection below start
  // from that clip and not from one narrowed by later calls.
  if (from_stack && stack && GetMemorySize(stack) > 0) {
    PortState outermost;
    GetMemoryRecord(stack, 0, &outermost);
    if (outermost.clip) SetClip(outermost.clip.get());
  }
  RgnHandle target;
  if (shape) {
    // With build the shape is combined with the visible, page and exclude regions; without it the
    // shape alone becomes the clip, subject to the steps below.
    if (build)
      sxBuildClipRegion(doc, shape);
    else
      sxShapeToRegion(shape, &device.origin, Attr(doc, kAttrScaledDrawing) ? ViewScale(doc) : nullptr, 0,
                      R(device.clip_rgn));
    target = R(device.clip_rgn);
  } else if (device.flags & (kDevicePageRegion | kDeviceExcludeRegion | kDeviceRepeatingPages)) {
    sxBuildClipRegion(doc, nullptr);
    target = R(device.clip_rgn);
  } else {
    target = R(device.vis_rgn);
  }
  // Unless kAttrNoClipIntersect is set, the new clip can only narrow the port's present one. The
  // result goes to scratch_rgn because target may be vis_rgn itself, which must stay intact.
  if (!Attr(doc, kAttrNoClipIntersect)) {
    GetClip(R(device.scratch_rgn));
    SectRgn(target, R(device.scratch_rgn), R(device.scratch_rgn));
    target = R(device.scratch_rgn);
  }
  if (EmptyRgn(R(device.scroll_rgn))) {
    SetClip(target);
    return;
  }
  // Until the uncovered area has been redrawn, drawing is confined to it.
  RgnHandle confined = NewRgn();
  if (!confined) return;
  SectRgn(target, R(device.scroll_rgn), confined);
  SetClip(confined);
  DisposeRgn(confined);
}

void sxScrollBits(StylerDocument* doc, const Rectangle* rect, int32_t h, int32_t v, Rectangle* update_out,
                  int16_t accumulate) {
  StylerDevice& device = doc->device;
  Rect scroll_rect;
  RectangleToRect(rect, nullptr, &scroll_rect);
  RgnHandle uncovered = NewRgn();
  if (!uncovered) return;
  RGBColor saved_back{};
  bool back_set = false;
  MemoryRef stack = device.port_stack.get();
  // ScrollRect fills the uncovered area with the port's background colour. Unless the document
  // owns its page colour, the colour of the first saved port state is used for that and the
  // current one is put back afterwards.
  if (!(doc->doc_info.info_flags & kInfoOwnsPageColor) && stack && GetMemorySize(stack) > 0) {
    PortState outermost;
    GetMemoryRecord(stack, 0, &outermost);
    GetBackColor(&saved_back);
    RGBBackColor(&outermost.back_color);
    back_set = true;
  }
  // QuickDraw takes 16-bit distances, so larger ones are clamped and do not wrap into a scroll the
  // other way.
  ScrollRect(&scroll_rect, sxClampToShort(h), sxClampToShort(v), uncovered);
  if (back_set) RGBBackColor(&saved_back);
  Rect bounds;
  GetRegionBounds(uncovered, &bounds);
  // Only the bounding box: scrolling a 100 by 100 rectangle by 10 both ways uncovers an L shape
  // whose box is the full 100 by 100. The exact region goes to scroll_rgn below.
  if (update_out) RectToRectangle(&bounds, update_out);
  if (accumulate) Collect(R(device.scroll_rgn), uncovered);
  DisposeRgn(uncovered);
}

// Emptiness is tested on the unscaled rectangle. The erasing uses the current port, with its clip
// and background, so the caller must have set these.
void sxEraseRect(StylerGlobals*, const Rectangle* rect, const ScaleFactor* factor, const LongPoint* offset) {
  if (sxEmptyRect(rect)) return;
  Rect r = ScaledRect(rect, factor, offset);
  EraseRect(&r);
}

void sxBeginOffscreenBand(StylerDocument* doc, const Rectangle* band, void*, LongPoint* out, int16_t,
                          const LineStart* line, int16_t) {
  if (out) *out = LongPoint{0, 0};
  // Any state but 0 makes sxStandardContainerProc erase directly, so the erase call below does not
  // start a band inside this band.
  doc->globals->offscreen_state = -1;
  Rectangle rect = *band;
  int32_t refcon = 0;
  Hook<kContainerProc>(doc)(doc, int16_t(line ? line->container : 0), &rect, nullptr, nullptr, kContainerErase,
                            &refcon);
}

// Finishes one band and, if part of the bounds is left, begins the next. Returns 0 while bands
// remain and 1 after the last, so callers repeat drawing and this call until they get 1.
int16_t sxEndOffscreenBand(StylerDocument* doc, int16_t container, const LineStart* line, LongPoint* out,
                           void* rect_arg, int16_t draw_mode) {
  StylerGlobals* g = doc->globals.get();
  // Only state 1 means there are offscreen pixels to copy; the -1 set at the start of a band skips
  // the copy.
  if (g->offscreen_state == 1) {
    Rectangle target = g->offscreen_target;
    // Moves the band's top left corner to 0, 0: a target at top 120, left 30 gives -120 and -30.
    // The proc receives both by pointer, and the source rectangle is worked out from the values it
    // leaves.
    LongPoint adjust{WrapNeg(target.top), WrapNeg(target.left)};
    Hook<kOffscreenProc>(doc)(doc, 1, &g->default_device, &target, &adjust);
    StylerDevice* current = g->current_device ? g->current_device.get() : &doc->device;
    GrafPtr port = current->port.get();
    MacSetPort(port);
    // The copy is limited to the port's visible region within its clip, less empty_shape. The clip
    // region is reused to hold that shape once it has been intersected.
    RgnHandle mask = NewRgn();
    if (mask) {
      GetPortVisibleRegion(reinterpret_cast<CGrafPtr>(port), mask);
      RgnHandle clip = NewRgn();
      if (clip) {
        GetClip(clip);
        SectRgn(mask, clip, mask);
        if (!sxEmptyShape(g->empty_shape.get())) {
          sxShapeToRegion(g->empty_shape.get(), nullptr, nullptr, 0, clip);
          DiffRgn(mask, clip, mask);
        }
        DisposeRgn(clip);
      }
    }
    RGBColor fore{}, back{};
    // CopyBits tints what it copies with the port's colours; black on white keeps the pixels as
    // they were drawn.
    if (g->owns_ports) {
      GetForeColor(&fore);
      GetBackColor(&back);
      const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
      RGBForeColor(&black);
      RGBBackColor(&white);
    }
    Rectangle source = target;
    sxOffsetRect(&source, adjust.h, adjust.v);
    Rect from, to;
    RectangleToRect(&source, nullptr, &from);
    RectangleToRect(&target, nullptr, &to);
    const SInt16 mode = draw_mode == 6 ? srcOr : draw_mode == 7 ? srcXor : srcCopy;
    CopyBits(GetPortBitMapForCopyBits(reinterpret_cast<CGrafPtr>(g->default_device.port.get())),
             GetPortBitMapForCopyBits(reinterpret_cast<CGrafPtr>(port)), &from, &to, mode, mask);
    if (g->owns_ports) {
      RGBForeColor(&fore);
      RGBBackColor(&back);
    }
    if (mask) DisposeRgn(mask);
  }
  g->offscreen_state = 0;
  // Read from the globals again, since the local copy above may have been changed by the proc.
  // With bounds from 0 to 300 and a target ending at 100, the next band asked for runs from 100 to
  // 300.
  const Rectangle& target = g->offscreen_target;
  const Rectangle& bounds = g->offscreen_bounds;
  if (target.bottom < bounds.bottom) {
    Rectangle next{target.bottom, bounds.left, bounds.bottom, bounds.right};
    sxBeginOffscreenBand(doc, &next, rect_arg, out, 0, line, 0);
    return 0;
  }
  // The scratch memory is given back only when nobody holds it locked, as shrinking could move it
  // under a pointer in use.
  MemoryRef scratch = g->scratch_ref.get();
  if (scratch && HeaderOf(scratch)->lock_count == 0) ForceMinimumMemorySize(scratch);
  return 1;
}

// Verbs other than erase are returned unchanged. For an erase, 0 means that nothing of the
// rectangle was visible in the offscreen case, and 1 is returned otherwise.
int16_t sxStandardContainerProc(StylerDocument* doc, int16_t container, Rectangle* rect, ScaleFactor* scale,
                                LongPoint* offset_extra, int16_t verb, int32_t*) {
  if (verb != kContainerErase) return verb;
  if (sxEmptyRect(rect)) return 1;
  StylerGlobals* g = doc->globals.get();
  // A nonzero state means a band is already under way, perhaps begun further down in this very
  // function, so the erase goes straight to the current port.
  if (!Attr(doc, kAttrOffscreenDrawing) || g->offscreen_state != 0) {
    sxEraseRect(g, rect, scale, offset_extra);
    return 1;
  }
  Rectangle moved;
  sxScaleRectToRect(HasScale(scale) ? scale : nullptr, rect, &moved, offset_extra);
  Rectangle visible;
  sxShapeBounds(doc->vis_area.get(), &visible);
  // Brings the visible bounds into the coordinates of the moved rectangle before the two are
  // compared.
  if (offset_extra)
    sxOffsetRect(&visible, WrapAdd(offset_extra->h, doc->logical_scroll.h),
                 WrapAdd(offset_extra->v, doc->logical_scroll.v));
  if (HasScale(&doc->view_scale)) {
    ScaleFactor inverse = doc->view_scale;
    inverse.scale = WrapNeg(inverse.scale);
    sxScaleRect(&inverse, nullptr, &visible);
  }
  Rectangle cut;
  if (!sxIntersectRect(&moved, &visible, &cut)) return 0;
  LongPoint out;
  sxBeginOffscreenBand(doc, &cut, nullptr, &out, 0, nullptr, 0);
  // Each round must move the band down; a procedure that does not would keep this loop going for ever.
  for (int32_t rounds = 0; rounds < kMaxPages; rounds++) {
    // Taken before the call because ending a band also begins the next, which may change the
    // target. The first round is exempt from the progress test.
    int32_t before = g->offscreen_target.bottom;
    if (sxEndOffscreenBand(doc, container, nullptr, &out, nullptr, 5)) return 1;
    if (g->offscreen_target.bottom <= before && rounds > 0) break;
  }
  // Reached when the bands were given up early; without the reset, later erases would take the
  // direct path as if a band were still open.
  g->offscreen_state = 0;
  return 1;
}

namespace {

// Blank pixels before the first set one (from the left) or after the last (from the right) of a 1-bit row,
// rounded by the accuracy mask.
int32_t BlankRun(const uint8_t* row, int32_t row_bytes, bool from_left, uint16_t mask) {
  int32_t blank = 0;
  for (int32_t k = 0; k < row_bytes; k++) {
    uint8_t byte = row[from_left ? k : row_bytes - 1 - k];
    if (byte == 0) {
      blank += 8;
      continue;
    }
    // Counts the blank pixels within the first byte that has any set. The subtraction removes the
    // 24 upper zero bits of the widened byte: 0x10 gives 27 - 24 = 3 from the left and 4 from the
    // right.
    int32_t d = from_left ? __builtin_clz(uint32_t(byte)) - 24 : __builtin_ctz(uint32_t(byte));
    if (mask != 0xFFFF && d != 0) {
      int32_t half = (uint16_t(~mask) / 2) + 1;
      d = (d & mask) - ((d & half) ? 1 : 0);
    }
    return blank + d;
  }
  // A blank row gives the full band width, by which the caller recognises it.
  return blank;
}

}  // namespace

void PictOutlineToShape(PicHandle pict, Shape result, int16_t accuracy) {
  // Emptied before any test, so the early returns below leave an empty shape and not an old
  // outline.
  sxSetShapeRect(result, nullptr);
  if (accuracy >= 8 || !pict || !*pict) return;
  // Clears the low accuracy bits: 2 gives 0xFFFC, while 0 and negative values give 0xFFFF, for
  // which BlankRun does no rounding.
  const uint16_t mask = uint16_t(0xFFFF & ~((1u << (accuracy < 0 ? 0 : accuracy)) - 1));
  const Rect pic_frame = (*pict)->picFrame;
  const int32_t width = int32_t(pic_frame.right) - pic_frame.left;
  const int32_t height = int32_t(pic_frame.bottom) - pic_frame.top;
  if (width <= 0 || height <= 0) return;
  // Rounded to an even count and always wider than the picture: width 100 gives 12 + 1 + 1 = 14
  // bytes, a band of 112 pixels.
  const int32_t row_bytes = ((width / 8 + 1) + 1) & ~1;
  const int32_t band_width = row_bytes * 8;
  constexpr int32_t kBandRows = 32;
  // The stand-in draws into 32-bit pixels: the band is drawn there and read back as the 1-bit rows it
  // stands for (a pixel is set where the picture drew anything but white).
  uint8_t* bits = reinterpret_cast<uint8_t*>(NewPtrClear(row_bytes * kBandRows));
  const Rect band{0, 0, int16_t(kBandRows), int16_t(band_width)};
  GuestPtr<CGrafPort> world;
  if (!bits || NewGWorld(&world, 32, &band, nullptr, nullptr, 0) != noErr) {
    DisposePtr(reinterpret_cast<Ptr>(bits));
    return;
  }
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(reinterpret_cast<GrafPtr>(world.get()));
  // The whole picture is drawn each round, and the frame moves up 32 rows so that the next strip
  // lands in the band. Height 70 gives tops 0, -32 and -64 with 32, 32 and 6 rows read; the bottom
  // is then -26 and the loop ends.
  Rect real_frame{0, 0, int16_t(height), int16_t(width)};
  int32_t row_v = pic_frame.top;
  PixMapHandle pm = GetGWorldPixMap(world.get());
  while (real_frame.bottom > 0) {
    // Clears the strip drawn in the previous round, whose pixels would otherwise count as part of
    // this one.
    EraseRect(&band);
    DrawPicture(pict, &real_frame);
    const int32_t rows = real_frame.bottom < kBandRows ? real_frame.bottom : kBandRows;
    const PixMap* map = pm->get();
    // The top bits of rowBytes are flags, not length; dividing by 4 turns bytes into 32-bit
    // pixels.
    const int32_t stride = (map->rowBytes & 0x3FFF) / 4;
    for (int32_t y = 0; y < rows; y++, row_v++) {
      const uint32_t* pixels = reinterpret_cast<const uint32_t*>(map->baseAddr.get()) + ptrdiff_t(y) * stride;
      uint8_t* row = bits + y * row_bytes;
      std::memset(row, 0, size_t(row_bytes));
      for (int32_t x = 0; x < band_width; x++)
        if ((pixels[x] & 0xFFFFFF) != 0xFFFFFF) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
      int32_t first = BlankRun(row, row_bytes, true, mask);
      // The run from the right is counted from the band's edge, not the picture's. In a 112-pixel
      // band with pixels 10 to 19 set, the runs are 10 and 92, giving a part from 10 to 20. Gaps
      // between the outermost pixels of a row are covered as well.
      int32_t last = band_width - BlankRun(row, row_bytes, false, mask);
      if (first < band_width && first < last) {
        Rectangle part{row_v, pic_frame.left + first, row_v + 1, pic_frame.left + last};
        sxAddRectToShape(result, &part);
      }
    }
    real_frame.top = int16_t(real_frame.top - kBandRows);
    real_frame.bottom = int16_t(real_frame.bottom - kBandRows);
  }
  // The saved port must be current again before the offscreen world is disposed of, or the current
  // port would be one that no longer exists.
  MacSetPort(saved.get());
  DisposeGWorld(world.get());
  DisposePtr(reinterpret_cast<Ptr>(bits));
}

}  // namespace textengine
