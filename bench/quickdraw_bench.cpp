// QuickDraw figures: PaintRect of 640x480 and FrameOval/PaintOval of 400x300 per second, against a plain
// fill loop over the same pixels in the same run (the rectangle's target: at least half the loop's rate).
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "rate.h"

using bench::Rate;

namespace {

volatile uint32_t sink;

}  // namespace

int main() {
  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds{0, 0, 480, 640};
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return 1;
  SetGWorld(world, nullptr);
  PixMap* pm = world->portPixMap.get()->get();
  uint32_t* pixels = reinterpret_cast<uint32_t*>(pm->baseAddr.get());
  const int stride = (pm->rowBytes & 0x3FFF) / 4;

  // The baseline: the same 640x480 pixels set row by row, the colour changing each call as PaintRect's does.
  const double loop = Rate([&](int i) {
    const uint32_t colour = i & 1 ? 0x00FFFFFF : 0;
    for (int y = 0; y < 480; ++y) std::fill_n(pixels + y * stride, 640, colour);
    sink = pixels[i];
  });
  Rect whole{0, 0, 480, 640};
  const double paintRect = Rate([&](int i) {
    ForeColor(i & 1 ? whiteColor : blackColor);
    PaintRect(&whole);
  });
  Rect oval{90, 120, 390, 520};
  ForeColor(blackColor);
  const double paintOval = Rate([&](int) { PaintOval(&oval); });
  const double frameOval = Rate([&](int) { FrameOval(&oval); });
  PenSize(4, 4);
  const double thickFrame = Rate([&](int) { FrameOval(&oval); });

  std::printf("fill loop 640x480         %10.0f /s\n", loop);
  std::printf("PaintRect 640x480         %10.0f /s   %.2f of the fill loop (target >= 0.5)\n", paintRect,
              paintRect / loop);
  std::printf("PaintOval 400x300         %10.0f /s   %.2f of the fill loop's pixel rate\n", paintOval,
              paintOval * (400.0 * 300) / (loop * 640.0 * 480));
  std::printf("FrameOval 400x300         %10.0f /s\n", frameOval);
  std::printf("FrameOval 400x300, pen 4  %10.0f /s\n", thickFrame);
  DisposeGWorld(world);
  return 0;
}
