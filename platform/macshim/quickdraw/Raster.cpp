// The span filler: every shape, line and erase ends here, one row at a time.
//
// A transfer mode is reduced to one of four actions per pattern bit (copy, or, xor, bic); the "not"
// modes flip the pattern first, and source modes used with the pen act as their pattern modes. Rows
// whose pattern byte is all ones or all zeros are filled as one colour, which is what makes solid
// fills as fast as a plain fill loop.
#include <emmintrin.h>

#include <algorithm>

#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::qd {
namespace {

enum class Action { Copy, Or, Xor, Bic, Hilite };

struct Reduced {
  Action action;
  bool flip;  // the pattern's bits count inverted
};

Reduced Reduce(SInt16 mode) {
  if (mode == hilite) return {Action::Hilite, false};
  if (mode == grayishTextOr) return {Action::Or, false};
  if (mode < 0 || mode > notPatBic) return {Action::Copy, false};  // arithmetic modes: see the header
  const int m = mode & 7;
  const Action actions[4] = {Action::Copy, Action::Or, Action::Xor, Action::Bic};
  return {actions[m & 3], (m & 4) != 0};
}

inline uint32_t Apply(Action action, bool bit, uint32_t d, const Ink& ink) {
  switch (action) {
    case Action::Copy: return bit ? ink.fore : ink.back;
    case Action::Or: return bit ? ink.fore : d;
    case Action::Xor: return bit ? d ^ kRgbMask : d;
    case Action::Bic: return bit ? ink.back : d;
    case Action::Hilite:
      if (!bit) return d;
      return (d & kRgbMask) == ink.back ? ink.hilite : (d & kRgbMask) == ink.hilite ? ink.back : d;
  }
  return d;
}

// One colour into [x0, x1): sixteen bytes a store (the compiler leaves a plain loop unvectorised at -O2).
void FillPixels(uint32_t* row, int x0, int x1, uint32_t colour) {
  uint32_t* p = row + x0;
  uint32_t* const end = row + x1;
  if (end - p < 8) {  // a glyph's ink is mostly one to three pixels a row
    while (p < end) *p++ = colour;
    return;
  }
  while (p < end && (reinterpret_cast<uintptr_t>(p) & 15)) *p++ = colour;
  const __m128i four = _mm_set1_epi32(int(colour));
  for (; end - p >= 16; p += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), four);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), four);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), four);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), four);
  }
  for (; end - p >= 4; p += 4) _mm_store_si128(reinterpret_cast<__m128i*>(p), four);
  while (p < end) *p++ = colour;
}

void SolidRow(Action action, bool bit, uint32_t* row, int x0, int x1, const Ink& ink) {
  switch (action) {
    case Action::Copy: FillPixels(row, x0, x1, bit ? ink.fore : ink.back); return;
    case Action::Or: if (bit) FillPixels(row, x0, x1, ink.fore); return;
    case Action::Bic: if (bit) FillPixels(row, x0, x1, ink.back); return;
    case Action::Xor:
      if (bit)
        for (int x = x0; x < x1; ++x) row[x] ^= kRgbMask;
      return;
    case Action::Hilite:
      for (int x = x0; x < x1; ++x) row[x] = Apply(action, bit, row[x], ink);
      return;
  }
}

// A pixel pattern: its pixels replace the destination, except in the xor modes, where each black
// pattern pixel inverts the destination and each white one leaves it.
void PixelPatternRow(Action action, const uint32_t* patternRow, int widthMask, uint32_t* row, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    const uint32_t p = patternRow[x & widthMask];
    row[x] = action == Action::Xor ? row[x] ^ (~p & kRgbMask) : p;
  }
}

// [x0, x1) of row y, already clipped.
void PaintRun(const Canvas& canvas, const Ink& ink, int y, int x0, int x1) {
  uint32_t* row = canvas.Row(y);
  const Reduced mode = Reduce(ink.mode);
  if (ink.pixels) {
    const uint32_t* patternRow = ink.pixels + (y & (ink.patternHeight - 1)) * ink.patternWidth;
    return PixelPatternRow(mode.action, patternRow, ink.patternWidth - 1, row, x0, x1);
  }
  uint8_t bits = ink.bits.pat[y & 7];
  if (mode.flip) bits = uint8_t(~bits);
  if (bits == 0xFF || bits == 0) return SolidRow(mode.action, bits != 0, row, x0, x1, ink);
  for (int x = x0; x < x1; ++x) row[x] = Apply(mode.action, (bits >> (7 - (x & 7))) & 1, row[x], ink);
}

}  // namespace

