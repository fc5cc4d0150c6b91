// TextEdit records: line layout on word boundaries, typing and the arrow keys, clicks with shift and
// double clicks, the TextEdit scrap and the Scrap Manager, scrolling, and what is drawn. The built-in
// bitmap font makes every character 6 pixels wide and every line 10 high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macshim/events/Events.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/textedit/TextEdit.h"
#include "win/clipboard.h"

namespace {

// Drives TextEdit records through their public calls and checks the text, selection, line starts
// and pixels that result. Most tests set text, choose a selection, perform an action and read the
// record back through the small helpers of the fixture. The fixed character width and line height
// turn text offsets into pixel positions, so expected rectangles can be worked out by hand. Time
// comes from a virtual clock that the tests advance themselves, which makes double clicks and
// caret blinking repeatable.
constexpr SInt16 kCharWidth = 6, kLineHeight = 10;
constexpr UInt32 kWhite = 0x00FFFFFF, kBlack = 0x00000000;

// The order in SetUp matters: the port is made current and its font and size are chosen before
// TENew, since the new record copies them from the port. One rectangle serves as both destination
// and view; tests that need a smaller view change it in the record. TearDown disposes of the
// record before the port it points to.
struct TextEdit : ::testing::Test {
  GuestPtr<CGrafPort> world = nullptr;
  TEHandle te = nullptr;
  // Ten characters a line, six lines shown.
  Rect dest{10, 10, 70, 70};

  void SetUp() override {
    macshim::ResetQuickDraw();
    macshim::ResetFonts();
    macshim::ResetEvents();
    macshim::ResetOSUtils();
    win::ResetClipboard();
    macshim::ResetScrapManager();
    macshim::ResetTextEdit();
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(1000);
    Rect bounds{0, 0, 100, 200};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
    TextFont(macshim::kBitmapFontNumber);
    TextSize(9);
    te = TENew(&dest, &dest);
    ASSERT_NE(te, nullptr);
  }
  void TearDown() override {
    TEDispose(te);
    DisposeGWorld(world);
    macshim::ResetTextEdit();
    macshim::ResetEvents();
    macshim::ResetOSUtils();
    macshim::ResetFonts();
    macshim::ResetQuickDraw();
  }

  // Follows the handle afresh at each use, so no reference to the record has to survive a TextEdit
  // call that might move it.
  TERec& R() const { return *te->get(); }
  // The length comes from the record, because the text handle holds no terminator to rely on.
  std::string Text() const { return std::string(*R().hText.get(), size_t(R().teLength)); }
  std::vector<int> Starts() const { return std::vector<int>(R().lineStarts, R().lineStarts + R().nLines + 1); }
  void Set(const std::string& text) { TESetText(text.data(), SInt32(text.size()), te); }
  // Sends one key at a time, so control characters in the string act as arrows or deletions.
  void Type(const std::string& keys) {
    for (char c : keys) TEKey(UInt8(c), te);
  }
  std::pair<int, int> Selection() const { return {R().selStart, R().selEnd}; }
  // The local point in the middle of character `column` of `line`.
  Point At(int line, int column) const {
    // Point takes v before h. Two pixels into a six-pixel character is still its left half, so a
    // click here lands before the character: At(0, 2) is v 15, h 24, and gives offset 2.
    return Point{SInt16(R().destRect.top + line * kLineHeight + 5),
                 SInt16(R().destRect.left + column * kCharWidth + 2)};
  }
  UInt32 Pixel(int h, int v) const { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(h), SInt16(v)); }
  // Whether any pixel of the rectangle has the colour.
  bool Any(const Rect& r, UInt32 colour) const {
    // Right and bottom edges are excluded, so a rectangle from 10 to 22 covers exactly two
    // characters.
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h)
        if (Pixel(h, v) == colour) return true;
    return false;
  }
  std::vector<UInt32> Pixels(const Rect& r) const {
    std::vector<UInt32> all;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) all.push_back(Pixel(h, v));
    return all;
  }
};

