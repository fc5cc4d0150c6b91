// Glyph images and strikes: what the text calls draw and measure.
//
// A strike is one font at one size in one style. Its glyphs are made the first time a character is
// drawn or measured (from the font file through FreeType, or from the built-in bitmap font) and kept,
// as the spans of ink the span filler draws, for as long as the font table stays the same.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "macshim/MacTypes.h"

namespace macshim::text {

// One uninterrupted run of ink: row dy (relative to the baseline, negative above it), columns
// [x0, x1) relative to the pen.
struct InkSpan {
  int16_t dy;
  int16_t x0;
  int16_t x1;
};

// A glyph image before styles: one byte per pixel, row by row; `left` and `top` place its top-left
// pixel relative to the pen (top rows above the baseline).
struct GlyphImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;
  int pixelAdvance = 0;  // what the pen moves, whole pixels (the hinted advance)
  Fixed advance = 0;     // the font's own advance, 16.16, for fractional widths
  bool Inked(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[size_t(y) * width + x]; }
};

struct Glyph {
  bool made = false;      // spans made (drawing)
  bool measured = false;  // advances known (measuring needs no image)
  SInt16 advance = 0;   // whole pixels, styles included
  Fixed fixedAdvance = 0;  // the same with the fraction kept (fractional widths)
  std::vector<InkSpan> spans;
};

struct Strike {
  SInt16 ascent = 0;
  SInt16 descent = 0;
  SInt16 leading = 0;
  SInt16 widMax = 0;
  bool fromOutlines = false;  // drawn from an outline font (not the bitmap font)
  Glyph glyphs[256];
  std::map<uint16_t, Glyph> wide;  // two-byte characters of a double-byte font, by code
};

// The strike of the font (a number from the font table), size (0: the default size) and style.
Strike& StrikeFor(SInt16 font, SInt16 size, UInt8 face);
// The glyph of a Mac Roman character, made on first use.
const Glyph& GlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint8_t character);
// The glyph of a two-byte Shift-JIS code, made on first use.
const Glyph& WideGlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint16_t code);
// The same glyphs with only their advances filled in: measuring text renders nothing, so a huge size
// costs no more to measure than a small one.
const Glyph& MeasuredGlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint8_t character);
const Glyph& MeasuredWideGlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint16_t code);
// Forgets every strike (the font table changed).
void ForgetStrikes();
// The pixels a style adds to (or, condensed, takes from) every character's advance.
int StyleExtraWidth(UInt8 face);

// The size a size of 0 stands for.
constexpr SInt16 kDefaultTextSize = 12;

// ---- Where glyphs come from ----

// The built-in bitmap font: one size, 5x7 glyphs in a cell 6 pixels wide, 7 above the baseline and 2
// below, leading 1. Characters it lacks draw as an empty box.
constexpr SInt16 kBitmapFontSize = 9;
constexpr SInt16 kBitmapAscent = 7;
constexpr SInt16 kBitmapDescent = 2;
constexpr SInt16 kBitmapLeading = 1;
constexpr SInt16 kBitmapAdvance = 6;
GlyphImage BitmapGlyph(uint8_t character);

// A font file through FreeType (path absolute, or relative to the system's font folder).
struct FaceMetrics {
  SInt16 ascent = 0;
  SInt16 descent = 0;
  SInt16 leading = 0;
  SInt16 widMax = 0;
};
// False when the file cannot be opened as a font.
bool OutlineFaceMetrics(const std::string& path, SInt16 size, FaceMetrics* metrics);
// The glyph of a Unicode character in pixels, not anti-aliased.
GlyphImage OutlineGlyph(const std::string& path, SInt16 size, uint32_t unicode);
// Its advances alone (pixelAdvance and advance; no ink), as OutlineGlyph gives them.
GlyphImage OutlineGlyphAdvance(const std::string& path, SInt16 size, uint32_t unicode);
// Glyph outlines in font units scaled to the size, for the outline metrics call: false when the font
// has none.
struct OutlineBox {
  Fixed advance = 0;
  Fixed leftBearing = 0;
  Rect bounds{};  // top/bottom in pixels above/below the baseline as y up (bottom < top)
};
bool OutlineGlyphBox(const std::string& path, SInt16 size, uint32_t unicode, OutlineBox* box);

}  // namespace macshim::text
