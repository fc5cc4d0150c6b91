// Typed keys: backspace and forward delete over double-byte and hidden text, the arrows at the text's
// ends and over ranges, up and down between lines, line breaks under attribute 2, typed runs around an
// arrow, smart characters, and a typed character drawn in place.
#include <string>

#include "edit_support.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/core/procedures.h"

namespace {

using namespace textengine;

const std::string kBackspace = "\x08", kDelete = "\x7F", kLeft = "\x1C", kRight = "\x1D", kUp = "\x1E",
                  kDown = "\x1F";

class Typing : public enginetest::EditTest {};

TEST_F(Typing, BackspaceAndDeleteTakeAWholeDoubleByteCharacter) {
  UseFamily(0, macshim::kJapaneseFontNumber, 12);
  const std::string text = "a\x82\xA0" "b";
  Put(text);
  Select(3, 3);
  Type(kBackspace);
  ExpectConsistent("ab");
  EXPECT_EQ(Caret(), 1);
  Put(text, 0);
  Select(1, 1);
  Type(kRight);
  EXPECT_EQ(Caret(), 3);  // over both bytes
  Type(kLeft);
  EXPECT_EQ(Caret(), 1);
  Type(kDelete);
  ExpectConsistent("abab");
}

TEST_F(Typing, BackspaceOverHiddenTextDoesNothing) {
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  Put("abcdef");
  SetTable(doc->style_runs.get(), {{0, 0}, {2, hidden}, {4, 0}, {8, 0}});
  doc->attributes |= kAttrHideHidden;
  Select(4, 4);
  const int32_t counter = doc->change_ctr;
  Type(kBackspace);
  ExpectConsistent("abcdef");
  EXPECT_EQ(doc->change_ctr, counter);
  Select(5, 5);
  Type(kLeft);
  EXPECT_EQ(Caret(), 4);
  Type(kLeft);
  EXPECT_EQ(Caret(), 1);  // the hidden text is stepped over
}

TEST_F(Typing, UnderAttributeTwoTheCaretNeverStopsBeforeALineBreak) {
  Put("ab\r\ncd");
  doc->attributes |= kAttrLineBreakStops;
  Select(2, 2);
  Type(kRight);
  EXPECT_EQ(Caret(), 4);
  Type(kLeft);
  EXPECT_EQ(Caret(), 2);
}

TEST_F(Typing, ArrowsAtTheEndsAndOverRanges) {
  Put("0123456789");
  struct Case {
    int32_t begin, end;
    std::string key;
    int16_t modifiers;
    std::pair<int32_t, int32_t> after;
  } cases[] = {
      {3, 6, kLeft, 0, {2, 2}},      // collapses to its first point and moves back from there
      {3, 6, kRight, 0, {7, 7}},
      {0, 4, kLeft, 0, {0, 0}},      // at offset 0 it only collapses
      {5, 10, kRight, 0, {10, 10}},  // at the end likewise
      {0, 0, kLeft, 0, {0, 0}},
      {10, 10, kRight, 0, {10, 10}},
      {4, 4, kRight, EXTEND_SELECTION, {4, 5}},
      {4, 4, kLeft, EXTEND_SELECTION, {3, 4}},
  };
  for (const Case& c : cases) {
    Select(c.begin, c.end);
    Type(c.key, 0, c.modifiers);
    EXPECT_EQ(Selection(), c.after) << c.begin << ".." << c.end << " key " << int(c.key[0]);
  }
  ExpectConsistent("0123456789");
}

TEST_F(Typing, UpAndDownMoveBetweenLinesAndStayOnTheFirstAndLast) {
  Put("abcdef\rghijklmnop\rqr");
  struct Case {
    int32_t from;
    std::string key;
    int32_t to;
  } cases[] = {
      {4, kDown, 11}, {11, kDown, 20}, {20, kDown, 20}, {11, kUp, 4}, {4, kUp, 4}, {17, kUp, 6},
  };
  for (const Case& c : cases) {
    Select(c.from, c.from);
    Type(c.key);
    EXPECT_EQ(Caret(), c.to) << "from " << c.from << " key " << int(c.key[0]);
  }
  Select(2, 9);
  Type(kDown);
  EXPECT_EQ(Selection(), std::make_pair(20, 20));  // from the range's end, collapsed
}

TEST_F(Typing, ATypedRunHoldingAnArrowInsertsAroundTheMove) {
  Put("xy");
  Select(1, 1);
  Type("ab" + kLeft + "cd");
  ExpectConsistent("xacdby");
  EXPECT_EQ(Caret(), 4);
  Select(2, 5);
  Type("Q" + kBackspace + "R");  // Q replaces the range, the backspace takes it, then R
  ExpectConsistent("xaRy");
}

void AngleQuotes(StylerDocument*, int32_t, int32_t, uint8_t* out, int16_t* out_length) {
  out[0] = '<';
  out[1] = '<';
  *out_length = 2;
}

TEST_F(Typing, SmartCharactersGoThroughTheSmartQuoteProc) {
  Type("a\"b");
  ExpectConsistent("a\"b");  // without attribute 0x800 a quote is an ordinary byte
  doc->attributes |= kAttrSmartQuotes;
  Type("\"c");  // after a letter the standard procedure closes the quote
  const std::string closing(1, char(doc->globals->special_chars[14][1]));
  ExpectConsistent("a\"b" + closing + "c");
  doc->hooks.slot[kSmartQuoteProc] = ProcSlotOf(&AngleQuotes);
  Type("d\"e");
  ExpectConsistent("a\"b" + closing + "cd<<e");
}

TEST_F(Typing, APlainCharacterTypedAtTheEndOfALeftAlignedLineIsDrawnAlone) {
  Put("hi\rhello");
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  Select(8, 8);
  macshim::BeginDrawTrace();
  EXPECT_EQ(Type("x", kDrawDefault), 1);
  const std::vector<std::string> trace = macshim::EndDrawTrace();
  std::vector<std::string> texts;
  for (const std::string& t : trace)
    if (t.rfind("text ", 0) == 0) texts.push_back(t);
  EXPECT_EQ(texts, std::vector<std::string>{"text 30,17 x"}) << ::testing::PrintToString(trace);
  ExpectConsistent("hi\rhellox");
  // In the middle of the line the rest of it moves: the line is painted again.
  Select(5, 5);
  macshim::BeginDrawTrace();
  Type("y", kDrawDefault);
  texts.clear();
  for (const std::string& t : macshim::EndDrawTrace())
    if (t.rfind("text ", 0) == 0) texts.push_back(t);
  EXPECT_EQ(texts, std::vector<std::string>{"text 0,17 heyllox"});
}

}  // namespace
