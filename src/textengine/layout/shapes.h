// Shapes: the engine's regions, kept as lists of rectangles in document coordinates. A Shape is a ref
// of 16-byte Rectangle records: record 0 is the bounds, records 1..n the parts. Every shape keeps at
// least two records; where its last part would go, it is emptied (two zero records) instead.
//
// Parts may overlap and keep their insertion order, except where an operation normalises: then no
// part lies inside another or continues another along a whole edge, parts are sorted by top, and the
// bounds are the union of the parts. A part without area (zero or negative height or width) covers
// nothing: it never intersects, touches, holds a point or widens a union.
#pragma once
#include <cstdint>

#include "textengine/core/geometry.h"
#include "textengine/core/memory.h"

namespace textengine {

typedef MemoryRef Shape;

// The cursor of a multi-part walk; sxStartShapeWalk locks the shape, UnuseMemory(shape) ends the walk.
struct ShapeWalker {
  Shape shape;
  int16_t num_parts;
  Rectangle* parts;   // part 1
  Rectangle* bounds;  // record 0
};

constexpr int32_t kMaxShapeParts = 32767;  // part counts are 16-bit everywhere

Shape sxRectToShape(MemoryGlobals* globals, const Rectangle* rect);
void sxSetShapeRect(Shape shape, const Rectangle* rect);
void sxDisposeShape(Shape shape);
int16_t sxEmptyShape(Shape shape);
int16_t sxEqualShapes(Shape a, Shape b);
void sxShapeBounds(Shape shape, Rectangle* out);
int16_t sxNumRectsInShape(Shape shape);
void sxAddRectToShape(Shape shape, const Rectangle* rect);
void sxMergeRectToShape(Shape shape, const Rectangle* rect);
int16_t sxSectShape(Shape a, Shape b, Shape result);
void sxDiffShape(Shape a, Shape b, Shape result);  // the area of b outside a
int16_t sxSectRectInShape(Shape shape, const Rectangle* rect, Rectangle* sect);
int16_t sxSectOrTouchRectInShape(Shape shape, const Rectangle* rect, Rectangle* sect);
int16_t sxRectInShape(Shape shape, const Rectangle* rect, const LongPoint* offset_extra, Rectangle* sect);
int16_t sxPtInShape(Shape shape, const LongPoint* point, const LongPoint* offset_extra, const LongPoint* inset_extra,
                    const ScaleFactor* factor);
void sxOffsetShape(Shape shape, int32_t h, int32_t v);
void sxInsetShape(Shape shape, int32_t h, int32_t v);
void sxStartShapeWalk(Shape shape, ShapeWalker* walker);
void sxRecomputeShapeBounds(Shape shape);

// Queries of line layout.
int16_t sxFitRectInShape(Shape shape, Rectangle* rect, int32_t min_width, int16_t* part_index,
                         const LongPoint* offset);
int16_t sxExcludedSpans(Shape shape, Rectangle* rect, int32_t min_gap, int32_t* lowest, MemoryRef spans);
int16_t sxShapeLayoutFlags(Shape shape);

}  // namespace textengine
