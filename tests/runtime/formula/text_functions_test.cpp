// The value stack's text items and the text functions on them (lib 56-62, 65, 66, 134, 136): item
// layout and room, error values and non-texts, concatenation in place, case, search, and replacement,
// the last two also against std::string on random inputs.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/value_stack_fixture.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// These tests drive routines on a stack of items that grows down in memory, with R5 at the start
// of the top item. Arguments are pushed first to last, so the last one is on top, and a routine
// leaves its answer as the new top item. A test then asks whether the routine went on or left
// through a numbered exit, and only after that reads the top item's tag and value or text. Since
// items, ScratchStart and the case flag are shared state that outlives a call, cases call Restart
// between runs and set the flag or ScratchStart themselves where it matters.
constexpr int kCheckValueError = 56;
constexpr int kUppercase = 57;
constexpr int kLowercase = 58;
constexpr int kAppend = 59;
constexpr int kConcat = 60;
constexpr int kLength = 61;
constexpr int kFind = 62;
constexpr int kContains = 65;
constexpr int kPushText = 66;
constexpr int kReplaceAll = 134;
constexpr int kReplaceLists = 136;

// The helpers leave the answer on the stack and do not clean up after themselves. A test that
// calls them repeatedly puts Restart between the calls, or counts on the earlier items still lying
// below.
class TextFunctionsTest : public ValueStackTest {
 protected:
  // Runs a routine on texts pushed first to last; the result is the top item.
  void Run(int routine, const std::vector<std::string>& texts) {
    // The order fixes the operands: for kReplaceAll the subject goes in first and lies highest in
    // memory, and the replacement goes in last and is the top item.
    for (const std::string& text : texts) PushText(text);
    call(routine);
  }
  std::string Replace(const std::string& subject, const std::string& search, const std::string& replacement) {
    Run(kReplaceAll, {subject, search, replacement});
    EXPECT_TRUE(WentOn());
    return TopText();
  }
  // Serves kContains as well, because both routines take the haystack below the needle and answer
  // with an integer item, tag 6. Only the meaning of the value differs: a position for kFind, 0 or
  // 0xFFFFFFFF for kContains.
  uint32_t Find(const std::string& haystack, const std::string& needle, int routine = kFind) {
    Run(routine, {haystack, needle});
    EXPECT_TRUE(WentOn());
    EXPECT_EQ(TopTag(), 6);
    return TopValue();
  }
};

TEST_F(TextFunctionsTest, PushedTextsAreEvenItemsWithAPadByteForOddLengths) {
  struct Case {
    std::string text;
    uint32_t moves;
  } cases[] = {{"", 6}, {"a", 8}, {"ab", 8}, {"abc", 10}, {"abcdefg", 14}};
  for (const Case& c : cases) {
    const uint32_t before = R5();
    PushText(c.text);
    EXPECT_TRUE(WentOn());
    // An item takes 6 bytes plus the text's length rounded up to even: "abc" needs 6 + 4 = 10,
    // "abcdefg" 6 + 8 = 14.
    EXPECT_EQ(before - R5(), c.moves) << c.text;
    EXPECT_EQ(R5() % 2, 0u);
    EXPECT_EQ(TopTag(), 0);
    EXPECT_EQ(TopText(), c.text);
    // The text ends exactly where R5 stood before the push, so the pad byte of an odd length lies
    // below the text and not behind it.
    EXPECT_EQ(TopTextEnd(), before);
  }
}

