// Bit transfer: CopyBits, CopyMask, CopyDeepMask and ScrollRect.
//
// Each destination pixel of dstRect takes the source pixel that the same place in srcRect holds
// (nearest pixel: column srcLeft + (x - dstLeft) * srcWidth / dstWidth, rounded down), so a 2x copy
// doubles every pixel and a copy of equal sizes moves pixels one for one. The destination area is
// dstRect cut by the destination's bounds, the port's visible and clip regions when the destination is
// the current port's bits, and the mask region; a destination pixel whose source lies outside the
// source's bounds is left alone.
//
// The modes work on 32-bit pixels as the pattern modes work on pattern bits, with the source's
// darkness as the bits (a black pixel is all ones): srcCopy paints the set bits in the foreground and
// the rest in the background colour, srcOr paints the set bits, srcXor inverts under them, srcBic
// paints them in the background colour; the "not" modes take the bits inverted. With a black
// foreground and a white background srcCopy is a plain copy, which runs as memmove.
#include "macshim/quickdraw/BitTransfer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "macshim/memory/Arena.h"
#include "macshim/quickdraw/PictureRecorder.h"

namespace macshim::qd {
namespace {

enum class Op { Copy, Or, Xor, Bic, Transparent };

struct Mode {
  Op op = Op::Copy;
  bool flip = false;
};

Mode ReduceMode(SInt16 mode) {
  mode = SInt16(mode & ~ditherCopy);
  if (mode == transparent) return {Op::Transparent, false};
  if (mode < 0 || mode > notPatBic) return {Op::Copy, false};  // arithmetic modes and hilite: see the header
  const Op ops[4] = {Op::Copy, Op::Or, Op::Xor, Op::Bic};
  return {ops[mode & 3], (mode & 4) != 0};
}

struct Colours {
  uint32_t fore = kBlackPixel;
  uint32_t back = kWhitePixel;
};

inline uint32_t Apply(const Mode& mode, const Colours& c, uint32_t s, uint32_t d) {
  uint32_t ink = ~s & kRgbMask;
  if (mode.flip) ink = s;
  switch (mode.op) {
    case Op::Copy: return (c.fore & ink) | (c.back & ~ink & kRgbMask);
    case Op::Or: return (c.fore & ink) | (d & ~ink & kRgbMask);
    case Op::Xor: return (d ^ ink) & kRgbMask;
    case Op::Bic: return (c.back & ink) | (d & ~ink & kRgbMask);
    case Op::Transparent: return s == c.back ? d : s;
  }
  return d;
}

// Mixes the moded pixel into the destination by the mask's darkness, component by component.
inline uint32_t Blend(uint32_t moded, uint32_t d, uint32_t mask) {
  if (mask == kBlackPixel) return moded;
  if (mask == kWhitePixel) return d;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t weight = 255 - ((mask >> shift) & 0xFF);
    const uint32_t a = (moded >> shift) & 0xFF, b = (d >> shift) & 0xFF;
    out |= ((a * weight + b * (255 - weight) + 127) / 255) << shift;
  }
  return out;
}

constexpr int32_t kOutside = INT32_MIN;

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// The scaled coordinate: where `at`, counted from `dstStart` in a span `dstSize` long, lands in a span
// `srcSize` long that starts at `srcStart`.
inline int Scale(int at, int dstStart, int dstSize, int srcStart, int srcSize) {
  if (dstSize == srcSize) return srcStart + (at - dstStart);
  return srcStart + int((int64_t(at - dstStart) * srcSize) / dstSize);
}

// The destination canvas, clipped by the current port's regions when it draws into that port's bits.
Canvas DestinationCanvas(const BitMap* dstBits) {
  GrafPtr port = CurrentPort();
  const BitMap* portBits = PortBits(port);
  if (portBits && dstBits && portBits->baseAddr.bits() == dstBits->baseAddr.bits() &&
      MacEqualRect(&portBits->bounds, &dstBits->bounds))
    return PortCanvas(port);
  return BitsCanvas(dstBits);
}

struct Job {
  const BitTransfer& t;
  Canvas canvas;
  Mode mode;
  Colours colours;
  bool plainCopy;   // srcCopy, black on white, no mask, no scaling, 32-bit source
  bool copyScaled;  // the same, scaled
  std::vector<int32_t> srcX;   // per destination column of the clip box: the source column, or kOutside
  std::vector<int32_t> maskX;  // and the mask column
};

void CopyRun(const Job& job, int y, int x0, int x1) {
  const BitTransfer& t = job.t;
  const int sy = Scale(y, t.dstRect.top, Height(t.dstRect), t.srcRect.top, Height(t.srcRect));
  if (sy < t.source.bounds.top || sy >= t.source.bounds.bottom) return;
  int my = 0;
  if (t.mask) {
    my = Scale(y, t.dstRect.top, Height(t.dstRect), t.maskRect.top, Height(t.maskRect));
    if (my < t.mask->bounds.top || my >= t.mask->bounds.bottom) return;
  }
  uint32_t* row = job.canvas.Row(y);
  const int base = job.canvas.clip.left;
  if (job.plainCopy) {
    // Columns whose source lies outside the source's bounds are cut off at either end.
    const int shift = t.srcRect.left - t.dstRect.left;
    x0 = std::max(x0, t.source.bounds.left - shift);
    x1 = std::min(x1, t.source.bounds.right - shift);
    if (x0 < x1) std::memmove(row + x0, &t.source.pixels[ptrdiff_t(sy - t.source.bounds.top) * t.source.stride +
                                                         (x0 + shift - t.source.bounds.left)],
                              size_t(x1 - x0) * 4);
    return;
  }
  const int sourceLeft = t.source.bounds.left;
  if (t.source.pixels && !t.mask) {
    // 32-bit rows without a mask: straight from the source row, as a copy or through the mode.
    const uint32_t* from = t.source.pixels + ptrdiff_t(sy - t.source.bounds.top) * t.source.stride - sourceLeft;
    const int32_t* columns = job.srcX.data() - base;
    if (job.copyScaled) {
      for (int x = x0; x < x1; ++x)
        if (columns[x] != kOutside) row[x] = from[columns[x]];
      return;
    }
    for (int x = x0; x < x1; ++x)
      if (columns[x] != kOutside) row[x] = Apply(job.mode, job.colours, from[columns[x]] & kRgbMask, row[x] & kRgbMask);
    return;
  }
  for (int x = x0; x < x1; ++x) {
    const int sx = job.srcX[size_t(x - base)];
    if (sx == kOutside) continue;
    uint32_t maskPixel = kBlackPixel;
    if (t.mask) {
      const int mx = job.maskX[size_t(x - base)];
      if (!t.mask->Holds(mx, my)) continue;
      maskPixel = t.mask->At(mx, my);
      if (maskPixel == kWhitePixel) continue;
    }
    const uint32_t d = row[x] & kRgbMask;
    row[x] = Blend(Apply(job.mode, job.colours, t.source.At(sx, sy), d), d, maskPixel);
  }
}

void CopyRow(const Job& job, const BandRegion* area, int y) {
  const Rect& box = job.canvas.clip;
  if (!area) return CopyRun(job, y, box.left, box.right);
  const Band* band = area->BandAt(y);
  if (!band) return;
  const int32_t* xs = area->Edges(*band);
  for (uint32_t k = 0; k < band->count; k += 2) {
    const int from = std::max<int>(xs[k], box.left), to = std::min<int>(xs[k + 1], box.right);
    if (from < to) CopyRun(job, y, from, to);
  }
}

bool Overlaps(const PixelSource& source, const Canvas& canvas, const Rect& srcRect, const Rect& dstRect) {
  if (!source.pixels || source.pixels != canvas.pixels) return false;
  Rect common;
  return SectRect(&srcRect, &dstRect, &common);
}

}  // namespace

