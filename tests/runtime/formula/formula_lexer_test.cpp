// The formula lexer (lib 52, 53, 93, 99-103, 112, 117, 119) and the code emitters (lib 104, 107, 116,
// 118, 120): comments, character tests, tokens, keywords through the first-character index, the compile
// buffer's full exit, quoted literals and the operator step.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/keyword_table.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

constexpr int kUpperCaseR1 = 52, kLowerCaseR1 = 53, kMatchKeyword = 93, kBuildKeywordIndex = 99;
constexpr int kTestLetter = 100, kTestIdentifierChar = 101, kTestDigit = 102, kSkip = 103;
constexpr int kEmitCodeByte = 104, kMarkLastOperand = 107, kTestOpenQuote = 112, kPushOperator = 116;
constexpr int kScanNumber = 117, kEmitReversed = 118, kScanIdentifier = 119, kEmitQuoted = 120;

uint32_t& R(int n) { return vm::RegisterFile[n]; }

class FormulaLexerTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBuffer));
    vm::PC = Image(kCallSite);
  }

  // The text in the arena with its closing 0.
  uint32_t Source(const std::string& text) {
    const uint32_t at = Alloc(uint32_t(text.size()) + 1);
    std::memcpy(vm::HostPtr(at), text.data(), text.size());
    return at;
  }
  // Runs routine n with R2 at the start of `text`; the offset R2 reached.
  uint32_t RunOn(int n, uint32_t text) {
    R(2) = text;
    call(n);
    return R(2) - text;
  }
  // The bytes emitted since the compile buffer's start, without the 0 kept after them.
  std::string Emitted() {
    const uint32_t start = Image(FakeImage::kCompileBuffer);
    return std::string(reinterpret_cast<const char*>(vm::HostPtr(start)), vm::GetShared32(vm::kCompileCursor) - start);
  }
  bool TookFullExit() { return vm::PC == Image(FakeImage::JumpTarget(19)) && R(5) == 1; }

  static constexpr uint32_t kCallSite = 0x10;
};

TEST_F(FormulaLexerTest, BlanksAndCommentsAreSkipped) {
  struct Case {
    const char* text;
    size_t stop;  // offset where the skip stops
  } cases[] = {
      {" \t\r x", 4},
      {"/* a /* b */ c */x", 17},       // nested: two openers need two closers
      {"/* a /* b */ x", 14},           // one closer short: runs to the 0
      {"/**/x", 4},
      {"/*/ x */y", 8},                 // the opener's '*' does not close it
      {"// note\rx", 8},                // the CR goes with the line comment
      {"// note at the end", 18},       // stops at the 0
      {"// a\r/* b */ // c\r\t7", 19},
      {"/x", 0},                        // a lone '/' is an operator
      {"\nx", 0},                       // LF is not a blank
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunOn(kSkip, Source(c.text)), c.stop) << c.text;
}

TEST_F(FormulaLexerTest, CharacterTestsAnswerInTheCondition) {
  struct Case {
    uint8_t c;
    bool letter, digit, identifier;
  } cases[] = {
      {'a', true, false, true},   {'Z', true, false, true},   {'0', false, true, true},
      {'9', false, true, true},   {'_', false, false, true},  {189, false, false, true},
      {'@', false, false, false}, {'[', false, false, false}, {'`', false, false, false},
      {'{', false, false, false}, {0x80, false, false, false}, {'.', false, false, false},
      {0, false, false, false},
  };
  for (const Case& c : cases) {
    const uint32_t text = Source(std::string(1, char(c.c)));
    for (auto [routine, holds] : {std::pair{kTestLetter, c.letter}, {kTestDigit, c.digit},
                                  {kTestIdentifierChar, c.identifier}}) {
      vm::ConditionPtr = 0;
      vm::ConditionWidth = vm::kWidthByte;
      RunOn(routine, text);
      EXPECT_EQ(vm::ConditionPtr, vm::CellAddress(&vm::ConditionCell));
      EXPECT_EQ(vm::ConditionCell, holds ? 0 : 1) << "routine " << routine << " byte " << int(c.c);
      EXPECT_EQ(vm::ConditionWidth, vm::kWidthByte) << "the width stays";
    }
  }
}

