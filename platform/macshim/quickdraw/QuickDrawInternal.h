// What the QuickDraw files share: the current port and globals, the port's pixels as a canvas, and
// the span filler every shape draws through.
//
// Coordinates here are the port's local coordinates. A canvas knows which local rectangle its pixels
// cover (the pixel map's bounds) and where drawing may land (bounds, visible and clip regions); a
// shape hands the filler horizontal spans [x0, x1) of one row, and the filler clips, looks up the
// pattern (aligned to the local origin) and applies the transfer mode.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/RegionBands.h"

namespace macshim::qd {

constexpr uint32_t kWhitePixel = 0x00FFFFFF;
constexpr uint32_t kBlackPixel = 0x00000000;
constexpr uint32_t kRgbMask = 0x00FFFFFF;

QDGlobals& Globals();
GrafPtr CurrentPort();
inline CGrafPtr AsColor(GrafPtr port) { return reinterpret_cast<CGrafPtr>(port); }
// A colour port keeps the two high bits of portVersion set, where a plain port has its rowBytes.
inline bool IsColorPort(const void* port) {
  return (static_cast<const CGrafPort*>(port)->portVersion & 0xC000) == 0xC000;
}

inline uint32_t PixelOf(const RGBColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | (c.blue >> 8); }
inline RGBColor ColorOf(uint32_t pixel) {
  auto wide = [](uint32_t byte) { return uint16_t(byte * 0x101); };
  return RGBColor{wide((pixel >> 16) & 0xFF), wide((pixel >> 8) & 0xFF), wide(pixel & 0xFF)};
}
// Pixel rows of 1, 2, 4 or 8 bits (indexes into colours) or 32 bits (direct RGB) unpacked into
// width x height 32-bit pixels; false when an index lies past the colour table.
bool UnpackPixelRows(const uint8_t* rows, Size rowBytes, int width, int height, int depth,
                     const std::vector<uint32_t>& colours, std::vector<uint32_t>* pixels);
// The RGB colour of one of the eight classic colours (anything else is black).
RGBColor ClassicColor(SInt32 color);

// The port's foreground or background colour (a plain port's classic colour as RGB).
RGBColor PortColor(GrafPtr port, bool fore);
// The port's foreground, background and hilite colours as pixels.
uint32_t ForegroundPixel(GrafPtr port);
uint32_t BackgroundPixel(GrafPtr port);
uint32_t HilitePixel(GrafPtr port);

// The bit map or pixel map a port draws into (nil when it has none).
const BitMap* PortBits(GrafPtr port);
Rect* PortBoundsCell(GrafPtr port);

// A region handle's bounding box (empty for nil), and its shape as bands. A rectangular region (or
// nil) needs no bands: its box says it all.
Rect RegionBox(RgnHandle rgn);
bool IsRectRegion(RgnHandle rgn);
BandRegion ReadRegion(RgnHandle rgn);
void WriteRegion(RgnHandle rgn, const BandRegion& region);
// Between OpenRgn and CloseRgn: framed outlines go into the port's recorded region.
bool IsRecordingRegion(GrafPtr port);
void RecordOutline(GrafPtr port, const BandRegion& outline);

struct Canvas {
  uint32_t* pixels = nullptr;
  int32_t stride = 0;  // pixels per row
  Rect bounds{};       // the local rectangle the pixels cover
  Rect clip{};         // where drawing may land: bounds, visRgn and clipRgn together (their bounding box)
  std::shared_ptr<const BandRegion> region;  // that area's shape when it is no rectangle, else nil
  bool Usable() const { return pixels && clip.right > clip.left && clip.bottom > clip.top; }
  uint32_t* Row(int y) const { return pixels + ptrdiff_t(y - bounds.top) * stride - bounds.left; }
};
// The canvas of a bit map or pixel map (its clip: its bounds); no pixels unless it is a 32-bit buffer
// in the arena that covers its bounds.
Canvas BitsCanvas(const BitMap* bits);
// The port's canvas; Usable() is false for a port with no pixels or an empty clip.
Canvas PortCanvas(GrafPtr port);

// How a span is coloured: an 8x8 bit pattern in two colours, or 8x8 pixels, through a transfer mode.
struct Ink {
  Pattern bits{};
  const uint32_t* pixels = nullptr;  // the pixels of a pixel pattern, row by row, or nil
  int patternWidth = 8;              // its size: powers of two
  int patternHeight = 8;
  uint32_t fore = kBlackPixel;
  uint32_t back = kWhitePixel;
  uint32_t hilite = 0;
  SInt16 mode = patCopy;
};

struct Painter {
  Canvas canvas;
  Ink ink;
  // Fills [x0, x1) of row y, clipped.
  void Span(int y, int x0, int x1) const;
  // True when every span just takes the foreground pixel (*fore) and the clip is its bounding box: a
  // solid pattern through a copy or or mode, no clip shape. Glyphs are then written straight into rows.
  bool SolidFore(uint32_t* fore) const;
};

// What the shape calls do with a shape: the ink each uses, or false when nothing is drawn (a hidden
// pen, no pattern).
enum class Verb { Frame, Paint, Erase, Invert, Fill };
bool ShapeInk(GrafPtr port, Verb verb, const Pattern* pattern, Ink* ink);

// A line drawn with the port's pen, both ends included (nothing recorded).
void StrokeLine(GrafPtr port, Point from, Point to);

// Inks for the port's pen, its background, a given pattern, and inversion.
Ink PenInk(GrafPtr port);
Ink BackgroundInk(GrafPtr port);
Ink PatternInk(GrafPtr port, const Pattern& pattern);
Ink InvertInk();
// Hiliting: the background and hilite colours trade places, other pixels stay.
Ink HiliteInk(GrafPtr port);
// True once after the object code cleared the hilite bit of the low-memory HiliteMode byte; the bit is
// set again, as one inversion uses the request up.
bool TakeHiliteRequest();
// The pen's pattern, which a colour port keeps in its pen pixel pattern.
Pattern PenPattern(GrafPtr port);
// A pixel pattern's pixels and size (nil for an old-style pattern, which uses pat1Data).
const uint32_t* PixPatPixels(PixPatHandle pp, int* width, int* height);

// The port's own pixel patterns (pen, background, fill), made when it opens.
struct OwnPatterns {
  PixPatHandle pen = nullptr;
  PixPatHandle back = nullptr;
  PixPatHandle fill = nullptr;
};
OwnPatterns& PortPatterns(CGrafPtr port);
void ForgetPortPatterns(CGrafPtr port);
void SetOldStylePattern(PixPatHandle pp, const Pattern& pattern);
// PenPat and BackPat: a plain port keeps the pattern in its record, a colour port in its own pixel
// pattern, which then becomes the port's pen or background again.
enum class PortPattern { Pen, Back };
void SetPortPattern(GrafPtr port, PortPattern which, const Pattern& pattern);

// The screen's pixel map and device (made on first use).
PixMapHandle ScreenPixMap();
GDHandle MainDevice();
void ClearScreen();

// Handles of records: a Memory Manager handle seen as a handle to T.
template <class T>
GuestPtr<T>* NewRecordHandle(Size bytes = sizeof(T)) {
  return reinterpret_cast<GuestPtr<T>*>(NewHandleClear(bytes));
}
template <class T>
T* Deref(GuestPtr<T>* h) {
  return h ? h->get() : nullptr;
}
template <class T>
void DisposeRecordHandle(GuestPtr<T>* h) {
  if (h) DisposeHandle(reinterpret_cast<Handle>(h));
}

void ResetPorts();
void ResetCursors();
void ResetColorPicker();
void ResetScreen();

}  // namespace macshim::qd