PixelSource SourceOf(const BitMap* bits) {
  PixelSource source;
  const Canvas canvas = BitsCanvas(bits);
  if (canvas.pixels) {
    source.bounds = canvas.bounds;
    source.pixels = canvas.pixels;
    source.stride = canvas.stride;
    return source;
  }
  if (!bits || (bits->rowBytes & 0x8000) || !bits->baseAddr) return source;
  const int32_t rowBytes = bits->rowBytes & 0x3FFF;
  const int32_t width = Width(bits->bounds), height = Height(bits->bounds);
  const char* base = bits->baseAddr.get();
  if (width <= 0 || height <= 0 || rowBytes * 8 < width || !ArenaIsBlock(base) ||
      ArenaBlockSize(base) < uint32_t(rowBytes) * uint32_t(height))
    return source;
  source.bounds = bits->bounds;
  source.bits = reinterpret_cast<const uint8_t*>(base);
  source.rowBytes = rowBytes;
  return source;
}

PixelSource BufferSource(const std::vector<uint32_t>& pixels, const Rect& bounds) {
  PixelSource source;
  if (pixels.size() < size_t(std::max(0, Width(bounds))) * size_t(std::max(0, Height(bounds)))) return source;
  source.bounds = bounds;
  source.pixels = pixels.data();
  source.stride = Width(bounds);
  return source;
}

