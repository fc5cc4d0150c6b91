// Regions from outside (pictures, resources, the object code's handles): set operations, tests and drawing.
#include "target_support.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  auto region = reinterpret_cast<RgnHandle>(fuzz::HandleOf(data, size));
  if (!region) return 0;
  fuzz::DocumentWindow();
  RgnHandle other = NewRgn();
  RgnHandle result = NewRgn();
  static Rect box;
  box = Rect{5, 5, 60, 90};
  // A plain rectangle as the partner, 55 high and 85 wide, which also contains the point tested
  // below.
  RectRgn(other, &box);
  static Rect bounds;
  GetRegionBounds(region, &bounds);
  (void)EmptyRgn(region);
  (void)PtInRgn(Point{20, 20}, region);
  (void)RectInRgn(&box, region);
  (void)MacEqualRgn(region, other);
  // One result region serves all four operations, each replacing the last outcome.
  SectRgn(region, other, result);
  MacUnionRgn(region, other, result);
  DiffRgn(other, region, result);
  MacXorRgn(region, other, result);
  PaintRgn(region);
  MacFrameRgn(region);
  // These two change the region itself, so they come after the operations and drawings that use it
  // as it was read.
  MacOffsetRgn(region, 3, -2);
  InsetRgn(region, 2, 2);
  DisposeRgn(result);
  DisposeRgn(other);
  DisposeRgn(region);
  return 0;
}