TEST_F(TextFunctionsTest, PushTextNeedsRoomAboveTheScratchSpaceAndTheFloor) {
  // More bytes than lie between ScratchStart and R5.
  vm::RegisterFile[0] = Bytes("x");
  // One byte more than the gap holds. R0 points at a single byte, so the length has to be refused
  // before anything is copied.
  vm::RegisterFile[1] = R5() - Scratch() + 1;
  call(kPushText);
  EXPECT_TRUE(Exited(14));

  // The text's bytes may reach down to the floor + 10, not below it.
  SetUpArea(4096);
  // Sized so that the next push meets the limit exactly. The item takes 6 bytes plus this length,
  // which leaves R5 at the floor + 10 + 14 - 6, the floor + 18. Eight more text bytes then end at
  // the floor + 10, and nine would pass it.
  PushText(std::string(R5() - (Floor() + 10) - 14, 'f'));
  ASSERT_TRUE(WentOn());
  const uint32_t nearlyFull = R5();
  ASSERT_EQ(nearlyFull, Floor() + 18);
  PushText(std::string(8, 'g'));
  EXPECT_TRUE(WentOn()) << "its bytes end at the floor + 10";
  // Drops the 8-byte text again, so that the 9-byte one starts from the same place.
  R5() = nearlyFull;
  PushText(std::string(9, 'g'));
  EXPECT_TRUE(Exited(14));
  // The exit just tested moved PC. It goes back to the call site so that the next check judges the
  // empty push alone.
  vm::PC = Image(kCallSiteOffset);
  R5() = Floor() + 10;
  PushText("");
  EXPECT_TRUE(WentOn()) << "an empty text skips the floor test";
  EXPECT_EQ(R5(), Floor() + 4);
}

// Every function checks each text it takes: an error value leaves with exit 7 and its message, any
// other item with exit 9. The failing operand sits under `above` good texts, over `below` others.
TEST_F(TextFunctionsTest, ErrorValuesLeaveWithTheirMessageAndOtherItemsAreNotText) {
  // below + above + 1 is the number of operands the routine takes. For kReplaceLists, 3 below
  // makes the separator the bad operand, and 3 above makes it the subject.
  struct Case {
    int routine;
    int below, above;
  } cases[] = {{kUppercase, 0, 0}, {kLowercase, 0, 0}, {kAppend, 0, 0},      {kConcat, 1, 0},
               {kConcat, 0, 1},    {kLength, 0, 0},    {kFind, 1, 0},        {kFind, 0, 1},
               {kContains, 0, 1},  {kReplaceAll, 2, 0}, {kReplaceAll, 0, 2}, {kReplaceLists, 3, 0},
               {kReplaceLists, 0, 3}, {kCheckValueError, 0, 0}};
  for (const Case& c : cases) {
    for (bool error : {true, false}) {
      Restart();
      vm::RegisterFile[0] = Alloc(64);
      for (int i = 0; i < c.below; ++i) PushText("t,");
      if (error) PushError("Division by zero");
      else PushInteger(5);
      for (int i = 0; i < c.above; ++i) PushText(",");
      // Cleared so that a message left by an earlier round cannot pass for this one's.
      vm::SetShared32(vm::kErrorTextLength, 0);
      call(c.routine);
      if (error) {
        EXPECT_TRUE(Exited(7)) << c.routine << " " << c.below << " " << c.above;
        EXPECT_EQ(ErrorText(), "Division by zero") << c.routine;
      } else if (c.routine == kCheckValueError) {
        // This routine only looks for error values, so an integer passes it, while the text
        // functions refuse the same item with exit 9.
        EXPECT_TRUE(WentOn());
      } else {
        EXPECT_TRUE(Exited(9)) << c.routine << " " << c.below << " " << c.above;
      }
    }
  }
}

// The joined item ends where a ended, whatever the lengths' parity, and the item below stays intact.
TEST_F(TextFunctionsTest, ConcatenationKeepsTheFirstItemsEnd) {
  const std::pair<std::string, std::string> cases[] = {{"abc", "de"}, {"ab", "cde"}, {"ab", "cd"}, {"abc", "def"},
                                                       {"", "x"},     {"x", ""},     {"", ""},     {"abcd", "e"}};
  for (const auto& [a, b] : cases) {
    Restart();
    PushText("below");
    const uint32_t belowStart = R5();
    PushText(a);
    const uint32_t aEnd = TopTextEnd();
    PushText(b);
    call(kConcat);
    ASSERT_TRUE(WentOn());
    EXPECT_EQ(TopText(), a + b);
    EXPECT_EQ(TopTextEnd(), aEnd) << a << "+" << b;
    EXPECT_EQ(R5() % 2, 0u);
    // Moving R5 up past the joined item uncovers the one below, which shows that shifting the
    // bytes did not run over it.
    R5() = belowStart;
    EXPECT_EQ(TopText(), "below");
  }
}