TEST_F(FormulaLexerTest, QuoteOpenersSetTheirCloser) {
  const std::pair<uint8_t, uint8_t> openers[] = {{'"', '"'}, {'\'', '\''}, {'{', '}'}, {210, 211}, {212, 213}};
  for (auto [opener, closer] : openers) {
    vm::SetShared8(vm::kQuoteCloseChar, 0);
    RunOn(kTestOpenQuote, Source(std::string(1, char(opener))));
    EXPECT_EQ(vm::ConditionCell, 0) << int(opener);
    EXPECT_EQ(vm::GetShared8(vm::kQuoteCloseChar), closer);
  }
  for (uint8_t other : {uint8_t('}'), uint8_t(211), uint8_t(213), uint8_t('a'), uint8_t(0)}) {
    vm::SetShared8(vm::kQuoteCloseChar, 7);
    RunOn(kTestOpenQuote, Source(std::string(1, char(other))));
    EXPECT_EQ(vm::ConditionCell, 1) << int(other);
    EXPECT_EQ(vm::GetShared8(vm::kQuoteCloseChar), 7);
  }
}

TEST_F(FormulaLexerTest, IdentifiersTakeLettersDigitsUnderscoreAnd189) {
  const uint32_t text = Source("ab_1\xBDz+c");
  EXPECT_EQ(RunOn(kScanIdentifier, text), 6u);
  EXPECT_EQ(R(0), text);
}

TEST_F(FormulaLexerTest, NumberTokens) {
  struct Case {
    const char* text;
    char separator;
    size_t length;
    uint8_t signAllowed;  // ExponentSignAllowed afterwards
  } cases[] = {
      {"1.5e-3)", '.', 6, 0},   {"1.2.3", '.', 3, 0},  {"2-1", '.', 1, 0},   {"1E+5 ", '.', 4, 0},
      {"1e)", '.', 2, 255},     {"12abc*", '.', 5, 0}, {"1,5;", ',', 3, 0},  {"1.5", ',', 1, 0},
      {"3e2e-1", '.', 6, 0},    {"7", 0, 1, 0},       // an unset separator still ends at the 0
  };
  for (const Case& c : cases) {
    vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBuffer));
    vm::SetShared8(vm::kDecimalSeparator, uint8_t(c.separator));
    vm::SetShared8(vm::kExponentSignAllowed, 99);
    const uint32_t text = Source(c.text);
    EXPECT_EQ(RunOn(kScanNumber, text), c.length) << c.text;
    EXPECT_EQ(R(3), text);
    EXPECT_EQ(Emitted(), "\xF9") << "the number marker";
    EXPECT_EQ(vm::GetShared8(vm::kExponentSignAllowed), c.signAllowed) << c.text;
  }
}

TEST_F(FormulaLexerTest, CaseOfR1) {
  struct Case {
    int routine;
    uint32_t in, out;
  } cases[] = {
      {kUpperCaseR1, 0x12345661, 0x41}, {kUpperCaseR1, 0x8A, 0x80}, {kUpperCaseR1, 0x41, 0x41},
      {kLowerCaseR1, 0xFFFFFF41, 0x61}, {kLowerCaseR1, 0x80, 0x8A}, {kLowerCaseR1, '7', '7'},
  };
  for (const Case& c : cases) {
    R(1) = c.in;
    call(c.routine);
    EXPECT_EQ(R(1), c.out) << std::hex << c.in;
  }
}

// ---- Keywords -----------------------------------------------------------------------------------------

