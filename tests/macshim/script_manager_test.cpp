// The Script Manager stand-in: variables, types of Roman and Shift-JIS characters, byte types,
// justified measuring, and two-byte characters drawn and measured alike.
#include <gtest/gtest.h>

#include <string>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/script/Script.h"
#include "text_port_support.h"

namespace {

struct ScriptManager : macshimtest::TextPortTest {};

TEST_F(ScriptManager, VariablesAndFonts) {
  EXPECT_EQ(GetScriptVariable(smRoman, smScriptAppFond), applFont);
  EXPECT_EQ(GetScriptVariable(smJapanese, smScriptAppFond), macshim::kJapaneseFontNumber);
  // The Script Manager uses -1 for right to left and 0 for left to right.
  EXPECT_EQ(GetScriptVariable(smHebrew, smScriptRight), -1);
  EXPECT_EQ(GetScriptVariable(smRoman, smScriptRight), 0);
  EXPECT_EQ(GetScriptVariable(smJapanese, smScriptLang), 11);
  EXPECT_EQ(GetScriptManagerVariable(smSysScript), smRoman);
  EXPECT_EQ(SetScriptManagerVariable(smFontForce, 255), noErr);
  EXPECT_EQ(GetScriptManagerVariable(smFontForce), 255);
  EXPECT_EQ(FontToScript(macshim::kJapaneseFontNumber), smJapanese);
  EXPECT_EQ(FontToScript(macshim::kHebrewFontNumber), smHebrew);
  // A font number that belongs to none of the other scripts counts as Roman.
  EXPECT_EQ(FontToScript(4), smRoman);
  KeyScript(smJapanese);
  EXPECT_EQ(GetScriptManagerVariable(smKeyScript), smJapanese);
  SetSysDirection(-1);
  EXPECT_EQ(GetSysDirection(), -1);
  // The system direction is global, and resetting the fonts has to bring it back to left to right.
  macshim::ResetFonts();
  EXPECT_EQ(GetSysDirection(), 0);
  // The length byte is a literal of its own because a, b and c are hexadecimal digits and would
  // join the escape. The result is 0 for equal strings and 1 for different ones, and case counts
  // as a difference.
  const unsigned char abc[] = "\x03" "abc", same[] = "\x03" "abc", other[] = "\x03" "abC";
  EXPECT_EQ(IdenticalString(abc, same, nullptr), 0);
  EXPECT_EQ(IdenticalString(abc, other, nullptr), 1);
}

TEST_F(ScriptManager, CharacterTypesFromTheTables) {
  // The offset is in bytes and may point at either half of a two-byte character: offsets 0 and 1
  // of 0x82 0xA0 must give the same type.
  struct { const char* text; SInt16 offset; ScriptCode script; SInt16 type; } cases[] = {
      {"A", 0, smRoman, smCharAscii | smcUpperMask},
      {"a", 0, smRoman, smCharAscii},
      {"7", 0, smRoman, smCharPunct | smPunctNumber},
      {" ", 0, smRoman, smCharPunct | smPunctBlank},
      {"(", 0, smRoman, smCharPunct | smPunctBracket},
      {"\x82\xA0", 0, smJapanese, smcDoubleMask | smCharHiragana},
      {"\x82\xA0", 1, smJapanese, smcDoubleMask | smCharHiragana},
      {"\x83\x41", 0, smJapanese, smcDoubleMask | smCharKatakana},
      {"\x88\x9F", 0, smJapanese, smcDoubleMask | smCharKanji},
      {"\x81\x40", 0, smJapanese, smcDoubleMask | smPunctBlank},
      {"\x82\x60", 0, smJapanese, smcDoubleMask | smCharAscii | smcUpperMask},  // full-width A
      {"\x82\x4F", 0, smJapanese, smcDoubleMask | smPunctNumber},               // full-width 0
      {"\xB1", 0, smJapanese, smCharHalfKatakana},
      {"\xF0\x40", 0, smJapanese, smcDoubleMask | smCharUndefined},  // user-defined area
  };
  for (const auto& c : cases) EXPECT_EQ(CharacterType(c.text, c.offset, c.script), c.type) << c.text;
  // Four bytes but three characters in Shift-JIS: a letter, one two-byte character and a
  // half-width katakana. Read as Roman, the byte at offset 1 stands alone.
  const char* text = "a\x82\xA0\xB1";
  EXPECT_EQ(CharacterByteType(text, 0, smJapanese), smSingleByte);
  EXPECT_EQ(CharacterByteType(text, 1, smJapanese), smFirstByte);
  EXPECT_EQ(CharacterByteType(text, 2, smJapanese), smLastByte);
  EXPECT_EQ(CharacterByteType(text, 3, smJapanese), smSingleByte);
  EXPECT_EQ(CharacterByteType(text, 1, smRoman), smSingleByte);
}

TEST_F(ScriptManager, MeasureJustifiedSpreadsSlopOverBlanks) {
  TextFont(applFont);
  TextSize(12);
  const char* text = "a b c";
  // Five characters need six positions: the left edge of each and the end of the last.
  SInt16 plain[6], spread[6];
  MeasureJustified(text, 5, 0, plain, 0, {1, 1}, {1, 1});
  EXPECT_EQ(plain[5], TextWidth(text, 0, 5));
  // The slop is a 16.16 fixed-point number, so 7 << 16 means seven pixels.
  MeasureJustified(text, 5, 7 << 16, spread, 0, {1, 1}, {1, 1});
  EXPECT_EQ(spread[1], plain[1]);
  // Each of the two blanks takes 3.5 pixels. The position after the first is rounded to 4, and the
  // second brings the total to exactly 7, so no pixel is lost.
  EXPECT_EQ(spread[2] - plain[2], 4);  // half of 7, rounded at the first blank
  EXPECT_EQ(spread[5] - plain[5], 7);
}

TEST_F(ScriptManager, TwoByteCharactersDrawAndMeasureAsOne) {
  TextFont(macshim::kJapaneseFontNumber);
  TextSize(16);
  const std::string text = "\x88\x9F" "a";  // a kanji and a Roman letter
  const SInt16 width = TextWidth(text.data(), 0, 3);
  const SInt16 kanji = TextWidth(text.data(), 0, 2);
  EXPECT_GE(kanji, 14);  // a full-width glyph, not two narrow ones
  SInt16 locs[4];
  MeasureJustified(text.data(), 3, 0, locs, 0, {1, 1}, {1, 1});
  // Offset 1 lies inside the kanji and reports its left edge, so no position falls in the middle
  // of the glyph.
  EXPECT_EQ(locs[1], 0);
  EXPECT_EQ(locs[2], kanji);
  EXPECT_EQ(locs[3], width);
  MoveTo(10, 30);
  MacDrawText(text.data(), 0, 3);
  // The pen must move by exactly the measured width, or text drawn in pieces would drift from its
  // measurements.
  EXPECT_EQ(Port()->pnLoc.h, 10 + width);
  int inked = 0;
  // Looks only at the kanji's columns, in rows around the baseline at 30, so the letter after it
  // cannot add to the count.
  for (int v = 10; v < 34; ++v)
    for (int h = 10; h < 10 + kanji; ++h) inked += Pixel(h, v) == 0;
  EXPECT_GT(inked, 20);
  // Character extra is left to the caller in a double-byte font, space extra is not.
  CharExtra(2 << 16);
  EXPECT_EQ(TextWidth(text.data(), 0, 3), width);
  TextFont(applFont);
  const SInt16 roman = TextWidth("ab", 0, 2);
  CharExtra(0);
  // Two pixels of extra for each of two characters make 4. The first width was taken while the
  // extra was still set.
  EXPECT_EQ(TextWidth("ab", 0, 2), roman - 4);
}

TEST_F(ScriptManager, SwappedFontReportsTheStylesPixels) {
  TextFont(applFont);
  // The fields are font, size, style, the need-bits flag, the device, then the horizontal and
  // vertical scale as two fractions, both 1/1 here.
  FMInput in{applFont, 12, 0, false, 0, {1, 1}, {1, 1}};
  EXPECT_EQ(FMSwapFont(&in)->italicPixels, 0);
  EXPECT_EQ(FMSwapFont(&in)->shadowPixels, 0);
  in.face = italic;
  const FMOutput* out = FMSwapFont(&in);
  // The slant follows from the font's own ascent with whole-number division: an ascent of 12 would
  // give 11 / 2 = 5 pixels.
  EXPECT_EQ(out->italicPixels, (out->ascent - 1) / 2);
  // Assigning the face replaces the one before, so each style is measured alone and not added to
  // italic.
  in.face = shadow;
  EXPECT_EQ(FMSwapFont(&in)->shadowPixels, 2);
  in.face = bold;
  EXPECT_EQ(FMSwapFont(&in)->extra, 1);
}

}  // namespace
