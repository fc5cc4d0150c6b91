// Text on a port: measuring agrees with the pen, ink stays in its cell, the built-in font's exact
// pixels and the styles made from them, transfer modes, font look-up and Mac Roman characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "support/temporary_folder.h"
#include "text_port_support.h"

namespace {

constexpr SInt16 kBitmap = macshim::kBitmapFontNumber;
constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;

struct TextDrawing : macshimtest::TextPortTest {
  void Use(SInt16 font, SInt16 size, SInt16 face) {
    TextFont(font);
    TextSize(size);
    TextFace(face);
  }
  // Draws at (h, v) and returns how far the pen moved.
  int Draw(const std::string& text, int h, int v) {
    MoveTo(SInt16(h), SInt16(v));
    MacDrawText(text.data(), 0, SInt16(text.size()));
    return Port()->pnLoc.h - h;
  }
  // The rows of a rectangle as '#' (black) and '.' (white).
  std::vector<std::string> Picture(int left, int top, int width, int height) const {
    std::vector<std::string> rows;
    for (int v = top; v < top + height; ++v) {
      std::string row;
      for (int h = left; h < left + width; ++h) row += Pixel(h, v) == kBlack ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
ConstStr255Param P(const std::string& pascal) { return reinterpret_cast<ConstStr255Param>(pascal.c_str()); }

}  // namespace

TEST_F(TextDrawing, WidthsAgreeWithThePenAndInkStaysInTheCell) {
  struct Case {
    SInt16 font, size, face;
    bool fractional;
  } cases[] = {
      {kBitmap, 9, normal, false}, {kBitmap, 9, bold, false},  {0, 12, normal, false},      {0, 12, bold, false},
      {0, 12, normal, true},       {1, 10, underline, false},  {20, 14, normal, false},     {4, 9, condense, false},
      {1, 18, extend, true},       {0, 12, italic, false},     {0, 12, outline | shadow, true},
  };
  const std::string text = "Hello, world: 42";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "font " << c.font << " size " << c.size << " face " << c.face);
    SetFractEnable(c.fractional);
    Use(c.font, c.size, c.face);
    Rect all{0, 0, 120, 320};
    EraseRect(&all);
    const std::string pascal = Pascal(text);
    // Measured before anything is drawn, the glyphs' advances come without their images.
    const int measured_first = TextWidth(text.data(), 0, SInt16(text.size()));
    const int advance = Draw(text, 20, 60);
    EXPECT_GT(advance, 0);
    EXPECT_EQ(measured_first, advance);
    EXPECT_EQ(StringWidth(P(pascal)), advance);
    EXPECT_EQ(TextWidth(text.data(), 0, SInt16(text.size())), advance);
    EXPECT_EQ(TextWidth(text.data(), 7, 5), TextWidth("world", 0, 5));
    if (c.face & (italic | outline | shadow)) continue;  // these lean or spread past the cell by design
    FontInfo info;
    GetFontInfo(&info);
    int inked = 0;
    for (int v = 0; v < 120; ++v)
      for (int h = 0; h < 320; ++h) {
        if (Pixel(h, v) == kWhite) continue;
        ++inked;
        EXPECT_TRUE(h >= 20 && h < 20 + advance && v >= 60 - info.ascent && v < 60 + info.descent)
            << "ink at " << h << "," << v;
      }
    EXPECT_GT(inked, 20);
  }
  SetFractEnable(false);
}

TEST_F(TextDrawing, BuiltInFontDrawsItsExactPixelsAndStylesFromThem) {
  Use(kBitmap, 9, normal);
  const std::vector<std::string> hello = {
      "#...#........##....##.........",
      "#...#.........#.....#.........",
      "#...#..###....#.....#....###..",
      "#####.#...#...#.....#...#...#.",
      "#...#.#####...#.....#...#...#.",
      "#...#.#.......#.....#...#...#.",
      "#...#..###...###...###...###..",
      "..............................",
      "..............................",
  };
  EXPECT_EQ(Draw("Hello", 10, 17), 30);
  EXPECT_EQ(Picture(10, 10, 30, 9), hello);

  // Bold overstrikes one pixel to the right and widens each cell by one.
  TextFace(bold);
  EXPECT_EQ(Draw("H", 100, 17), 7);
  EXPECT_EQ(Picture(100, 10, 7, 7),
            (std::vector<std::string>{"##..##.", "##..##.", "##..##.", "######.", "##..##.", "##..##.", "##..##."}));
  // Underline: one line one row below the baseline, as long as the advance.
  TextFace(underline);
  EXPECT_EQ(Draw("Hello", 10, 37), 30);
  std::vector<std::string> underlined = hello;
  underlined[8] = std::string(30, '#');
  EXPECT_EQ(Picture(10, 30, 30, 9), underlined);
}

TEST_F(TextDrawing, FontInfoGivesTheLineSpacing) {
  Use(kBitmap, 9, normal);
  FontInfo info;
  GetFontInfo(&info);
  EXPECT_EQ((std::vector<int>{info.ascent, info.descent, info.widMax, info.leading}), (std::vector<int>{7, 2, 6, 1}));
  TextFace(bold | shadow);
  GetFontInfo(&info);
  EXPECT_EQ((std::vector<int>{info.ascent, info.descent, info.widMax, info.leading}), (std::vector<int>{8, 4, 9, 1}));

  // An outline font: a capital reaches up to the ascent, a descender down into the descent.
  Use(0, 24, normal);
  GetFontInfo(&info);
  EXPECT_GT(info.ascent, 15);
  EXPECT_GT(info.descent, 3);
  EXPECT_GE(info.ascent + info.descent + info.leading, 24);
  Draw("Hg", 10, 60);
  auto inkedRow = [&](int v) {
    for (int h = 10; h < 60; ++h)
      if (Pixel(h, v) != kWhite) return true;
    return false;
  };
  EXPECT_TRUE(inkedRow(60 - info.ascent + 6));
  EXPECT_TRUE(inkedRow(60 + 2));
  EXPECT_FALSE(inkedRow(60 - info.ascent - 1));
  EXPECT_FALSE(inkedRow(60 + info.descent));
}

TEST_F(TextDrawing, TransferModesTreatInkAndTheRestOfTheCell) {
  Use(kBitmap, 9, normal);
  const UInt32 red = 0x00DD0806;
  struct Case {
    SInt16 mode;
    UInt32 ink, blank;  // the pixel under the ink and a blank one of the cell, over red
  } cases[] = {
      {srcOr, kBlack, red},      {srcCopy, kBlack, kWhite},  {srcXor, red ^ 0x00FFFFFF, red},
      {srcBic, kWhite, red},     {notSrcCopy, kWhite, kBlack}, {notSrcOr, red, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Rect cell{0, 0, 20, 20};
    ForeColor(redColor);
    PaintRect(&cell);
    ForeColor(blackColor);
    TextMode(c.mode);
    Draw("l", 0, 10);
    EXPECT_EQ(Pixel(1, 3), c.ink);    // 'l' starts with ink at its second column
    EXPECT_EQ(Pixel(0, 5), c.blank);  // its first column is blank below the top row
    EXPECT_EQ(Pixel(8, 5), red) << "outside the cell nothing changes";
  }
}

TEST_F(TextDrawing, FontsAreFoundByNumberWithFallbacks) {
  const std::string text = "Fallbacks";
  Use(0, 12, normal);
  const SInt16 system = TextWidth(text.data(), 0, 9);
  TextFont(999);
  EXPECT_EQ(TextWidth(text.data(), 0, 9), system) << "a number the table lacks draws in the system font";
  macshim::AddFont({300, "Gone", {}, "/nonexistent/Gone.ttf"});
  TextFont(300);
  EXPECT_EQ(TextWidth(text.data(), 0, 9), 9 * 6) << "an unreadable file draws in the bitmap font";
  TextFont(4);
  EXPECT_EQ(CharWidth('i'), CharWidth('W')) << "Courier New is monospaced";
}

TEST_F(TextDrawing, MacRomanCharactersReachTheirUnicodeGlyphs) {
  Use(0, 18, normal);
  EXPECT_EQ(CharWidth(0x8A), CharWidth('a')) << "0x8A is a-diaeresis";
  Draw("\x8A", 10, 40);
  std::vector<std::string> accented = Picture(10, 20, 20, 22);
  Rect all{0, 0, 120, 320};
  EraseRect(&all);
  Draw("a", 10, 40);
  EXPECT_NE(Picture(10, 20, 20, 22), accented);
}

TEST_F(TextDrawing, PngOfHelloInTwoFontsAndThreeStyles) {
  // The built-in font's plain style is checked pixel by pixel above; here each style of each font is
  // checked against that font's plain pixels as they come back from the PNG.
  const SInt16 faces[] = {normal, bold, underline};
  const SInt16 fonts[] = {kBitmap, 0};
  for (int f = 0; f < 2; ++f)
    for (int s = 0; s < 3; ++s) {
      Use(fonts[f], 12, faces[s]);
      Draw("Hello", 10 + 150 * f, 30 + 30 * s);
    }
  testsupport::TemporaryFolder folder;
  const std::string path = folder.File("hello.png");
  std::string error;
  ASSERT_TRUE(macshim::WritePortPng(Port(), path.c_str(), &error)) << error;
  macshim::PngImage image;
  ASSERT_TRUE(macshim::ReadPng(path.c_str(), &image, &error)) << error;
  for (int f = 0; f < 2; ++f) {
    Use(fonts[f], 12, normal);
    FontInfo info;
    GetFontInfo(&info);
    auto inked = [&](int style, int x, int dy) {
      return image.At(10 + 150 * f + x, 30 + 30 * style + dy) == kBlack;
    };
    // Bold: each character's plain ink and the same moved one pixel right, in a cell one pixel wider.
    int plainStart = 0;
    for (int k = 0; k < 5; ++k) {
      const int width = CharWidth("Hello"[k]);
      for (int dy = -info.ascent; dy < info.descent; ++dy)
        for (int c = 0; c <= width; ++c) {
          const bool expected = (c < width && inked(0, plainStart + c, dy)) || (c > 0 && inked(0, plainStart + c - 1, dy));
          EXPECT_EQ(inked(1, plainStart + k + c, dy), expected) << "font " << fonts[f] << " char " << k << " at " << c << "," << dy;
        }
      plainStart += width;
    }
    // Underline: the plain ink and one line one row below the baseline.
    for (int dy = -info.ascent; dy < info.descent; ++dy)
      for (int x = 0; x < plainStart + 4; ++x)
        EXPECT_EQ(inked(2, x, dy), inked(0, x, dy) || (dy == 1 && x < plainStart)) << "font " << fonts[f] << " at " << x << "," << dy;
  }
}