std::vector<uint32_t> CopyOut(const PixelSource& source, const Rect& srcRect, Rect* held) {
  Rect r{};
  if (!source.Usable() || !SectRect(&srcRect, &source.bounds, &r)) r = Rect{0, 0, 0, 0};
  *held = r;
  std::vector<uint32_t> out(size_t(Width(r)) * size_t(Height(r)));
  size_t i = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out[i++] = source.At(x, y);
  return out;
}

void TransferBits(const BitTransfer& transfer, const BitMap* dstBits) {
  if (!transfer.source.Usable() || Width(transfer.srcRect) <= 0 || Height(transfer.srcRect) <= 0 ||
      Width(transfer.dstRect) <= 0 || Height(transfer.dstRect) <= 0)
    return;
  if (transfer.mask && (!transfer.mask->Usable() || Width(transfer.maskRect) <= 0 || Height(transfer.maskRect) <= 0))
    return;
  Canvas canvas = DestinationCanvas(dstBits);
  if (!canvas.Usable()) return;

  // The area: the canvas's clip, dstRect and the mask region together.
  BandRegion area;
  const BandRegion* shape = canvas.region.get();
  Rect box;
  if (!SectRect(&canvas.clip, &transfer.dstRect, &box)) return;
  if (shape || transfer.area) {
    area = BandRegion::FromRect(box);
    if (shape) area = Combine(area, *shape, SetOp::Sect);
    if (transfer.area) area = Combine(area, *transfer.area, SetOp::Sect);
    if (area.Empty()) return;
    box = area.Box();
    shape = area.IsRect() ? nullptr : &area;
  }
  canvas.clip = box;

  // A source that the copy itself overwrites is read from a copy of it, unless rows and columns can be
  // walked in an order that reads each pixel before it is written (the plain copy below).
  BitTransfer t = transfer;
  std::vector<uint32_t> held;
  GrafPtr port = CurrentPort();
  Colours colours;
  if (port && t.portColours) colours = Colours{ForegroundPixel(port), BackgroundPixel(port)};
  const Mode mode = ReduceMode(t.mode);
  const bool sameSize = Width(t.srcRect) == Width(t.dstRect) && Height(t.srcRect) == Height(t.dstRect);
  const bool plainCopy = mode.op == Op::Copy && !mode.flip && colours.fore == kBlackPixel &&
                         colours.back == kWhitePixel && !t.mask && sameSize && t.source.pixels;
  if (!plainCopy && Overlaps(t.source, canvas, t.srcRect, t.dstRect)) {
    Rect within;
    held = CopyOut(t.source, t.srcRect, &within);
    t.source = BufferSource(held, within);
  }

  const bool copyScaled = mode.op == Op::Copy && !mode.flip && colours.fore == kBlackPixel &&
                          colours.back == kWhitePixel && !t.mask && t.source.pixels;
  Job job{t, canvas, mode, colours, plainCopy, copyScaled, {}, {}};
  if (!plainCopy) {
    job.srcX.resize(size_t(Width(box)));
    if (t.mask) job.maskX.resize(size_t(Width(box)));
    for (int x = box.left; x < box.right; ++x) {
      const int sx = Scale(x, t.dstRect.left, Width(t.dstRect), t.srcRect.left, Width(t.srcRect));
      const bool inside = sx >= t.source.bounds.left && sx < t.source.bounds.right;
      job.srcX[size_t(x - box.left)] = inside ? sx : kOutside;
      if (t.mask)
        job.maskX[size_t(x - box.left)] =
            Scale(x, t.dstRect.left, Width(t.dstRect), t.maskRect.left, Width(t.maskRect));
    }
  }
  // Walking up when the destination lies below the source keeps the plain copy's reads ahead of its writes.
  const bool upward = plainCopy && t.source.pixels == canvas.pixels && t.dstRect.top > t.srcRect.top;
  if (upward) {
    for (int y = box.bottom - 1; y >= box.top; --y) CopyRow(job, shape, y);
  } else {
    for (int y = box.top; y < box.bottom; ++y) CopyRow(job, shape, y);
  }
}

}  // namespace macshim::qd

