// Strikes and the glyph cache, and the styles as QuickDraw makes them from the plain glyph: bold by
// overstriking one pixel to the right, italic by shearing a pixel for every two rows, outline as the
// ring of pixels around the ink, shadow as an outline thickened to the bottom right, condense and
// extend by a pixel less or more per character. Underline is drawn with the text, not the glyph.
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "macshim/textutils/MacRoman.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/script/Script.h"

namespace macshim::text {
namespace {

using StrikeKey = std::tuple<SInt16, SInt16, UInt8>;
std::map<StrikeKey, std::unique_ptr<Strike>> strikes;

// Styles that change the glyphs (underline does not).
constexpr UInt8 kGlyphStyles = UInt8(~underline);

// The face a font number draws with: its own file, else the system font's, else the bitmap font.
std::string FaceOf(SInt16 font) {
  const FontEntry* entry = FindFont(font);
  if (!entry) entry = FindFont(systemFont);
  return entry ? entry->face : std::string();
}

int FloorHalf(int value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

GlyphImage Embolden(const GlyphImage& g) {
  GlyphImage out = g;
  out.width = g.width + 1;
  out.ink.assign(size_t(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.ink[size_t(y) * out.width + x] = g.Inked(x, y) || g.Inked(x - 1, y);
  return out;
}

// Row y lies dy = y - top rows below the baseline; rows above it lean right.
GlyphImage Slant(const GlyphImage& g) {
  auto shift = [&](int y) { return FloorHalf(g.top - y - 1); };
  const int least = std::min(shift(0), shift(g.height - 1));
  const int most = std::max(shift(0), shift(g.height - 1));
  GlyphImage out = g;
  out.left = g.left + least;
  out.width = g.width + most - least;
  out.ink.assign(size_t(out.width) * out.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) out.ink[size_t(y) * out.width + x + shift(y) - least] = g.Inked(x, y);
  return out;
}

// The pixels within reach of the ink (offsets from -1 to `reach` in both directions) that are not ink.
GlyphImage Ring(const GlyphImage& g, int reach) {
  GlyphImage out = g;
  out.left = g.left - 1;
  out.top = g.top + 1;
  out.width = g.width + 1 + reach;
  out.height = g.height + 1 + reach;
  out.ink.assign(size_t(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const int sx = x - 1, sy = y - 1;  // the same pixel in g
      if (g.Inked(sx, sy)) continue;
      bool near = false;
      for (int oy = -1; oy <= reach && !near; ++oy)
        for (int ox = -1; ox <= reach && !near; ++ox) near = g.Inked(sx - ox, sy - oy);
      out.ink[size_t(y) * out.width + x] = near;
    }
  return out;
}

std::vector<InkSpan> SpansOf(const GlyphImage& g) {
  std::vector<InkSpan> spans;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width;) {
      if (!g.Inked(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (g.Inked(x, y)) ++x;
      spans.push_back(InkSpan{int16_t(y - g.top), int16_t(g.left + start), int16_t(g.left + x)});
    }
  return spans;
}

GlyphImage Styled(GlyphImage g, UInt8 face) {
  if (face & bold) g = Embolden(g);
  if (face & italic) g = Slant(g);
  if (face & shadow) g = Ring(g, 2);
  else if (face & outline) g = Ring(g, 1);
  return g;
}

Strike MakeStrike(SInt16 font, SInt16 size, UInt8 face) {
  Strike strike;
  const std::string file = FaceOf(font);
  FaceMetrics metrics{kBitmapAscent, kBitmapDescent, kBitmapLeading, kBitmapAdvance};
  strike.fromOutlines = !file.empty() && OutlineFaceMetrics(file, size, &metrics);
  const int extra = StyleExtraWidth(face);
  strike.ascent = SInt16(metrics.ascent + ((face & (outline | shadow)) ? 1 : 0));
  strike.descent = SInt16(metrics.descent + ((face & shadow) ? 2 : (face & outline) ? 1 : 0));
  strike.leading = metrics.leading;
  strike.widMax = SInt16(metrics.widMax + extra);
  return strike;
}

// A glyph's advances from its plain image (or the image's advances alone), styles added.
void TakeAdvances(Glyph& glyph, const GlyphImage& plain, UInt8 face) {
  const int extra = StyleExtraWidth(face);
  glyph.advance = SInt16(std::max(0, plain.pixelAdvance + extra));
  glyph.fixedAdvance = std::max<Fixed>(0, plain.advance + (Fixed(extra) << 16));
  glyph.measured = true;
}

// The styled glyph of a plain image, with its advances.
const Glyph& MakeGlyph(Glyph& glyph, const GlyphImage& plain, UInt8 face) {
  TakeAdvances(glyph, plain, face);
  glyph.spans = SpansOf(Styled(plain, face));
  glyph.made = true;
  return glyph;
}

}  // namespace

int StyleExtraWidth(UInt8 face) {
  int extra = 0;
  if (face & bold) extra += 1;
  if (face & shadow) extra += 2;
  else if (face & outline) extra += 1;
  if (face & condense) extra -= 1;
  if (face & extend) extra += 1;
  return extra;
}

Strike& StrikeFor(SInt16 font, SInt16 size, UInt8 face) {
  if (size <= 0) size = kDefaultTextSize;
  face &= kGlyphStyles;
  std::unique_ptr<Strike>& strike = strikes[StrikeKey{font, size, face}];
  if (!strike) strike = std::make_unique<Strike>(MakeStrike(font, size, face));
  return *strike;
}

const Glyph& GlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint8_t character) {
  Glyph& glyph = strike.glyphs[character];
  if (glyph.made) return glyph;
  if (size <= 0) size = kDefaultTextSize;
  face &= kGlyphStyles;
  // Text in records is Mac Roman; the font file is looked up by Unicode.
  const GlyphImage plain = strike.fromOutlines ? OutlineGlyph(FaceOf(font), size, MacRomanToUnicode(character))
                                          : BitmapGlyph(character);
  return MakeGlyph(glyph, plain, face);
}

const Glyph& MeasuredGlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint8_t character) {
  Glyph& glyph = strike.glyphs[character];
  if (glyph.measured) return glyph;
  if (!strike.fromOutlines) return GlyphOf(strike, font, size, face, character);  // a small bitmap
  if (size <= 0) size = kDefaultTextSize;
  TakeAdvances(glyph, OutlineGlyphAdvance(FaceOf(font), size, MacRomanToUnicode(character)), face & kGlyphStyles);
  return glyph;
}

const Glyph& MeasuredWideGlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint16_t code) {
  Glyph& glyph = strike.wide[code];
  if (glyph.measured) return glyph;
  const uint32_t unicode = ShiftJisToUnicode(code);
  if (!strike.fromOutlines || !unicode) return WideGlyphOf(strike, font, size, face, code);
  if (size <= 0) size = kDefaultTextSize;
  TakeAdvances(glyph, OutlineGlyphAdvance(FaceOf(font), size, unicode), face & kGlyphStyles);
  return glyph;
}

const Glyph& WideGlyphOf(Strike& strike, SInt16 font, SInt16 size, UInt8 face, uint16_t code) {
  Glyph& glyph = strike.wide[code];
  if (glyph.made) return glyph;
  if (size <= 0) size = kDefaultTextSize;
  face &= kGlyphStyles;
  const uint32_t unicode = ShiftJisToUnicode(code);
  const GlyphImage plain = strike.fromOutlines && unicode ? OutlineGlyph(FaceOf(font), size, unicode) : BitmapGlyph(0);
  return MakeGlyph(glyph, plain, face);
}

void ForgetStrikes() { strikes.clear(); }

}  // namespace macshim::text