TEST_F(TextFunctionsTest, CaseLengthAndAppend) {
  // Mac Roman: 0x8E e-acute / 0x83 E-acute, 0x9A o-diaeresis / 0x85 O-diaeresis; 0xA7 has no partner.
  PushText("Caf\x8E S\x9A\xA7 9");
  call(kUppercase);
  EXPECT_EQ(TopText(), "CAF\x83 S\x85\xA7 9");
  call(kLowercase);
  EXPECT_EQ(TopText(), "caf\x8E s\x9A\xA7 9");

  const uint32_t below = R5();
  PushText("abc");
  call(kLength);
  EXPECT_EQ(TopTag(), 6);
  EXPECT_EQ(TopValue(), 3u);
  EXPECT_EQ(R5(), below - 6) << "the integer takes the text's place";

  // Drops the integer, which makes the lower-cased text the top item again for kAppend.
  R5() = below;
  const uint32_t out = Alloc(32);
  vm::RegisterFile[0] = out;
  call(kAppend);
  EXPECT_TRUE(WentOn());
  // kAppend answers in registers: R1 is the length copied and R0 the address after the last byte,
  // so a following append could go on from there.
  EXPECT_EQ(vm::RegisterFile[1], 10u);
  EXPECT_EQ(vm::RegisterFile[0], out + 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vm::HostPtr(out)), 10), "caf\x8E s\x9A\xA7 9");
  // This is where R5 stands on an empty stack: 5 below the limit, rounded down to even. A limit of
  // 4096 would give 4091 and so 4090.
  EXPECT_EQ(R5(), (vm::GetShared32(vm::kValueStackLimit) - 5) & ~1u) << "popped";
}

TEST_F(TextFunctionsTest, FindAndContains) {
  // Positions count from 1, so 0 is free to mean not found, which is also the answer for an empty
  // needle. The accented literals are split in two because a hex escape would otherwise take the C
  // after it as another digit.
  struct Case {
    std::string haystack, needle;
    bool ignoreCase;
    uint32_t position;
  } cases[] = {
      {"abc", "abc", false, 1}, {"ab", "abc", false, 0},   {"abc", "", false, 0},   {"", "", false, 0},
      {"xabcabc", "bc", false, 3}, {"abc", "B", false, 0}, {"abc", "B", true, 2},   {"aaa", "aa", false, 1},
      {"xyz", "z", false, 3},   {"\x83" "COLE", "\x8E" "cole", true, 1},
  };
  for (const Case& c : cases) {
    Restart();
    vm::SetShared8(vm::kIgnoreCaseFind, c.ignoreCase ? 1 : 0);
    EXPECT_EQ(Find(c.haystack, c.needle), c.position) << c.haystack << " / " << c.needle;
  }
  // With the flag off, kContains still has to match "ABC" with "abc": it folds case whatever the
  // flag says.
  vm::SetShared8(vm::kIgnoreCaseFind, 0);
  struct Contains {
    std::string haystack, needle;
    uint32_t answer;
  } contains[] = {
      {"L'\x83T\x83 \x85ST", "\x8Et\x8E \x9A", 0xFFFFFFFF},  // accented capitals against their lower case
      {"ABC", "abc", 0xFFFFFFFF}, {"ABC", "abd", 0}, {"ABC", "", 0}, {"AB", "abc", 0}, {"xxAbC", "bc", 0xFFFFFFFF},
  };
  for (const Contains& c : contains) {
    Restart();
    EXPECT_EQ(Find(c.haystack, c.needle, kContains), c.answer) << c.haystack << " / " << c.needle;
  }
}

