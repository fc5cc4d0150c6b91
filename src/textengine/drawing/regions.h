// A document's areas (Shapes in 32-bit document coordinates) as QuickDraw regions of its device: the
// conversion, the upkeep of the device's regions as areas and scrolling change, clipping, bit scrolling
// with an accumulated uncovered region, erasing, the banded offscreen copy, the standard container proc,
// and the tracing of a picture's outline into a shape.
#pragma once
#include <cstdint>

#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/records.h"

namespace textengine {

// rgn = the union of the shape's parts, each cut to sect_rect, moved by (h, v), scaled when factor has a
// scale, narrowed to 16 bits and inset. A shape with no part gives an empty region.
void ShapeToRgn(Shape shape, int32_t h, int32_t v, const ScaleFactor* factor, int16_t inset,
                const Rectangle* sect_rect, RgnHandle rgn);
void sxShapeToRegion(Shape shape, const LongPoint* offset, const ScaleFactor* factor, int16_t inset, RgnHandle rgn);

void sxUpdateVisRegion(StylerDocument* doc, int16_t vis_changed, int16_t page_changed, int16_t exclude_changed,
                       int16_t reset_device);
void sxBuildVisRegion(StylerDocument* doc, const LongPoint* scroll);
void sxBuildClipRegion(StylerDocument* doc, Shape shape);
void sxClipToVisArea(StylerDocument* doc, Shape shape, int16_t build, int16_t from_stack);

void sxScrollBits(StylerDocument* doc, const Rectangle* rect, int32_t h, int32_t v, Rectangle* update_out,
                  int16_t accumulate);
void sxEraseRect(StylerGlobals* globals, const Rectangle* rect, const ScaleFactor* factor, const LongPoint* offset);

// The offscreen band protocol around the offscreen proc (hook slot 19).
void sxBeginOffscreenBand(StylerDocument* doc, const Rectangle* band, void* rect_arg, LongPoint* out, int16_t unused,
                          const LineStart* line, int16_t unused2);
int16_t sxEndOffscreenBand(StylerDocument* doc, int16_t container, const LineStart* line, LongPoint* out,
                           void* rect_arg, int16_t draw_mode);

// Hook slot 23; verb 2 erases the container's area, maybe in offscreen bands.
int16_t sxStandardContainerProc(StylerDocument* doc, int16_t container, Rectangle* rect, ScaleFactor* scale,
                                LongPoint* offset_extra, int16_t verb, int32_t* refcon);
enum : int16_t { kContainerErase = 2 };

// The rows of the picture's drawn pixels as one-row parts of result, in the picture frame's coordinates.
// accuracy (0..7) rounds the edges to multiples of 2^accuracy; 8 or more gives an empty shape.
void PictOutlineToShape(PicHandle pict, Shape result, int16_t accuracy);

}  // namespace textengine