// The fixture table placed so that its 0 terminator is the last byte before a page the process may not
// touch: a look-up that read past the table would fault.
class KeywordTest : public FormulaLexerTest {
 protected:
  void SetUp() override {
    FormulaLexerTest::SetUp();
    page_ = uint32_t(sysconf(_SC_PAGESIZE));
    void* area = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    area_ = static_cast<uint8_t*>(area);
    ASSERT_EQ(mprotect(area_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override {
    munmap(area_, 2 * page_);
    FormulaLexerTest::TearDown();
  }

  // Puts the table against the guard page (or in the image's own table area), points hook slot 18 at
  // it and runs lib 99; its address.
  uint32_t UseTable(const std::vector<Keyword>& keywords, bool againstGuard = true) {
    const std::string bytes = KeywordTableBytes(keywords);
    uint8_t* table = vm::HostPtr(Image(FakeImage::kKeywordTable));
    if (againstGuard) {
      std::memset(area_, 0xEE, page_);
      table = area_ + page_ - bytes.size();
    }
    std::memcpy(table, bytes.data(), bytes.size());
    const uint32_t address = vm::HostAddress(table);
    SetHook(18, address - vm::ObjectCodeStart);
    call(kBuildKeywordIndex);
    return address;
  }
  struct Hit {
    bool found;
    uint32_t length;  // R2's advance
    uint32_t code;    // R0
  };
  Hit Match(const std::string& text) {
    const uint32_t at = Source(text);
    R(0) = 0xDEAD;
    vm::ConditionCell = 7;
    const uint32_t length = RunOn(kMatchKeyword, at);
    EXPECT_EQ(vm::ConditionPtr, vm::CellAddress(&vm::ConditionCell));
    const bool found = vm::ConditionCell == 1;
    if (!found) {
      EXPECT_EQ(vm::ConditionCell, 0) << text;
      EXPECT_EQ(length, 0u) << text;
      EXPECT_EQ(R(0), 0xDEADu) << text;
    }
    return {found, length, R(0)};
  }
  // The {code byte, precedence} that a hit points at.
  static std::pair<uint8_t, uint8_t> Code(const Hit& hit) { return {vm::Read8(hit.code), vm::Read8(hit.code + 1)}; }

  uint32_t page_ = 0;
  uint8_t* area_ = nullptr;
};

std::string Mixed(const std::string& s, int variant) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i)
    if (variant == 1 || (variant == 2 && i % 2 == 1)) out[i] = char(std::tolower(out[i]));
  return out;
}

TEST_F(KeywordTest, EveryKeywordIsFoundInAnyCaseBeforeANonLetter) {
  UseTable(FormulaKeywords());
  for (const Keyword& k : FormulaKeywords()) {
    for (int variant = 0; variant < 3; ++variant) {
      for (const char* after : {"", " 1", "(", "1", "_x", ")"}) {
        const std::string text = Mixed(k.text, variant) + after;
        const Hit hit = Match(text);
        ASSERT_TRUE(hit.found) << text;
        EXPECT_EQ(hit.length, k.text.size()) << text;
        EXPECT_EQ(Code(hit), std::make_pair(k.CodeByte(), k.precedence)) << text;
      }
    }
  }
}

TEST_F(KeywordTest, WordBoundariesAndComments) {
  UseTable(FormulaKeywords());
  struct Case {
    const char* text;
    const char* keyword;  // nullptr: no match
  } cases[] = {
      {"ANDY", nullptr},         {"ORDER", nullptr},     {"SUMS", nullptr},     {"COUN", nullptr},
      {"COUNTIF(", "COUNTIF"},   {"COUNT(", "COUNT"},    {"iferror(", "IFERROR"}, {"IFS", nullptr},
      {"SUM2", "SUM"},           {"Sum_x", "SUM"},       {"<=3", "<="},         {"<3", "<"},
      {"<>", "<>"},              {"/*x*/", nullptr},     {"//x", nullptr},      {"/ 2", "/"},
      {"ZETA", nullptr},         {"_IF", nullptr},       {"", nullptr},         {"minute", nullptr},
      {"MOD\x8E", "MOD"},        // an accented letter is no A-Z: the word ends there
  };
  for (const Case& c : cases) {
    const Hit hit = Match(c.text);
    EXPECT_EQ(hit.found, c.keyword != nullptr) << c.text;
    if (hit.found && c.keyword) {
      EXPECT_EQ(hit.length, std::strlen(c.keyword)) << c.text;
    }
  }
}

// Random words from letters that make near misses: found exactly when the word is a keyword.
TEST_F(KeywordTest, OtherIdentifiersAreNotFound) {
  UseTable(FormulaKeywords());
  std::set<std::string> letterKeywords;
  for (const Keyword& k : FormulaKeywords())
    if (std::isalpha(uint8_t(k.text[0]))) letterKeywords.insert(k.text);
  std::mt19937 random(27);
  const std::string letters = "ADEFGILMNORSTUX";
  int found = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string word;
    for (int n = 1 + int(random() % 7); n > 0; --n) word += letters[random() % letters.size()];
    const bool keyword = letterKeywords.count(word) > 0;
    std::string text = Mixed(word, int(random() % 3));
    const Hit hit = Match(text + " ");
    EXPECT_EQ(hit.found, keyword) << text;
    found += hit.found;
  }
  EXPECT_GT(found, 0) << "the words should hit a keyword now and then";
}

