// Region algebra: the union of 1,000 random rectangles (one UnionRgn each, as a caller would add them),
// and sect and diff of two such regions, against a brute-force bitmap of the same 1024x768 area in the
// same run (target: the union under 20 ms and at most 10x the bitmap's); and the same rectangles' band
// lists merged all at once (UnionAll), as the Toolbox stand-in joins many regions at once. Every figure is
// CPU time, best of five, printed with the machine's load.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "macshim/memory/Memory.h"
#include "fair_timing.h"
#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Quickdraw.h"


namespace {

constexpr int kWidth = 1024, kHeight = 768, kRects = 1000;

std::vector<Rect> RandomRects(std::mt19937& random) {
  std::vector<Rect> rects(kRects);
  for (Rect& r : rects) {
    const int left = int(random() % (kWidth - 64)), top = int(random() % (kHeight - 64));
    r = Rect{SInt16(top), SInt16(left), SInt16(top + 1 + random() % 64), SInt16(left + 1 + random() % 64)};
  }
  return rects;
}

RgnHandle UnionOf(const std::vector<Rect>& rects) {
  RgnHandle all = NewRgn(), one = NewRgn();
  for (const Rect& r : rects) {
    RectRgn(one, &r);
    MacUnionRgn(all, one, all);
  }
  DisposeRgn(one);
  return all;
}

std::vector<uint8_t> BitmapOf(const std::vector<Rect>& rects) {
  std::vector<uint8_t> bits(size_t(kWidth) * kHeight);
  for (const Rect& r : rects)
    for (int v = r.top; v < r.bottom; ++v) std::fill(bits.begin() + v * kWidth + r.left, bits.begin() + v * kWidth + r.right, 1);
  return bits;
}

// The best of five runs of `work`, in CPU milliseconds.
template <class F>
double Best(F work) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) best = std::min(best, 1e3 * bench::CpuSecondsOf(work));
  return best;
}

volatile uint32_t sink;

}  // namespace

int main() {
  std::mt19937 random(30);
  const std::vector<Rect> setA = RandomRects(random), setB = RandomRects(random);
  const double unionTime = Best([&] { DisposeRgn(UnionOf(setA)); });
  const double bitmapUnion = Best([&] { sink = BitmapOf(setA)[size_t(kWidth) * 100]; });
  const double sweep = Best([&] {
    std::vector<macshim::qd::BandRegion> parts;
    parts.reserve(setA.size());
    for (const Rect& r : setA) parts.push_back(macshim::qd::BandRegion::FromRect(r));
    sink = uint32_t(macshim::qd::UnionAll(std::move(parts)).bands.size());
  });

  RgnHandle a = UnionOf(setA), b = UnionOf(setB), out = NewRgn();
  const double sect = Best([&] { SectRgn(a, b, out); });
  const double diff = Best([&] { DiffRgn(a, b, out); });
  const std::vector<uint8_t> bitsA = BitmapOf(setA), bitsB = BitmapOf(setB);
  std::vector<uint8_t> bitsOut(bitsA.size());
  const double bitmapSect = Best([&] {
    for (size_t i = 0; i < bitsA.size(); ++i) bitsOut[i] = bitsA[i] & bitsB[i];
    sink = bitsOut[12345];
  });
  const double bitmapDiff = Best([&] {
    for (size_t i = 0; i < bitsA.size(); ++i) bitsOut[i] = bitsA[i] & !bitsB[i];
    sink = bitsOut[12345];
  });

  const std::string load = bench::Load();
  std::printf("union of %d rectangles   %8.2f ms (target < 20)   bitmap %8.2f ms   ratio %.1f (target <= 10)   "
              "region %u bytes  (%s)\n",
              kRects, unionTime, bitmapUnion, unionTime / bitmapUnion, unsigned(GetHandleSize(reinterpret_cast<Handle>(a))),
              load.c_str());
  std::printf("  the same merged at once %8.2f ms                 ratio %.1f (target <= 10)  (%s)\n", sweep,
              sweep / bitmapUnion, load.c_str());
  std::printf("sect of two such regions  %8.2f ms                 bitmap %8.2f ms  (%s)\n", sect, bitmapSect,
              load.c_str());
  std::printf("diff of two such regions  %8.2f ms                 bitmap %8.2f ms  (%s)\n", diff, bitmapDiff,
              load.c_str());
  DisposeRgn(a);
  DisposeRgn(b);
  DisposeRgn(out);
  return 0;
}
