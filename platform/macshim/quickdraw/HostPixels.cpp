/*
 * Wraps a caller's pixel array as a PixelSource, without copying it here, and offers it to the
 * port's picture recorder first; TransferBits draws it when the recorder does not take it.
 */
#include "macshim/quickdraw/HostPixels.h"

#include "macshim/quickdraw/BitTransfer.h"
#include "macshim/quickdraw/PictureRecorder.h"

namespace macshim {

using namespace qd;

void CopyHostPixels(const uint32_t* pixels, int32_t width, int32_t height, const Rect* dstRect, RgnHandle maskRgn) {
  GrafPtr port = CurrentPort();
  const BitMap* portBits = PortBits(port);
  // Rect edges are 16 bits, so a larger side would wrap in source.bounds.
  if (!pixels || width <= 0 || height <= 0 || width > 32767 || height > 32767 || !dstRect || !portBits) return;
  PixelSource source;
  source.bounds = Rect{0, 0, SInt16(height), SInt16(width)};
  source.pixels = pixels;
  source.stride = width;
  BandRegion area;
  if (maskRgn) area = ReadRegion(maskRgn);
  const BandRegion* mask = maskRgn ? &area : nullptr;
  if (RecordBits(port, source, source.bounds, *dstRect, srcCopy, mask)) return;
  BitTransfer t;
  t.source = source;
  t.srcRect = source.bounds;
  t.dstRect = *dstRect;
  t.mode = srcCopy;
  t.area = mask;
  t.portColours = false;
  TransferBits(t, portBits);
}

}  // namespace macshim
