/*
 * Converts device-independent bitmaps to pictures, reads pixels out of bitmap pictures, and lets a
 * port draw into a metafile through a temporary 32-bit pixel buffer. For the last, Shim_SwaphDC
 * has SwapIn point the current port's bitmap at the buffer, and a later call with another context
 * has SwapBack send the pixels on and restore the bitmap. The record `swapped` carries everything
 * between those two calls, so only one swap can be open at a time.
 */
#include "macshim/quickdraw/ShimPictures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "macshim/quickdraw/PictureFormat.h"
#include "macshim/windows/ShimWindows.h"
#include "win/gdi.h"
#include "win/trace.h"

namespace macshim::qd {
namespace {

// The port whose pixels a metafile's device context has taken over, and what it drew into before.
struct SwappedPort {
  GrafPtr port = nullptr;
  HDC metafile = nullptr;
  HDC before = nullptr;
  BitMap saved{};
  Ptr pixels = nullptr;
};
SwappedPort swapped;

BitMap* WritableBits(GrafPtr port) { return const_cast<BitMap*>(PortBits(port)); }

// A null return leaves the port and the record as they were; both change only after the buffer
// exists.
HDC SwapIn(HDC metafile) {
  GrafPtr port = CurrentPort();
  BitMap* bits = WritableBits(port);
  if (!port || !bits) return nullptr;
  Rect area = RegionBox(port->clipRgn.get());
  if (!SectRect(&area, &port->portRect, &area)) area = port->portRect;
  // Four bytes a pixel must fit the low 14 bits of rowBytes: 4095 pixels make 16380, while 4096
  // would make 16384 and spill into the two flag bits.
  const int width = std::min(int(area.right) - area.left, 4095);
  const int height = int(area.bottom) - area.top;
  if (width <= 0 || height <= 0) return nullptr;
  Ptr pixels = NewPtr(Size(width) * height * 4);
  if (!pixels) return nullptr;
  std::fill_n(reinterpret_cast<uint32_t*>(pixels), size_t(width) * size_t(height), kWhitePixel);
  // The bitmap is copied into the record before the lines below overwrite it.
  swapped = SwappedPort{port, metafile, Shim_GetCurrentDC(), *bits, pixels};
  bits->baseAddr = pixels;
  bits->rowBytes = SInt16((bits->rowBytes & 0xC000) | (width * 4));
  // Keeping the area's own origin lets the port draw with unchanged coordinates.
  bits->bounds = Rect{area.top, area.left, SInt16(area.top + height), SInt16(area.left + width)};
  return swapped.before;
}

HDC SwapBack() {
  const Rect bounds = WritableBits(swapped.port) ? WritableBits(swapped.port)->bounds : Rect{};
  win::DrawIntoMetafile(swapped.metafile, reinterpret_cast<const uint32_t*>(swapped.pixels),
                        bounds.right - bounds.left, bounds.bottom - bounds.top, bounds.right - bounds.left);
  if (BitMap* bits = WritableBits(swapped.port)) {
    bits->baseAddr = swapped.saved.baseAddr;
    bits->rowBytes = swapped.saved.rowBytes;
    bits->bounds = swapped.saved.bounds;
  }
  DisposePtr(swapped.pixels);
  // Resetting the record clears this handle too, so it is copied out first.
  const HDC metafile = swapped.metafile;
  swapped = SwappedPort{};
  return metafile;
}

}  // namespace

bool ReadBitmapPicture(const uint8_t* bytes, size_t size, std::vector<uint32_t>* pixels, int* width, int* height) {
  if (!bytes || size < sizeof(Picture) + sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes + sizeof(Picture), sizeof h);
  win::DibLayout layout;
  if (h.biSize != sizeof h || h.biBitCount != 24 ||
      !win::MeasureDib(bytes + sizeof(Picture), size - sizeof(Picture), &layout, nullptr))
    return false;
  *pixels = win::DibPixels(bytes + sizeof(Picture), layout);
  *width = layout.width;
  *height = layout.height;
  return true;
}

// The port may be gone by now: the swap is forgotten, not undone.
void ResetSwappedDC() { swapped = SwappedPort{}; }

}  // namespace macshim::qd

using namespace macshim::qd;

PicHandle Shim_DibToPict(const void* dib, size_t size) {
  win::DibLayout layout;
  std::string why;
  if (!win::MeasureDib(dib, size, &layout, &why)) {
    Trace(TraceChannel::quickdraw, "Shim_DibToPict: bitmap refused: %s", why.c_str());
    return nullptr;
  }
  pict::Pixels image;
  image.bounds = Rect{0, 0, SInt16(layout.height), SInt16(layout.width)};
  image.pixels = win::DibPixels(dib, layout);
  pict::Writer w;
  w.U16(pict::opVersion);
  w.U16(0x02FF);
  w.U16(pict::opHeader);
  w.U16(0xFFFE);
  w.U16(0);
  w.U32(0x00480000);  // 72 dpi
  w.U32(0x00480000);
  w.Rectangle(image.bounds);
  w.U32(0);
  w.U16(pict::opDirectBitsRect);
  pict::WriteDirectBits(w, image, image.bounds, image.bounds, srcCopy, nullptr);
  w.Pad();
  w.U16(pict::opEndPic);
  Handle h = NewHandle(Size(sizeof(Picture) + w.bytes.size()));
  if (!h) return nullptr;
  // The size field keeps the low 16 bits only: 70000 bytes are stored as 4464, while the handle
  // has the full size.
  Picture header{SInt16(uint16_t(sizeof(Picture) + w.bytes.size())), image.bounds};
  std::memcpy(h->get(), &header, sizeof header);
  std::memcpy(h->get() + sizeof header, w.bytes.data(), w.bytes.size());
  return reinterpret_cast<PicHandle>(h);
}

HDC Shim_SwaphDC(HDC dc, SInt32 swapIn) {
  // Any context but the open swap's metafile closes it, whatever `swapIn` says. Passing that same
  // metafile again falls through and leaves the buffer in place.
  if (swapped.port && dc != swapped.metafile) return SwapBack();
  if (swapIn == 1 && !swapped.port && win::IsMetafileDC(dc)) return SwapIn(dc);
  return Shim_GetCurrentDC();
}
