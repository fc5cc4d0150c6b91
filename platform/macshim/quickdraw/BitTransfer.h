// The bit transfer behind CopyBits, CopyMask and CopyDeepMask, shared with the picture player and
// the icons, whose pixels live in host buffers or inside resources rather than in bit maps.
#pragma once
#include <cstdint>
#include <vector>

#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::qd {

// Pixels a transfer reads: 32-bit pixels or 1-bit rows (a set bit is black), covering `bounds`.
struct PixelSource {
  Rect bounds{};
  const uint32_t* pixels = nullptr;
  int32_t stride = 0;  // pixels per row
  const uint8_t* bits = nullptr;
  int32_t rowBytes = 0;

  bool Usable() const { return (pixels || bits) && bounds.right > bounds.left && bounds.bottom > bounds.top; }
  bool Holds(int x, int y) const { return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom; }
  // The pixel at (x, y), which must lie inside bounds: 0x00RRGGBB.
  uint32_t At(int x, int y) const {
    if (pixels) return pixels[ptrdiff_t(y - bounds.top) * stride + (x - bounds.left)] & kRgbMask;
    const int dx = x - bounds.left;
    return (bits[ptrdiff_t(y - bounds.top) * rowBytes + (dx >> 3)] >> (7 - (dx & 7))) & 1 ? kBlackPixel : kWhitePixel;
  }
};

// The pixels of a bit map or pixel map: a 32-bit buffer as BitsCanvas accepts it, or a plain bit map
// whose rows hold 1 bit a pixel, in one arena block big enough for all its rows. Unusable otherwise.
PixelSource SourceOf(const BitMap* bits);
// 32-bit pixels held in a host buffer, `width` by `height`, with the given top-left corner.
PixelSource BufferSource(const std::vector<uint32_t>& pixels, const Rect& bounds);

struct BitTransfer {
  PixelSource source;
  Rect srcRect{};
  const PixelSource* mask = nullptr;  // black: copied (32-bit masks blend by darkness)
  Rect maskRect{};
  Rect dstRect{};
  SInt16 mode = srcCopy;
  const BandRegion* area = nullptr;  // limits the destination further (destination coordinates)
  bool portColours = true;           // false: black on white, whatever the port's colours
};

// Copies into `dstBits`; into the current port's bits, clipped by its visible and clip regions.
// Colours for srcCopy and the bic modes come from the current port.
void TransferBits(const BitTransfer& transfer, const BitMap* dstBits);

// The pixels of srcRect (within the source's bounds) as 32-bit pixels, row by row; the rectangle
// actually held is returned in `held`.
std::vector<uint32_t> CopyOut(const PixelSource& source, const Rect& srcRect, Rect* held);

}  // namespace macshim::qd