// Clipping: first to the clip area's bounding box, then, when that area is no rectangle, to the
// spans of its band at row y.
void Painter::Span(int y, int x0, int x1) const {
  if (y < canvas.clip.top || y >= canvas.clip.bottom) return;
  x0 = std::max<int>(x0, canvas.clip.left);
  x1 = std::min<int>(x1, canvas.clip.right);
  if (x0 >= x1) return;
  if (!canvas.region) return PaintRun(canvas, ink, y, x0, x1);
  const Band* band = canvas.region->BandAt(y);
  if (!band) return;
  const int32_t* xs = canvas.region->Edges(*band);
  for (uint32_t k = 0; k < band->count && xs[k] < x1; k += 2) {
    const int from = std::max<int>(x0, xs[k]), to = std::min<int>(x1, xs[k + 1]);
    if (from < to) PaintRun(canvas, ink, y, from, to);
  }
}

bool Painter::SolidFore(uint32_t* fore) const {
  if (canvas.region || ink.pixels) return false;
  const Reduced mode = Reduce(ink.mode);
  if (mode.flip || (mode.action != Action::Copy && mode.action != Action::Or)) return false;
  for (uint8_t row : ink.bits.pat)
    if (row != 0xFF) return false;
  *fore = ink.fore;
  return true;
}

// ---- Colours of a port ----

RGBColor ClassicColor(SInt32 color) {
  switch (color) {
    case whiteColor: return {0xFFFF, 0xFFFF, 0xFFFF};
    case yellowColor: return {0xFC00, 0xF37D, 0x052F};
    case magentaColor: return {0xF2D7, 0x0856, 0x84EC};
    case redColor: return {0xDD6B, 0x08C2, 0x06A2};
    case cyanColor: return {0x0241, 0xAB54, 0xEAFF};
    case greenColor: return {0x0000, 0x8000, 0x11B0};
    case blueColor: return {0x0000, 0x0000, 0xD400};
    default: return {0, 0, 0};
  }
}

RGBColor PortColor(GrafPtr port, bool fore) {
  if (IsColorPort(port)) return fore ? AsColor(port)->rgbFgColor : AsColor(port)->rgbBkColor;
  return ClassicColor(fore ? port->fgColor : port->bkColor);
}

uint32_t ForegroundPixel(GrafPtr port) { return PixelOf(PortColor(port, true)); }
uint32_t BackgroundPixel(GrafPtr port) { return PixelOf(PortColor(port, false)); }

uint32_t HilitePixel(GrafPtr port) {
  if (IsColorPort(port))
    if (auto* vars = reinterpret_cast<GuestPtr<GrafVars>*>(AsColor(port)->grafVars.get()))
      return PixelOf(vars->get()->rgbHiliteColor);
  return 0x00FFFF00;
}

// ---- Inks ----

namespace {

Ink BaseInk(GrafPtr port) {
  Ink ink;
  ink.fore = ForegroundPixel(port);
  ink.back = BackgroundPixel(port);
  ink.hilite = HilitePixel(port);
  return ink;
}

// A colour port's pixel pattern as an ink: old-style ones use their bit pattern in the port's colours.
Ink PixPatInk(GrafPtr port, PixPatHandle pp, const Pattern& fallback) {
  Ink ink = BaseInk(port);
  PixPat* pattern = Deref(pp);
  ink.bits = pattern ? pattern->pat1Data : fallback;
  ink.pixels = PixPatPixels(pp, &ink.patternWidth, &ink.patternHeight);
  return ink;
}

constexpr Pattern kSolid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kEmpty{{0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

Pattern PenPattern(GrafPtr port) {
  if (!IsColorPort(port)) return port->pnPat;
  PixPat* pattern = Deref(AsColor(port)->pnPixPat.get());
  return pattern ? pattern->pat1Data : kSolid;
}

Ink PenInk(GrafPtr port) {
  Ink ink = IsColorPort(port) ? PixPatInk(port, AsColor(port)->pnPixPat.get(), kSolid) : BaseInk(port);
  if (!IsColorPort(port)) ink.bits = port->pnPat;
  ink.mode = port->pnMode;
  return ink;
}

Ink BackgroundInk(GrafPtr port) {
  Ink ink = IsColorPort(port) ? PixPatInk(port, AsColor(port)->bkPixPat.get(), kEmpty) : BaseInk(port);
  if (!IsColorPort(port)) ink.bits = port->bkPat;
  ink.mode = patCopy;
  return ink;
}

Ink PatternInk(GrafPtr port, const Pattern& pattern) {
  Ink ink = BaseInk(port);
  ink.bits = pattern;
  ink.mode = patCopy;
  return ink;
}

Ink HiliteInk(GrafPtr port) {
  Ink ink = BaseInk(port);
  ink.bits = kSolid;
  ink.mode = hilite;
  return ink;
}

Ink InvertInk() {
  Ink ink;
  ink.bits = kSolid;
  ink.mode = patXor;
  return ink;
}

}  // namespace macshim::qd