TEST_F(TextEdit, NewRecordTakesThePortsTextAndStartsEmpty) {
  EXPECT_EQ(R().txFont, macshim::kBitmapFontNumber);
  EXPECT_EQ(R().txSize, 9);
  // Ascent 7, descent 2 and leading 1 add up to the ten pixels.
  EXPECT_EQ(R().lineHeight, kLineHeight);
  EXPECT_EQ(R().fontAscent, 7);
  EXPECT_EQ(R().teLength, 0);
  EXPECT_EQ(R().nLines, 0);
  EXPECT_EQ(R().inPort.get(), reinterpret_cast<GrafPtr>(world.get()));
  EXPECT_EQ(GetHandleSize(TEGetText(te)), 0);
  // The caller gets the record's own handle, not a copy, and so must not dispose of it.
  EXPECT_EQ(TEGetText(te), R().hText.get());
}

// At 50 pixels eight characters fit, so "the quick" with its nine no longer does and the first
// line ends at 4. A blank may hang past the edge, but a visible character may not.
TEST_F(TextEdit, LinesBreakOnWordBoundariesForTheWidth) {
  struct Case {
    const char* text;
    SInt16 width;  // pixels
    SInt16 crOnly;
    std::vector<int> starts;
  } cases[] = {
      {"", 60, 0, {0}},
      {"the quick brown fox", 60, 0, {0, 10, 19}},      // "the quick " fits exactly, its space included
      {"the quick brown fox", 50, 0, {0, 4, 10, 16, 19}},
      {"abcdefghijklmnop", 30, 0, {0, 5, 10, 15, 16}},  // one word wider than the line is cut
      {"aaaa    bbbb", 30, 0, {0, 8, 12}},               // spaces hang past the edge
      {"ab\rcd", 60, 0, {0, 3, 5}},
      {"ab\r", 60, 0, {0, 3}},                          // the empty line after a final CR is not counted
      {"ab  \rcd", 18, 0, {0, 5, 7}},                    // hanging spaces take their CR with them
      {"the quick brown fox", 30, -1, {0, 19}},          // only CRs break
      {"one\rtwo three four", 60, -1, {0, 4, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" width " << c.width);
    R().destRect.right = SInt16(R().destRect.left + c.width);
    R().crOnly = c.crOnly;
    // Width and crOnly are written straight into the record, which lays out nothing by itself;
    // setting the text applies them.
    Set(c.text);
    EXPECT_EQ(Starts(), c.starts);
    EXPECT_EQ(Selection(), std::make_pair(int(R().teLength), int(R().teLength))) << "the caret goes to the end";
  }
  // TECalText lays out again after the rectangle changes.
  R().crOnly = 0;
  Set("the quick brown fox");
  R().destRect.right = SInt16(R().destRect.left + 60);
  TECalText(te);
  EXPECT_EQ(Starts(), (std::vector<int>{0, 10, 19}));
}

// Moving up or down keeps the column where the other line is long enough. From offset 9, column 5
// of the second line, up stops at 3, the end of "abc"; from offset 2, down gives 4 + 2 = 6.
TEST_F(TextEdit, KeySequencesGiveTheirTextAndSelection) {
  const char kLeft = 0x1C, kRight = 0x1D, kUp = 0x1E, kDown = 0x1F, kBack = 0x08, kDel = 0x7F;
  struct Case {
    std::string start;
    int selStart, selEnd;
    std::string keys;
    std::string text;
    int caret;
  } cases[] = {
      {"", 0, 0, "abc", "abc", 3},
      {"", 0, 0, std::string("abc") + kBack, "ab", 2},
      {"", 0, 0, std::string("abc") + kLeft + kLeft + "X", "aXbc", 2},
      {"abc", 0, 0, std::string(1, kBack), "abc", 0},                      // nothing before the caret
      {"abc", 3, 3, std::string(1, kRight) + "d", "abcd", 4},                // nothing after the end
      {"abc", 1, 1, std::string(1, kDel), "ac", 1},                          // forward delete
      {"abcd", 1, 3, "Z", "aZd", 2},                                          // typing replaces the selection
      {"abcd", 1, 3, std::string(1, kBack), "ad", 1},
      {"abcd", 1, 3, std::string(1, kLeft), "abcd", 1},                      // an arrow collapses the selection
      {"abcd", 1, 3, std::string(1, kRight), "abcd", 3},
      {"abc\rdefgh", 9, 9, std::string(1, kUp), "abc\rdefgh", 3},             // up: same column, before the CR
      {"abc\rdefgh", 2, 2, std::string(1, kDown), "abc\rdefgh", 6},
      {"abc\rdefgh", 2, 2, std::string(1, kUp), "abc\rdefgh", 0},             // up from the first line
      {"abc\rdefgh", 6, 6, std::string(1, kDown), "abc\rdefgh", 9},           // down from the last line
      {"", 0, 0, "ab\rc", "ab\rc", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.start << "\" keys " << testing::PrintToString(c.keys));
    Set(c.start);
    // Must follow Set, which moves the caret to the end.
    TESetSelect(c.selStart, c.selEnd, te);
    Type(c.keys);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(R().teLength, SInt16(c.text.size()));
    EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret));
  }
}

