// Bit transfer figures: CopyBits of 640x480 in srcCopy per second against memcpy of the same rows in
// the same run (target: at least half the memcpy rate), and a 2x copy of 320x240 onto 640x480.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "rate.h"

using bench::Rate;

namespace {

volatile uint32_t sink;

GWorldPtr MakeWorld(SInt16 width, SInt16 height) {
  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds{0, 0, height, width};
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
  return world.get();
}

}  // namespace

int main() {
  GWorldPtr from = MakeWorld(640, 480), into = MakeWorld(640, 480);
  if (!from || !into) return 1;
  SetGWorld(into, nullptr);
  PixMap* src = from->portPixMap.get()->get();
  PixMap* dst = into->portPixMap.get()->get();
  const int srcStride = src->rowBytes & 0x3FFF, dstStride = dst->rowBytes & 0x3FFF;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      reinterpret_cast<uint32_t*>(src->baseAddr.get() + y * srcStride)[x] = uint32_t(x * 31 + y * 17) & 0xFFFFFF;

  // The baseline: the same rows copied with memcpy.
  const double rows = Rate([&](int i) {
    for (int y = 0; y < 480; ++y) std::memcpy(dst->baseAddr.get() + y * dstStride, src->baseAddr.get() + y * srcStride, 640 * 4);
    sink = reinterpret_cast<uint32_t*>(dst->baseAddr.get())[i];
  });
  const BitMap* srcBits = GetPortBitMapForCopyBits(from);
  const BitMap* dstBits = GetPortBitMapForCopyBits(into);
  const Rect whole{0, 0, 480, 640}, quarter{0, 0, 240, 320};
  const double copy = Rate([&](int) { CopyBits(srcBits, dstBits, &whole, &whole, srcCopy, nullptr); });
  const double scaled = Rate([&](int) { CopyBits(srcBits, dstBits, &quarter, &whole, srcCopy, nullptr); });
  const double ored = Rate([&](int) { CopyBits(srcBits, dstBits, &whole, &whole, srcOr, nullptr); });

  std::printf("memcpy rows 640x480          %10.0f /s\n", rows);
  std::printf("CopyBits srcCopy 640x480     %10.0f /s   %.2f of memcpy (target >= 0.5)\n", copy, copy / rows);
  std::printf("CopyBits 2x 320x240->640x480 %10.0f /s   %.2f of memcpy\n", scaled, scaled / rows);
  std::printf("CopyBits srcOr 640x480       %10.0f /s   %.2f of memcpy\n", ored, ored / rows);
  DisposeGWorld(from);
  DisposeGWorld(into);
  return 0;
}
