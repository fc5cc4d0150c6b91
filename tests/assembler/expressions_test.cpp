// Operands and expressions: precedence, radix, constants, operand modes and the error messages.
#include <gtest/gtest.h>
#include "assembler/internals.h"
#include "assembler/test_harness.h"

using namespace assembler;

namespace {

// The value means something only when rc is 0; after a failed parse it is left at 0.
struct Evaluated {
  int rc;
  int mode;
  uint32_t value;
  std::vector<std::string> log;
};

// Parses and evaluates one operand outside any build, as the console's "rpn" does.
Evaluated Rpn(const char* text, int radix = 8) {
  // Lines left by earlier work are dropped, so the log taken at the end belongs to this operand
  // alone. The reset comes before the radix and scan line are set, so that it cannot undo them.
  asmtest::TakeBuildLog();
  ResetAssembler();
  SetRadix(radix);
  SetScanLine(text);
  Evaluated e{};
  e.rc = ParseExpression();
  e.mode = GetOperandMode();
  // Evaluation runs only on a parsed expression, so an error it reports, such as an undefined
  // symbol, comes with rc 0.
  e.value = e.rc == 0 ? EvaluateExpression() : 0;
  e.log = asmtest::TakeBuildLog();
  return e;
}

// Some results pin down less obvious rules. "8.-2-1" is 5 because operators group from the left.
// "-1/2" divides unsigned, 0xFFFFFFFF / 2 = 0x7FFFFFFF. The underscore shifts left, or right for a
// negative count: "1_4" is 16 and "16._-2" is 4, while a count of 32 leaves the value as it was. A
// register inside an expression counts as its number, so "R3+1" is 4, and empty text is 0.
TEST(Expressions, ValuesFollowPrecedenceRadixAndConstantForms) {
  struct Case {
    const char* text;
    int radix;
    uint32_t value;
  } cases[] = {
      {"2+3*4", 8, 14},          {"<2+3>*4", 8, 20},        {"8.-2-1", 8, 5},
      {"1_4", 8, 16},            {"16._-2", 8, 4},          {"-1/2", 8, 0x7FFFFFFF},
      {"10", 8, 8},              {"10.", 8, 10},            {"'A", 8, 65},
      {"\"AB", 8, 0x4142},       {"^HFF", 8, 255},          {"^D99", 8, 99},
      {"^B101", 8, 5},           {"^O17", 10, 15},          {"^C0", 8, 0xFFFFFFFF},
      {"0FF", 16, 255},          {"1!6&3", 8, 3},           {"2*3+4*5", 8, 26},
      {"-<1+2>", 8, 0xFFFFFFFD}, {"1_-1", 8, 0},            {"1_32.", 8, 1},
      {"+5", 8, 5},              {"101", 2, 5},             {"R3+1", 8, 4},
      {" 1 + 2 ", 8, 3},         {"", 8, 0},                {"7*-2", 8, uint32_t(-14)},
  };
  for (const Case& c : cases) {
    Evaluated e = Rpn(c.text, c.radix);
    EXPECT_EQ(e.rc, 0) << c.text;
    EXPECT_EQ(e.value, c.value) << c.text;
    EXPECT_TRUE(e.log.empty()) << c.text << ": " << (e.log.empty() ? "" : e.log[0]);
  }
}

// For register forms the mode is a base plus the register number: 8 for the register itself, 16
// indirect, 24 with increment, 32 with decrement, 40 with displacement. So "4(R2)" is 40 + 2 = 42,
// and SP counts as 7. "@R2" and "(R1)" share the base 16. The value carries the displacement or
// immediate.
TEST(Expressions, OperandModes) {
  struct Case {
    const char* text;
    int mode;
    uint32_t value;
  } cases[] = {
      {"R0", 8, 0},     {"SP", 15, 0},    {"@R2", 18, 0},  {"(R1)", 17, 0},  {"(R1)+", 25, 0},
      {"-(SP)", 39, 0}, {"4(R2)", 42, 4}, {"#5", 60, 5},   {"1+2(R6)", 46, 3},
      {"X", 56, 0},  // a plain operand with an unknown symbol (reported below)
  };
  for (const Case& c : cases) {
    Evaluated e = Rpn(c.text);
    EXPECT_EQ(e.rc, 0) << c.text;
    EXPECT_EQ(e.mode, c.mode) << c.text;
    EXPECT_EQ(e.value, c.value) << c.text;
  }
  // R7 is not a register: it is a symbol, unknown here.
  Evaluated r7 = Rpn("R7");
  // Register 7 is reached only under the name SP, so R7 gets the mode of a plain operand, 56, like
  // X above.
  EXPECT_EQ(r7.mode, 56);
  ASSERT_EQ(r7.log.size(), 1u);
  EXPECT_NE(r7.log[0].find("# Undefined symbol: R7"), std::string::npos);
}

TEST(Expressions, ErrorsAreReportedWithTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"<1+2", "Missing right parenthesis"},
      {"1+2>", "Missing left parenthesis!"},
      {"1 2", "Operator expected!"},
      {"1+", "Operand expected!"},
      {"1+)", "Operand expected!"},
      {"@5", "Register name expected after @ symbol"},
      {"(X)", "Register name expected after ( symbol"},
      {"(R1", ") expected after register name"},
      {"4(R9)", "Register name expected after ( symbol"},
      {"R1 R2", "Extra characters in expression!"},
      {"'", "Operand expected!"},
      {"^Q1", "Operand expected!"},
  };
  for (const Case& c : cases) {
    Evaluated e = Rpn(c.text);
    EXPECT_EQ(e.rc, -1) << c.text;
    // Exactly one message is expected, so one mistake must not set off further reports. The
    // assertion also stops the test before log[0] is read from an empty log.
    ASSERT_EQ(e.log.size(), 1u) << c.text;
    EXPECT_NE(e.log[0].find(std::string("# ") + c.message), std::string::npos) << c.text << ": " << e.log[0];
  }
}