TEST_F(TextEdit, TypingWrapsAndTheLimitRefusesMore) {
  Type("the quick brown fox");
  EXPECT_EQ(Starts(), (std::vector<int>{0, 10, 19}));
  Type(std::string(3, 0x08));
  EXPECT_EQ(Text(), "the quick brown ");
  // Deleting "fox" leaves the second line with "brown " and its blank, from 10 to 16.
  EXPECT_EQ(Starts(), (std::vector<int>{0, 10, 16}));

  const std::string full(kMaxTextEditLength, 'x');
  Set(full);
  TESetSelect(5, 5, te);
  Type("y");
  EXPECT_EQ(R().teLength, kMaxTextEditLength) << "nothing is typed past the limit";
  EXPECT_EQ(Selection(), std::make_pair(5, 5));
  // The limit applies to the length after the replacement, so a full record still accepts a key
  // when something is selected.
  TESetSelect(5, 7, te);
  Type("y");
  EXPECT_EQ(R().teLength, kMaxTextEditLength - 1) << "replacing two by one fits";
  EXPECT_EQ(Text().substr(4, 3), "xyx");
}

// Reversed offsets are swapped, and those outside the text are pulled to its nearest end, here 0
// and 5.
TEST_F(TextEdit, SetSelectPinsAndOrdersItsOffsets) {
  Set("hello");
  TESetSelect(4, 1, te);
  EXPECT_EQ(Selection(), std::make_pair(1, 4));
  TESetSelect(-3, 99, te);
  EXPECT_EQ(Selection(), std::make_pair(0, 5));
}

TEST_F(TextEdit, ClicksPlaceExtendAndSelectWords) {
  // Laid out at ten characters a line, this gives lines starting at 0, 10, 16 and 23, with the CR
  // at 15 and the end at 27.
  Set("hello big world\rsecond line");
  // A click in the left or right half of a character lands before or after it.
  TEClick(At(0, 2), false, te);
  EXPECT_EQ(Selection(), std::make_pair(2, 2));
  // Character 2 covers pixels 22 to 28 and its middle is 25, so h 26 falls in the right half and
  // gives offset 3.
  TEClick(Point{At(0, 2).v, SInt16(At(0, 2).h + 2)}, false, te);
  EXPECT_EQ(Selection(), std::make_pair(3, 3));
  // Past a line's end: before its CR; below the text: the end.
  macshim::AdvanceVirtualTicks(100);
  TEClick(Point{At(1, 0).v, 68}, false, te);
  EXPECT_EQ(Selection(), std::make_pair(15, 15)) << "\"world\" ends before its CR";
  // Four lines end at v 50, so 95 is well below the text.
  TEClick(Point{95, 68}, false, te);
  EXPECT_EQ(Selection(), std::make_pair(27, 27));

  // Shift extends from the end farther from the click.
  macshim::AdvanceVirtualTicks(100);
  TESetSelect(6, 9, te);
  // The click is at offset 1, so the farther end, 9, stays fixed and the start moves.
  TEClick(At(0, 1), true, te);
  EXPECT_EQ(Selection(), std::make_pair(1, 9));
  // Offset 13 is farther from 1 than from 9, so this time the end moves.
  TEClick(At(1, 3), true, te);
  EXPECT_EQ(Selection(), std::make_pair(1, 13));
  // Offset 4 is 3 away from the start and 9 from the end, so 13 stays.
  TEClick(At(0, 4), true, te);
  EXPECT_EQ(Selection(), std::make_pair(4, 13)) << "inside the selection the nearer end moves";

  // A second click soon at the same place selects the word; later, or elsewhere, it does not.
  macshim::AdvanceVirtualTicks(100);
  TEClick(At(1, 2), false, te);
  TEClick(At(1, 2), false, te);
  // The click at offset 12 grows to the word on both sides and stops before the CR.
  EXPECT_EQ(Selection(), std::make_pair(10, 15)) << "\"world\"";
  macshim::AdvanceVirtualTicks(100);
  TEClick(At(1, 2), false, te);
  // One tick past the double-click time, so the next click at the same place counts as a first
  // one.
  macshim::AdvanceVirtualTicks(GetDblTime() + 1);
  TEClick(At(1, 2), false, te);
  EXPECT_EQ(Selection(), std::make_pair(12, 12));
  TEClick(At(0, 3), false, te);
  EXPECT_EQ(Selection(), std::make_pair(3, 3)) << "elsewhere: a new caret";
}