// The first table stays where it was, intact: an entry of the index left from it would still match.
TEST_F(KeywordTest, ASecondTableLeavesNoStaleEntries) {
  UseTable(FormulaKeywords());
  EXPECT_TRUE(Match("XOR").found);
  EXPECT_TRUE(Match("ABS").found);

  const std::vector<Keyword> second = {{"ABS", 60, 1}, {"BETA", 61, 1}};
  const uint32_t table = UseTable(second, false);
  EXPECT_FALSE(Match("XOR").found) << "X's entry belonged to the first table";
  EXPECT_FALSE(Match("AND").found);
  EXPECT_FALSE(Match("+").found);
  const Hit abs = Match("abs");
  ASSERT_TRUE(abs.found);
  EXPECT_EQ(abs.code, table + 1 + 5) << "in the second table";
  EXPECT_EQ(Code(abs).first, uint8_t(60 - 7));
  EXPECT_TRUE(Match("Beta").found);
}

TEST_F(KeywordTest, AnEmptyTableFindsNothing) {
  UseTable({});
  EXPECT_FALSE(Match("AND").found);
  EXPECT_FALSE(Match("+").found);
}

// ---- Emission ------------------------------------------------------------------------------------------

TEST_F(FormulaLexerTest, AFullBufferExitsToSlot19) {
  const uint32_t end = Image(FakeImage::kCompileBufferEnd);
  vm::SetShared32(vm::kCompileCursor, end - 1);
  vm::Write8(end, 0x55);
  R(1) = 0x1241;
  call(kEmitCodeByte);
  EXPECT_EQ(vm::Read8(end - 1), 0x41);
  EXPECT_EQ(vm::Read8(end), 0) << "a 0 after the last byte";
  EXPECT_EQ(vm::GetShared32(vm::kCompileCursor), end);
  EXPECT_EQ(vm::PC, Image(kCallSite));

  R(1) = 0x42;
  call(kEmitCodeByte);
  EXPECT_TRUE(TookFullExit());
  EXPECT_EQ(vm::Read8(end), 0) << "nothing written";
  EXPECT_EQ(vm::GetShared32(vm::kCompileCursor), end);

  // An explicit area keeps its last 20 bytes free.
  const uint32_t area = Alloc(100);
  vm::SetShared32(vm::kCompileArea, area);
  vm::SetShared32(vm::kCompileAreaSize, 100);
  vm::PC = Image(kCallSite);
  vm::SetShared32(vm::kCompileCursor, area + 79);
  call(kEmitCodeByte);
  EXPECT_EQ(vm::PC, Image(kCallSite));
  call(kEmitCodeByte);
  EXPECT_TRUE(TookFullExit());
  EXPECT_EQ(vm::GetShared32(vm::kCompileCursor), area + 80);
}

TEST_F(FormulaLexerTest, ReversedBytesGoOutHighestFirst) {
  const uint32_t bytes = Source("\x01\x02\x03\x04");
  R(4) = bytes + 4;
  R(5) = bytes;
  call(kEmitReversed);
  EXPECT_EQ(Emitted(), "\x04\x03\x02\x01");
  EXPECT_EQ(R(4), bytes);

  vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBuffer));
  R(4) = bytes + 2;
  R(5) = bytes + 2;  // at least one byte
  call(kEmitReversed);
  EXPECT_EQ(Emitted(), "\x02");

  // With room for two bytes the third stops the routine: R5 holds the exit code, not a bound any more.
  vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBufferEnd) - 2);
  R(4) = bytes + 4;
  R(5) = bytes;
  call(kEmitReversed);
  EXPECT_TRUE(TookFullExit());
  EXPECT_EQ(R(4), bytes + 1);
}

TEST_F(FormulaLexerTest, QuotedLiterals) {
  struct Case {
    std::string text;
    std::string emitted;  // after 255 '"', without the closing 0
    size_t consumed;
  } cases[] = {
      {"\"abc\" + 1", "abc\"", 5},
      {"\"ab\"\"c\"", "ab\"c\"", 7},             // a doubled quote keeps the first and goes on
      {"'it''s'", "it'", 4},                     // only a double quote continues: '' ends the literal
      {"'abc'\"def'x", "abc'def'", 10},          // ... even after another closer
      {"{x}y", "x}", 3},
      {"\xD2" "curly\xD3", "curly\xD3", 7},
      {"\"\"", "\"", 2},
  };
  for (const Case& c : cases) {
    vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBuffer));
    const uint32_t text = Source(c.text);
    RunOn(kTestOpenQuote, text);
    ASSERT_EQ(vm::ConditionCell, 0) << c.text;
    R(5) = 0x5555;
    EXPECT_EQ(RunOn(kEmitQuoted, text), c.consumed) << c.text;
    EXPECT_EQ(Emitted(), "\xFF\"" + c.emitted + std::string(1, '\0')) << c.text;
    EXPECT_EQ(vm::GetShared32(vm::kLiteralStart), Image(FakeImage::kCompileBuffer) + 2);
    EXPECT_EQ(R(5), 0x5555u);
    EXPECT_EQ(vm::PC, Image(kCallSite));
  }
}