TEST(Expressions, DivisionByZeroIsAnErrorNotACrash) {
  Evaluated e = Rpn("5/0");
  // The text parses, so rc stays 0; the error comes from evaluation, which yields 0 in place of a
  // quotient.
  EXPECT_EQ(e.rc, 0);
  EXPECT_EQ(e.value, 0u);
  ASSERT_EQ(e.log.size(), 1u);
  EXPECT_NE(e.log[0].find("Division by zero!"), std::string::npos);
}

// Two separate limits are tried: 40 nested brackets around one digit, and a flat sum of 81
// operands without brackets.
TEST(Expressions, TooDeepOrTooLongIsRefused) {
  std::string deep(40, '<');
  deep += "1";
  deep += std::string(40, '>');
  EXPECT_EQ(Rpn(deep.c_str()).rc, -1);
  std::string lengthy = "1";
  for (int i = 0; i < 80; i++) lengthy += "+1";
  Evaluated e = Rpn(lengthy.c_str());
  EXPECT_EQ(e.rc, -1);
  EXPECT_NE(e.log.at(0).find("Expression too complex!"), std::string::npos);
}

TEST(Expressions, LabelDifferencesAreAbsolute) {
  // A first file moves the second one's base to 6; a relocatable X would link as 6 + 2.
  auto r = asmtest::Assemble({{"A.MAC", "WORD 1,2,3\n"},
                              {"B.MAC", "START: WORD 0\nL: WORD 0\nX = L-START\nLWORD X\nLWORD L\n"}});
  ASSERT_EQ(r.errors, 0) << r.Errors();
  // After the six bytes of A.MAC come two zero words, then X as 2 and L as 6 + 2 = 8, each a long
  // with its low byte first.
  EXPECT_EQ(asmtest::Hex(r.image), "01 00 02 00 03 00 00 00 00 00 02 00 00 00 08 00 00 00");
}

}  // namespace