TEST_F(TextEdit, DraggingExtendsTheSelectionUntilTheButtonIsUp) {
  Set("hello big world");
  // The button goes down at "e" and the mouse moves to "g" before it comes up.
  macshim::MoveMouseTo(At(0, 1));
  macshim::PressButton();
  // Clears out waiting events first, so the scripted move and release are what TEClick meets while
  // it tracks the mouse.
  FlushEvents(everyEvent, 0);
  const Point to = At(0, 8);
  std::string error;
  // The script has to be ready before TEClick, which returns once the button is up. It names h
  // before v, unlike Point. With the 3 added, h is 63, in the right half of character 8, so the
  // drag ends at offset 9.
  ASSERT_TRUE(macshim::SetInputScript("3 move " + std::to_string(to.h + 3) + " " + std::to_string(to.v) +
                                          "\n3 up\n",
                                      &error))
      << error;
  TEClick(At(0, 1), false, te);
  EXPECT_EQ(Selection(), std::make_pair(1, 9));
  // Nothing pending shows that the drag went on until the release.
  EXPECT_FALSE(macshim::InputScriptPending());
}

TEST_F(TextEdit, CutAndPasteRoundTripThroughTheTextEditScrap) {
  Set("the quick fox");
  TESetSelect(4, 10, te);
  TECut(te);
  EXPECT_EQ(Text(), "the fox");
  EXPECT_EQ(Selection(), std::make_pair(4, 4));
  EXPECT_EQ(TEGetScrapLength(), 6);
  // The scrap is raw bytes, so its length is given explicitly.
  EXPECT_EQ(std::string(*TEScrapHandle(), 6), "quick ");
  TESetSelect(7, 7, te);
  TEPaste(te);
  EXPECT_EQ(Text(), "the foxquick ");
  // The caret ends after the pasted text: 7 + 6 = 13.
  EXPECT_EQ(Selection(), std::make_pair(13, 13));

  TESetSelect(0, 3, te);
  TECopy(te);
  EXPECT_EQ(Text(), "the foxquick ") << "copy leaves the text";
  TESetSelect(4, 7, te);
  TEPaste(te);
  EXPECT_EQ(Text(), "the thequick ") << "pasting replaces the selection";
  TESetSelect(0, 4, te);
  TEDelete(te);
  EXPECT_EQ(Text(), "thequick ");
  // The three bytes are the "the" copied above, which had replaced "quick ".
  EXPECT_EQ(TEGetScrapLength(), 3) << "delete leaves the scrap alone";

  // TEInsert goes before the selection, which moves with its text.
  TESetSelect(3, 8, te);
  TEInsert("+", 1, te);
  EXPECT_EQ(Text(), "the+quick ");
  // One character inserted at 3 shifts the selection from 3..8 to 4..9, so the same letters stay
  // selected.
  EXPECT_EQ(Selection(), std::make_pair(4, 9));
  // The record's own text inserted into itself.
  TEInsert(*R().hText.get(), 3, te);
  // The source lies in the very text that the insertion enlarges, so its bytes must be taken
  // before that text is moved or overwritten.
  EXPECT_EQ(Text(), "the+thequick ");
  // Here too the source is part of what is replaced: bytes 4 to 7 hold "the".
  TESetText(*R().hText.get() + 4, 3, te);
  EXPECT_EQ(Text(), "the");
}