TEST_F(FormulaLexerTest, AnUnclosedLiteralSetsR5To3WithoutAJump) {
  const uint32_t text = Source("\"abc");
  RunOn(kTestOpenQuote, text);
  EXPECT_EQ(RunOn(kEmitQuoted, text), 4u) << "R2 at the 0";
  EXPECT_EQ(R(5), 3u);
  EXPECT_EQ(vm::PC, Image(kCallSite));
  EXPECT_EQ(Emitted(), "\xFF\"abc") << "no closing 0 emitted";
}

// The first full exit ends the literal: R5 stays 1 though the text is also unclosed.
TEST_F(FormulaLexerTest, ALiteralStopsAtTheFirstFullExit) {
  const uint32_t end = Image(FakeImage::kCompileBufferEnd);
  vm::SetShared32(vm::kCompileCursor, end - 4);
  const uint32_t text = Source("\"abcdef");
  RunOn(kTestOpenQuote, text);
  RunOn(kEmitQuoted, text);
  EXPECT_TRUE(TookFullExit());
  EXPECT_EQ(vm::GetShared32(vm::kCompileCursor), end);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(vm::HostPtr(end - 4)), 5), std::string("\xFF\"ab\0", 5));
}

// ---- The operator step -----------------------------------------------------------------------------------

class OperatorTest : public FormulaLexerTest {
 protected:
  void SetUp() override {
    FormulaLexerTest::SetUp();
    stack_ = Alloc(64) + 64;
    vm::SetShared32(vm::kOperatorStackBase, stack_);
    R(5) = stack_;
  }
  void Push(uint8_t code, uint8_t precedence) {
    const uint32_t pair = Source(std::string{char(code), char(precedence)});
    R(0) = pair;
    call(kPushOperator);
  }
  uint32_t stack_ = 0;
};

TEST_F(OperatorTest, AnEmptyStackOnlyPushes) {
  vm::SetShared8(vm::kOperatorFlag, 9);
  vm::SetShared32(vm::kLastOperandByte, 1234);
  Push('+', 5);
  EXPECT_EQ(Emitted(), "");
  EXPECT_EQ(R(5), stack_ - 2);
  EXPECT_EQ(vm::Read8(R(5)), 5) << "precedence at R5";
  EXPECT_EQ(vm::Read8(R(5) + 1), '+') << "code byte above it";
  EXPECT_EQ(vm::GetShared8(vm::kOperatorFlag), 0);
  EXPECT_EQ(vm::GetShared32(vm::kLastOperandByte), 0xFFFFFFFFu);
}

// a + b - c * d / e + f: equal precedence pops (left to right), a tighter one waits.
TEST_F(OperatorTest, PrecedenceAndLeftAssociativity) {
  Push('+', 5);
  Push('-', 5);
  EXPECT_EQ(Emitted(), "+");
  Push('*', 3);
  Push('/', 3);
  EXPECT_EQ(Emitted(), "+*");
  Push('+', 5);
  EXPECT_EQ(Emitted(), "+*/-");
  EXPECT_EQ(R(5), stack_ - 2);
  EXPECT_EQ(R(1), uint32_t('-')) << "R1 holds the last code popped";
}

TEST_F(OperatorTest, AFullExitWhilePoppingEndsTheStep) {
  Push('*', 3);
  Push('/', 3);
  vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBufferEnd));
  Push('+', 5);
  EXPECT_TRUE(TookFullExit());
  EXPECT_EQ(vm::Read8(Image(FakeImage::kCompileBufferEnd)), 0);
}

TEST_F(FormulaLexerTest, MarkLastOperandSetsBit7OfARealByte) {
  const uint32_t byte = Source("\x05");
  for (uint32_t none : {0u, 0xFFFFFFFFu}) {
    vm::SetShared32(vm::kLastOperandByte, none);
    call(kMarkLastOperand);  // nothing to mark, and nothing read
  }
  EXPECT_EQ(vm::Read8(byte), 0x05);
  vm::SetShared32(vm::kLastOperandByte, byte);
  call(kMarkLastOperand);
  EXPECT_EQ(vm::Read8(byte), 0x85);
}

}  // namespace
}  // namespace test