TEST_F(TextFunctionsTest, ReplaceAllCases) {
  EXPECT_EQ(Replace("abc", "", "X"), "abc") << "an empty search text changes nothing";
  Restart();
  EXPECT_EQ(Replace("aaa", "aa", "X"), "Xa") << "no overlap: the third byte stays";
  Restart();
  EXPECT_EQ(Replace("the cat the", "the", "THE"), "THE cat THE");
  Restart();
  EXPECT_EQ(Replace("abab", "ab", ""), "");
  Restart();
  EXPECT_EQ(Replace("", "a", "b"), "");
  Restart();
  PushText("below");
  const uint32_t belowStart = R5();
  // The replacement contains the search text, so the search has to go on behind the inserted
  // bytes. Looking at them again would find new dashes each time.
  EXPECT_EQ(Replace("a-b-c", "-", "--"), "a--b--c");
  EXPECT_EQ(TopTextEnd(), belowStart) << "the result takes the subject's place";
}

// Random short texts over a small alphabet, so that matches and near-matches are frequent.
std::string RandomText(std::mt19937& random, size_t maxLength, const char* alphabet) {
  // The + 1 makes maxLength itself possible and keeps 0 in range, so empty subjects, search texts
  // and replacements turn up too.
  const size_t length = random() % (maxLength + 1);
  const size_t letters = std::char_traits<char>::length(alphabet);
  std::string text;
  for (size_t i = 0; i < length; ++i) text += alphabet[random() % letters];
  return text;
}

std::string ReplaceModel(const std::string& subject, const std::string& search, const std::string& replacement) {
  // Needed for the loop below as well: an empty search text is found at every position and would
  // never move `at` forward.
  if (search.empty()) return subject;
  std::string out;
  size_t at = 0;
  // Each round resumes behind the match. For "aaa", "aa" and "X" the hit at 0 moves `at` to 2,
  // nothing more is found, and the tail "a" gives "Xa".
  for (size_t hit; (hit = subject.find(search, at)) != std::string::npos; at = hit + search.size())
    out += subject.substr(at, hit - at) + replacement;
  return out + subject.substr(at);
}

TEST_F(TextFunctionsTest, ReplaceAllAndFindAgreeWithStdString) {
  // The fixed seed repeats the same texts on every run, so a failing case can be reproduced.
  std::mt19937 random(26);
  for (int i = 0; i < 3000; ++i) {
    const std::string subject = RandomText(random, 90, "abc");
    const std::string search = RandomText(random, 4, "abc");
    const std::string replacement = RandomText(random, 6, "abcXY");
    Restart();
    ASSERT_EQ(Replace(subject, search, replacement), ReplaceModel(subject, search, replacement))
        << subject << " / " << search << " / " << replacement;
    Restart();
    vm::SetShared8(vm::kIgnoreCaseFind, 0);
    const size_t found = subject.find(search);
    // std::string counts from 0 and finds an empty text at 0, so the position is raised by one and
    // the empty search text is set to 0 separately.
    const uint32_t expected = search.empty() || found == std::string::npos ? 0 : uint32_t(found + 1);
    ASSERT_EQ(Find(subject, search), expected) << subject << " / " << search;

    // Folded: compare against the lower-cased texts.
    const std::string upper = RandomText(random, 30, "aAbB");
    const std::string needle = RandomText(random, 3, "aAbB");
    std::string lowerUpper = upper, lowerNeedle = needle;
    for (auto* s : {&lowerUpper, &lowerNeedle}) std::transform(s->begin(), s->end(), s->begin(), ::tolower);
    const size_t folded = lowerUpper.find(lowerNeedle);
    Restart();
    vm::SetShared8(vm::kIgnoreCaseFind, 1);
    ASSERT_EQ(Find(upper, needle), needle.empty() || folded == std::string::npos ? 0 : uint32_t(folded + 1))
        << upper << " / " << needle;
  }
}

