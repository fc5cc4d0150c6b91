// Pixel patterns ('ppat') from resource files: read, then painted with as pen and background.
#include "target_support.h"
#include "macshim/quickdraw/Quickdraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (fuzz::OpenWithResource('ppat', 128, data, size) <= 0) return 0;
  fuzz::DocumentWindow();
  PixPatHandle pattern = GetPixPat(128);
  if (!pattern) return 0;
  static Rect box;
  box = Rect{5, 5, 70, 90};
  PenPixPat(pattern);
  PaintRect(&box);
  BackPixPat(pattern);
  EraseRect(&box);
  PenNormal();
  DisposePixPat(pattern);
  return 0;
}
