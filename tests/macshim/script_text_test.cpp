// Line breaking, visible length, the outline queries and Long2Fix, measured in the built-in font (six
// pixels a character) so every break is known exactly.
#include <gtest/gtest.h>

#include <string>

#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/fonts/ScriptText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace {

// Feeds short strings whose widths are known to the line breaker, the trailing-blank trimmer and
// the outline queries, and checks the exact offsets, codes and widths that come back. SetUp makes
// a small port current and gives it the bitmap font, because the measuring calls take no font
// argument and read it from the current port. Nothing is drawn, so 16 by 16 pixels are enough. The
// outline test changes the font half way, and the Fixed conversion test needs no port and runs
// without the fixture.
struct ScriptText : ::testing::Test {
  GuestPtr<CGrafPort> world = nullptr;
  void SetUp() override {
    macshim::ResetQuickDraw();
    macshim::ResetFonts();
    Rect bounds{0, 0, 16, 16};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    TextFont(macshim::kBitmapFontNumber);
  }
  void TearDown() override {
    DisposeGWorld(world);
    macshim::ResetQuickDraw();
  }
};

// Points into the string's own buffer, so the string must outlive the call that uses it.
Ptr Text(const std::string& s) { return const_cast<Ptr>(s.data()); }

}  // namespace

// Offsets count from the start of the text, not of the run. A nonzero offset on entry marks the
// run as the first on its line, where at least one character must be taken; zero lets the whole
// run move down.
TEST_F(ScriptText, LineBreakEndsAfterTheLastWholeWordThatFits) {
  const std::string text = "one two three";
  struct Case {
    const char* what;
    SInt32 start, end, width, offsetIn;
    StyledLineBreakCode code;
    SInt32 offset;
  } cases[] = {
      {"the whole run fits", 0, 13, 78, 1, smBreakOverflow, 13},
      {"two words fit, their blank hangs", 0, 13, 50, 1, smBreakWord, 8},
      {"the blank after a word fits past the edge", 0, 13, 20, 1, smBreakWord, 4},
      {"no word fits at the line's start: by character", 0, 13, 10, 1, smBreakChar, 1},
      {"not even one character fits: still one", 0, 13, 3, 1, smBreakChar, 1},
      {"no word fits after other runs: break before the run", 4, 13, 10, 0, smBreakWord, 4},
      {"a run inside the text", 4, 7, 100, 1, smBreakOverflow, 7},
      {"an end past the text is the text's end", 8, 99, 200, 1, smBreakOverflow, 13},
  };
  for (const Case& c : cases) {
    Fixed width = Fixed(c.width) << 16;
    SInt32 offset = c.offsetIn;
    EXPECT_EQ(StyledLineBreak(Text(text), SInt32(text.size()), c.start, c.end, 0, &width, &offset), c.code) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
    // Only a run that fits uses up width: characters 4 to 7 in 100 pixels leave 100 - 18 = 82. A
    // break leaves the width as it was.
    const Fixed left = c.code == smBreakOverflow ? Fixed(c.width - 6 * (c.offset - c.start)) << 16 : Fixed(c.width) << 16;
    EXPECT_EQ(width, left) << c.what;
  }
  const std::string lines = "ab\rcd";
  Fixed width = Fixed(100) << 16;
  SInt32 offset = 1;
  EXPECT_EQ(StyledLineBreak(Text(lines), 5, 0, 5, 0, &width, &offset), smBreakWord);
  // All five characters need just 30 of the 100 pixels, so the return alone causes this break.
  EXPECT_EQ(offset, 3) << "a return ends the line after itself";
}

TEST_F(ScriptText, VisibleLengthDropsTrailingBlanks) {
  // The blank between "ab" and "c" counts, since trimming stops at the last visible character.
  EXPECT_EQ(VisibleLength(Text("ab c \t\r\n"), 8), 4);
  EXPECT_EQ(VisibleLength(Text("   "), 3), 0);
  EXPECT_EQ(VisibleLength(Text("abc"), 0), 0);
}

TEST_F(ScriptText, OutlineQueriesKnowOutlineFontsFromTheBitmapFont) {
  const Point one{1, 1};
  const std::string text = "Hg";
  SInt16 yMax = 0, yMin = 0;
  Fixed advances[2] = {}, bearings[2] = {};
  Rect bounds[2] = {};
  EXPECT_FALSE(IsOutline(one, one));
  EXPECT_EQ(OutlineMetrics(2, text.data(), one, one, &yMax, &yMin, advances, bearings, bounds), fontNotOutlineErr);

  TextFont(0);
  TextSize(20);
  EXPECT_TRUE(IsOutline(one, one));
  ASSERT_EQ(OutlineMetrics(2, text.data(), one, one, &yMax, &yMin, advances, bearings, bounds), noErr);
  EXPECT_GT(yMax, 10);
  EXPECT_LT(yMin, 0) << "g descends";
  // Bounds measure upward from the baseline, so the taller H sets yMax with its top.
  EXPECT_EQ(yMax, bounds[0].top);
  EXPECT_NEAR(advances[0] / 65536.0, CharWidth('H'), 1.0);
  // Twice the scale: twice the advance.
  Fixed doubled[2] = {};
  // Null is accepted for results the caller does not want.
  ASSERT_EQ(OutlineMetrics(2, text.data(), Point{2, 2}, one, nullptr, nullptr, doubled, nullptr, nullptr), noErr);
  EXPECT_NEAR(double(doubled[0]) / advances[0], 2.0, 0.05);
}

TEST(FixedMath, Long2FixSaturates) {
  EXPECT_EQ(Long2Fix(1), 0x10000);
  EXPECT_EQ(Long2Fix(-1), Fixed(0xFFFF0000));
  EXPECT_EQ(Long2Fix(0x7FFF), Fixed(0x7FFF0000));
  EXPECT_EQ(Long2Fix(-0x8000), Fixed(0x80000000));
  // 0x7FFF is the largest whole number that 16.16 holds; beyond it the result sticks at the limit
  // instead of wrapping to a negative.
  EXPECT_EQ(Long2Fix(0x8000), Fixed(0x7FFFFFFF));
  EXPECT_EQ(Long2Fix(-0x8001), Fixed(0x80000000));
}
