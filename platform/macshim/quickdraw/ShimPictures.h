// The session's picture calls between QuickDraw and the Windows stand-in's GDI: a device-independent
// bitmap made into a picture, a port's drawing sent to a metafile device context, and the bitmap
// pictures the host makes from the clipboard's bitmaps.
#pragma once
#include <cstddef>
#include <vector>

#include "macshim/quickdraw/Quickdraw.h"
#include "win/gdi.h"
#include "win/win_types.h"

// A picture of a packed DIB (a bitmap-info header, its colours, its rows; 1, 4, 8, 24 or 32 bits): frame
// (0, 0, height, width) and the pixels as one direct-bits opcode. Nil when the DIB is refused
// (win::MeasureDib says why in a trace) or memory runs out.
PicHandle Shim_DibToPict(const void* dib, size_t size);

// Swaps the device context the current port draws into and returns the one it drew into before.
// `swapIn` 1 with a metafile's device context: from now on the port draws into fresh white pixels
// covering its clip region's box (its portRect when that is empty), as wide as 4095 pixels. Any later
// call (the old context swapped back) hands those pixels to the metafile and gives the port its own
// pixels back. A context that is no metafile's changes nothing.
HDC Shim_SwaphDC(HDC dc, SInt32 swapIn);

namespace macshim::qd {
// The picture layout the host makes of a clipboard bitmap: the picture header, a 40-byte bitmap-info
// header and 24-bit rows, bottom row first. True when `bytes` hold one whose rows fit; its pixels (top
// row first) and size go out.
bool ReadBitmapPicture(const uint8_t* bytes, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);
void ResetSwappedDC();
}  // namespace macshim::qd
