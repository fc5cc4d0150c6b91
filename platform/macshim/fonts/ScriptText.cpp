// Line breaking and the outline metrics, measured as the text calls draw.
#include <algorithm>

#include "macshim/textutils/MacRoman.h"
#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/ScriptText.h"
#include "macshim/fonts/TextState.h"

using namespace macshim;
using namespace macshim::text;

namespace {

// Breaks styled text into lines and reports outline glyph metrics, both for the font, size and
// style of the current text state. StyledLineBreak walks one run, adding up advances from the same
// strikes that drawing uses, and remembers the last place a line may end. OutlineMetrics goes to
// the font file instead, at a size scaled by the caller's ratio, and refuses fonts whose strike is
// not made from outlines.
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The advance of one character, 16.16, as MeasureText adds it.
Fixed AdvanceOf(const TextState& state, Strike& strike, uint8_t c) {
  const Glyph& glyph = MeasuredGlyphOf(strike, state.font, state.size, state.face, c);
  return LMGetFractEnable() ? glyph.fixedAdvance : Fixed(glyph.advance) << 16;
}

}  // namespace

StyledLineBreakCode StyledLineBreak(Ptr textPtr, SInt32 textLen, SInt32 textStart, SInt32 textEnd, SInt32 flags,
                                    Fixed* textWidth, SInt32* textOffset) {
  if (!textWidth || !textOffset) return smBreakOverflow;
  const auto* text = reinterpret_cast<const uint8_t*>(textPtr);
  textEnd = text ? std::clamp(textEnd, SInt32(0), std::max(textLen, SInt32(0))) : 0;
  textStart = std::clamp(textStart, SInt32(0), textEnd);
  const TextState state = CurrentTextState();
  Strike& strike = StrikeOf(state);
  // textOffset carries input as well as output: non-zero on entry means the run begins its line.
  // It must be read before any result is stored there.
  const bool startsLine = *textOffset != 0;
  int64_t used = 0;  // 16.16, wide enough for any run
  SInt32 wordEnd = textStart;  // after the last whole word that fits, and the blanks after it
  for (SInt32 i = textStart; i < textEnd; ++i) {
    const uint8_t c = text[i];
    const Fixed advance = AdvanceOf(state, strike, c);
    if (c == '\r') {
      *textOffset = i + 1;
      return smBreakWord;
    }
    // Blanks are added without a width test, so they may hang past the line's end and never start
    // the next one.
    if (IsBlank(c)) {
      used += advance;
      wordEnd = i + 1;
      continue;
    }
    // With 6-pixel characters and a width of 30, "abc defg" reaches exactly 30 after the d; the e
    // would make 36, so the break falls at offset 4, after the blank.
    if (used + advance > *textWidth) {
      if (wordEnd > textStart) {
        *textOffset = wordEnd;
        return smBreakWord;
      }
      // A word too long for a whole line is cut between characters, with at least one taken so
      // that the caller always advances. Later in a line the run is left whole for the next line.
      if (startsLine) {
        *textOffset = std::max(i, textStart + 1);
        return smBreakChar;
      }
      *textOffset = textStart;
      return smBreakWord;
    }
    used += advance;
  }
  *textWidth = Fixed(*textWidth - used);
  *textOffset = textEnd;
  // The whole run fitted, and textWidth now holds the room left for the next run; hanging blanks
  // can make it negative. The breaks above leave it unchanged.
  return smBreakOverflow;
}

SInt32 VisibleLength(Ptr textPtr, SInt32 textLen) {
  const auto* text = reinterpret_cast<const uint8_t*>(textPtr);
  if (!text || textLen <= 0) return 0;
  while (textLen > 0 && IsBlank(text[textLen - 1])) --textLen;
  return textLen;
}

Boolean IsOutline(Point numer, Point denom) { return StrikeOf(CurrentTextState()).fromOutlines; }

OSErr OutlineMetrics(SInt16 byteCount, const void* textPtr, Point numer, Point denom, SInt16* yMax, SInt16* yMin,
                     Fixed* awArray, Fixed* lsbArray, Rect* boundsArray) {
  const TextState state = CurrentTextState();
  if (!StrikeOf(state).fromOutlines) return fontNotOutlineErr;
  const FontEntry* entry = FindFont(state.font);
  if (!entry) entry = FindFont(systemFont);
  const SInt16 size = state.size > 0 ? state.size : kDefaultTextSize;
  const SInt16 scaled = denom.v > 0 && numer.v > 0 ? SInt16(std::clamp(size * numer.v / denom.v, 1, 32767)) : size;
  // The glyphs are already scaled by the vertical ratio, so widths need only the horizontal ratio
  // divided by it: 2/1 across and 3/2 down give about 1.333.
  const Fixed widthScale = denom.h > 0 && numer.h > 0 && denom.v > 0 && numer.v > 0
                               ? FixDiv(FixRatio(numer.h, denom.h), FixRatio(numer.v, denom.v))
                               : fixed1;
  const auto* text = static_cast<const uint8_t*>(textPtr);
  SInt16 highest = -32768, lowest = 32767;
  for (SInt16 i = 0; text && i < byteCount; ++i) {
    OutlineBox box;
    // A failure here leaves the array entries of earlier characters filled in, but yMax and yMin
    // unset.
    if (!OutlineGlyphBox(entry->face, scaled, MacRomanToUnicode(text[i]), &box)) return fontNotOutlineErr;
    highest = std::max(highest, box.bounds.top);
    lowest = std::min(lowest, box.bounds.bottom);
    if (awArray) awArray[i] = FixMul(box.advance, widthScale);
    if (lsbArray) lsbArray[i] = FixMul(box.leftBearing, widthScale);
    if (boundsArray) boundsArray[i] = box.bounds;
  }
  if (yMax) *yMax = byteCount > 0 ? highest : 0;
  if (yMin) *yMin = byteCount > 0 ? lowest : 0;
  return noErr;
}