using namespace macshim::qd;

namespace macshim::qd {

void CopyIntoPort(const PixelSource& source, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                  const BandRegion* maskRgn) {
  GrafPtr port = CurrentPort();
  const BitMap* portBits = PortBits(port);
  if (!portBits || RecordBits(port, source, srcRect, dstRect, mode, maskRgn)) return;
  BitTransfer t;
  t.source = source;
  t.srcRect = srcRect;
  t.dstRect = dstRect;
  t.mode = mode;
  t.area = maskRgn;
  TransferBits(t, portBits);
}

}  // namespace macshim::qd

namespace {

void Transfer(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect, SInt16 mode, RgnHandle maskRgn) {
  if (!srcBits || !dstBits || !srcRect || !dstRect || (maskBits && !maskRect)) return;
  BandRegion area;
  if (maskRgn) area = ReadRegion(maskRgn);
  GrafPtr port = CurrentPort();
  const BitMap* portBits = PortBits(port);
  const bool intoPort = portBits && portBits->baseAddr.bits() == dstBits->baseAddr.bits() &&
                        MacEqualRect(&portBits->bounds, &dstBits->bounds);
  if (intoPort && !maskBits) return CopyIntoPort(SourceOf(srcBits), *srcRect, *dstRect, mode, maskRgn ? &area : nullptr);
  if (intoPort && IsRecordingPicture(port) && port->pnVis < 0) return;  // masked copies are not recorded
  BitTransfer t;
  t.source = SourceOf(srcBits);
  t.srcRect = *srcRect;
  t.dstRect = *dstRect;
  t.mode = mode;
  PixelSource mask;
  if (maskBits) {
    mask = SourceOf(maskBits);
    t.mask = &mask;
    t.maskRect = *maskRect;
  }
  if (maskRgn) t.area = &area;
  TransferBits(t, dstBits);
}

}  // namespace

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn) {
  Transfer(srcBits, nullptr, dstBits, srcRect, nullptr, dstRect, mode, maskRgn);
}

void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect) {
  if (!maskBits) return;
  Transfer(srcBits, maskBits, dstBits, srcRect, maskRect, dstRect, srcCopy, nullptr);
}

void CopyDeepMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
                  const Rect* maskRect, const Rect* dstRect, SInt16 mode, RgnHandle maskRgn) {
  Transfer(srcBits, maskBits, dstBits, srcRect, maskRect, dstRect, mode, maskRgn);
}

// The moved area is the scrolled rectangle's visible part shifted, where it still lies inside that
// part; everything else of the part is uncovered. Rows are walked against the direction of the move,
// so each is read before it is overwritten.
void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn) {
  GrafPtr port = CurrentPort();
  if (!port || !r) return SetEmptyRgn(updateRgn);
  const Canvas canvas = PortCanvas(port);
  Rect box;
  if (!canvas.Usable() || !SectRect(r, &canvas.clip, &box)) return SetEmptyRgn(updateRgn);
  BandRegion part = BandRegion::FromRect(box);
  if (canvas.region) part = Combine(part, *canvas.region, SetOp::Sect);
  BandRegion moved = part;
  moved.Offset(dh, dv);
  moved = Combine(moved, part, SetOp::Sect);
  const BandRegion uncovered = Combine(part, moved, SetOp::Diff);

  auto copyRow = [&](const Band& band, int y) {
    const int32_t* xs = moved.Edges(band);
    for (uint32_t k = 0; k < band.count; k += 2)
      std::memmove(canvas.Row(y) + xs[k], canvas.Row(y - dv) + xs[k] - dh, size_t(xs[k + 1] - xs[k]) * 4);
  };
  if (dv > 0) {
    for (auto band = moved.bands.rbegin(); band != moved.bands.rend(); ++band)
      for (int y = band->bottom - 1; y >= band->top; --y) copyRow(*band, y);
  } else {
    for (const Band& band : moved.bands)
      for (int y = band.top; y < band.bottom; ++y) copyRow(band, y);
  }
  RgnHandle erase = updateRgn ? updateRgn : NewRgn();
  WriteRegion(erase, uncovered);
  EraseRgn(erase);
  if (!updateRgn) DisposeRgn(erase);
}