// The result is built below the replacement, search and subject items (top0 is where the replacement
// starts); a result that would reach them ends with exit 14, whichever write it is, and leaves every
// byte from top0 up as it was.
TEST_F(TextFunctionsTest, AnOverflowingReplacementStopsBelowItsOperands) {
  struct Case {
    const char* what;
    std::string subject, search, replacement;
    uint32_t room;  // bytes between ScratchStart and top0; 0: ScratchStart as lib 71 left it
    bool fits;
  } cases[] = {
      {"single bytes after a replacement", "a" + std::string(20, 'b'), "a", std::string(10, 'R'), 15, false},
      {"the replacement itself", "xyza", "a", std::string(10, 'R'), 12, false},
      {"the tail shorter than the search text", "abb", "abc", "", 3, false},
      {"one byte short of top0", "a" + std::string(4, 'b'), "a", std::string(10, 'R'), 15, true},
      {"a result larger than the scratch space", std::string(4000, 'a'), "a", std::string(10, 'R'), 0, false},
  };
  for (const Case& c : cases) {
    // The case before may have left ScratchStart a few bytes under its own operands. It goes back
    // first, since the pushes need room above it.
    vm::SetShared32(vm::kScratchStart, area);
    Restart();
    PushText(c.subject);
    PushText(c.search);
    PushText(c.replacement);
    const uint32_t top0 = R5();
    // Narrowed only after the pushes, which would otherwise fail themselves. The result has to
    // stay short of top0: 14 bytes fit a room of 15, but 3 bytes do not fit a room of 3.
    if (c.room) vm::SetShared32(vm::kScratchStart, top0 - c.room);
    const uint32_t limit = vm::GetShared32(vm::kValueStackLimit);
    // The copy runs from top0 to the stack's limit, so it covers all three operands and whatever
    // lies above them.
    const std::string canary(reinterpret_cast<const char*>(vm::HostPtr(top0)), limit - top0);
    call(kReplaceAll);
    if (c.fits) {
      ASSERT_TRUE(WentOn()) << c.what;
      EXPECT_EQ(TopText(), ReplaceModel(c.subject, c.search, c.replacement)) << c.what;
      continue;
    }
    EXPECT_TRUE(Exited(14)) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vm::HostPtr(top0)), limit - top0), canary) << c.what;
  }
}

TEST_F(TextFunctionsTest, ReplaceByListsUsesPiecesInTurnAndPutsScratchStartBack) {
  const uint32_t scratch = Scratch();
  PushText("below");
  const uint32_t belowStart = R5();
  // Only the first byte of the separator text ",x" counts. Were the whole text the separator, the
  // search list would be one piece that occurs nowhere, and the subject would come back unchanged.
  Run(kReplaceLists, {"one two three", "one,two,three", "1,2", ",x"});
  ASSERT_TRUE(WentOn());
  EXPECT_EQ(TopText(), "1 2 ") << "a shorter replacement list replaces the rest by nothing";
  EXPECT_EQ(TopTextEnd(), belowStart);
  EXPECT_EQ(Scratch(), scratch);

  Restart();
  // The first pair turns "a;b;c" into "b;b;c", and the second then changes both b's, including the
  // one just made.
  Run(kReplaceLists, {"a;b;c", "a;b", "b;a", ";"});
  EXPECT_EQ(TopText(), "a;a;c") << "one after the other: a -> b, then b -> a";

  Restart();
  Run(kReplaceLists, {"abc", "b", "x", ""});
  EXPECT_TRUE(Exited(9)) << "an empty separator text";
  EXPECT_EQ(Scratch(), scratch);

  Restart();
  // The 4000 matches would grow to 40000 bytes, so the routine leaves in the middle of its work.
  // ScratchStart must still be restored, because later pushes measure their room from it.
  Run(kReplaceLists, {std::string(4000, 'a'), "a", "RRRRRRRRRR", ","});
  EXPECT_TRUE(Exited(14));
  EXPECT_EQ(Scratch(), scratch) << "put back after an error exit too";
}

}  // namespace
}  // namespace test