TEST_F(TextEdit, TheTextEditScrapGoesToAndComesFromTheScrapManager) {
  Set("alpha beta");
  TESetSelect(6, 10, te);
  TECopy(te);
  // TEToScrap adds its text to the current scrap without clearing it, hence the duplicate error on
  // the second call below.
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  EXPECT_EQ(TEToScrap(), noErr);
  ASSERT_EQ(ShimTest_ScrapFlavors().size(), 1u);
  EXPECT_EQ(ShimTest_ScrapFlavors()[0].first, kScrapFlavorTypeText);
  EXPECT_EQ(ShimTest_ScrapFlavors()[0].second, "beta");
  EXPECT_EQ(TEToScrap(), duplicateScrapFlavorErr) << "the scrap is cleared by its caller first";

  ClearCurrentScrap();
  ScrapRef scrap;
  GetCurrentScrap(&scrap);
  // Puts different text there than the TextEdit scrap holds, so the paste below shows which of the
  // two was used.
  PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, 5, "gamma");
  EXPECT_EQ(TEFromScrap(), noErr);
  EXPECT_EQ(TEGetScrapLength(), 5);
  TESetSelect(0, 5, te);
  TEPaste(te);
  EXPECT_EQ(Text(), "gamma beta");

  ClearCurrentScrap();
  EXPECT_EQ(TEFromScrap(), noTypeErr);
  // The earlier "gamma" is dropped even though the call fails, so old text cannot be pasted by
  // mistake.
  EXPECT_EQ(TEGetScrapLength(), 0) << "no text there leaves nothing to paste";
}

TEST_F(TextEdit, UpdateDrawsTheLinesInTheViewAligned) {
  Set("ab\rcd");
  TEUpdate(&dest, te);
  EXPECT_TRUE(Any(Rect{10, 10, 20, 22}, kBlack)) << "line 0 at the left";
  EXPECT_TRUE(Any(Rect{20, 10, 30, 22}, kBlack)) << "line 1";
  EXPECT_FALSE(Any(Rect{10, 22, 70, 70}, kBlack));

  TESetAlignment(teJustRight, te);
  TEUpdate(&dest, te);
  EXPECT_FALSE(Any(Rect{10, 10, 30, 58}, kBlack)) << "erased and drawn again at the right";
  // Two characters take 12 pixels, so right-aligned text starts at 70 - 12 = 58.
  EXPECT_TRUE(Any(Rect{10, 58, 30, 70}, kBlack));
  TESetAlignment(teJustCenter, te);
  TEUpdate(&dest, te);
  // Centring leaves (60 - 12) / 2 = 24 pixels on each side, hence columns 34 to 46.
  EXPECT_TRUE(Any(Rect{10, 34, 20, 46}, kBlack));
  EXPECT_FALSE(Any(Rect{10, 10, 30, 34}, kBlack));

  // Nothing is drawn outside the view, however far the text runs.
  Rect view{10, 10, 30, 70};
  // The view now ends at 30, room for two of the five lines set next.
  R().viewRect = view;
  Set("1\r2\r3\r4\r5");
  Rect all{0, 0, 100, 200};
  EraseRect(&all);
  TEUpdate(&all, te);
  EXPECT_TRUE(Any(view, kBlack));
  EXPECT_FALSE(Any(Rect{30, 0, 100, 200}, kBlack));

  // TETextBox wraps in its box, in the port's font, after erasing it.
  EraseRect(&all);
  Rect box{40, 100, 80, 130};
  // Painted black first, so that white afterwards proves the box was erased.
  PaintRect(&box);
  TETextBox("abc def", 7, &box, teJustLeft);
  EXPECT_TRUE(Any(Rect{40, 100, 50, 118}, kBlack)) << "\"abc\"";
  // The box is 30 pixels wide, five characters, so "def" does not fit after "abc ".
  EXPECT_TRUE(Any(Rect{50, 100, 60, 118}, kBlack)) << "\"def\" on the next line";
  EXPECT_FALSE(Any(Rect{60, 100, 80, 130}, kBlack)) << "the rest of the box erased";
}

TEST_F(TextEdit, TheHighlightShowsOnlyWhileActive) {
  Set("hi there");
  TEUpdate(&dest, te);
  const Rect line0{10, 10, 20, 70};
  // Kept as the reference for later: taking off a highlight or a caret must bring back exactly
  // these pixels.
  const std::vector<UInt32> plain = Pixels(line0);
  TESetSelect(0, 2, te);
  EXPECT_EQ(Pixels(line0), plain) << "inactive: nothing shown";
  TEActivate(te);
  EXPECT_NE(R().active, 0);
  // Two selected characters cover columns 10 to 22. With the ink black and the background
  // highlighted, no white may remain.
  EXPECT_FALSE(Any(Rect{10, 10, 20, 22}, kWhite)) << "the selection's background takes the hilite colour";
  EXPECT_TRUE(Any(Rect{10, 22, 20, 70}, kWhite)) << "the rest of the line does not";
  TESetSelect(3, 8, te);
  EXPECT_TRUE(Any(Rect{10, 10, 20, 22}, kWhite)) << "the old selection is taken off";
  // Offsets 3 to 8 cover columns 10 + 18 = 28 to 10 + 48 = 58.
  EXPECT_FALSE(Any(Rect{10, 28, 20, 58}, kWhite));
  TEUpdate(&dest, te);
  EXPECT_FALSE(Any(Rect{10, 28, 20, 58}, kWhite)) << "an update draws it again";
  TEDeactivate(te);
  EXPECT_EQ(Pixels(line0), plain);

  // The caret: shown at once, blinking off and on with TEIdle.
  TESetSelect(5, 5, te);
  TEActivate(te);
  // Offset 5 begins at column 40, and the caret stands in the one-pixel column just before it, for
  // the full height of the line.
  const Rect caret{10, 39, 20, 40};
  EXPECT_EQ(R().caretState, kCaretShown);
  EXPECT_FALSE(Any(caret, kWhite));
  TEIdle(te);
  EXPECT_FALSE(Any(caret, kWhite)) << "too soon to blink";
  // A full blink period must pass before TEIdle changes the caret, so calling it more often does
  // no harm.
  macshim::AdvanceVirtualTicks(macshim::kCaretBlinkTicks);
  TEIdle(te);
  EXPECT_EQ(R().caretState, 0);
  EXPECT_EQ(Pixels(line0), plain);
  macshim::AdvanceVirtualTicks(macshim::kCaretBlinkTicks);
  TEIdle(te);
  EXPECT_FALSE(Any(caret, kWhite));
  TEDeactivate(te);
  // The caret was showing when the record was deactivated, so deactivating has to remove it as
  // well.
  EXPECT_EQ(Pixels(line0), plain);
}

TEST_F(TextEdit, ScrollMovesTheDestinationAndTheText) {
  Set("top\rnext");
  TEUpdate(&dest, te);
  TEScroll(0, -kLineHeight, te);
  EXPECT_EQ(R().destRect.top, 0);
  EXPECT_EQ(R().destRect.left, 10);
  EXPECT_EQ(R().viewRect.top, 10) << "the view stays";
  EXPECT_TRUE(Any(Rect{10, 10, 20, 40}, kBlack)) << "\"next\" now in the first shown line";
  EXPECT_FALSE(Any(Rect{20, 10, 70, 70}, kBlack));
  TEScroll(5, kLineHeight, te);
  EXPECT_EQ(R().destRect.top, 10);
  EXPECT_EQ(R().destRect.left, 15);
  // Both sides move by 5, so the width stays 60 and the line breaks still hold.
  EXPECT_EQ(R().destRect.right, 75);
}

TEST_F(TextEdit, AutoViewKeepsTheCaretInView) {
  Rect view{10, 10, 30, 70};  // two lines shown
  R().viewRect = view;
  TEAutoView(true, te);
  Type("1\r2\r3\r4");
  EXPECT_EQ(R().destRect.top, -10) << "the fourth line is the view's last";
  TESetSelect(0, 0, te);
  TESelView(te);
  EXPECT_EQ(R().destRect.top, 10);
  TEAutoView(false, te);
  TESetSelect(7, 7, te);
  TESelView(te);
  EXPECT_EQ(R().destRect.top, 10) << "off: nothing moves";
}

TEST_F(TextEdit, CallsOnDeadHandlesDoNothing) {
  // A cleared block stands for a handle of another kind: its text handle reads as null, by which
  // the calls recognize that it is no record.
  Handle stray = NewHandleClear(200);
  TEHandle notRecord = reinterpret_cast<TEHandle>(stray);
  TEKey('a', notRecord);
  TESetText("abc", 3, notRecord);
  TEActivate(notRecord);
  TEDispose(notRecord);
  EXPECT_EQ(GetHandleSize(stray), 200) << "a handle without a text handle is no record";
  // TEDispose left the block alone, so it still belongs to the test and is released here.
  DisposeHandle(stray);
  TEKey('a', nullptr);
  TEUpdate(&dest, nullptr);
  // Without a destination rectangle no record is made, and the caller gets null.
  EXPECT_EQ(TENew(nullptr, &dest), nullptr);
}

}  // namespace
