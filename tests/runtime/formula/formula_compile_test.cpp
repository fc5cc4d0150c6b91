// The lexer and emitters together: a test-only infix compiler, made of library calls as the object
// code's compiler is, turns formulas into formula code, and the formula-code driver evaluates that code
// back into the literals, references and operators it stands for, in postfix order.
#include <cstring>
#include <string>
#include <vector>

#include "support/formula_driver.h"
#include "support/keyword_table.h"
#include "support/value_stack_fixture.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

constexpr int kMatchKeyword = 93, kBuildKeywordIndex = 99, kTestLetter = 100, kTestDigit = 102, kSkip = 103;
constexpr int kEmitCodeByte = 104, kMarkLastOperand = 107, kTestOpenQuote = 112, kPushOperator = 116;
constexpr int kScanNumber = 117, kEmitReversed = 118, kScanIdentifier = 119, kEmitQuoted = 120;

constexpr uint8_t kIntegerTag = 6;
constexpr uint8_t kReferenceMarker = 251;
constexpr uint8_t kNameKind = 1;

uint32_t& R(int n) { return vm::RegisterFile[n]; }

FormulaEvent Number(uint32_t value) { return {FormulaEvent::kNumber, value, kIntegerTag, {}}; }
FormulaEvent Text(const std::string& text) { return {FormulaEvent::kText, uint32_t(text.size()), 0, text}; }
FormulaEvent Name(uint32_t index, uint32_t kind = kNameKind) { return {FormulaEvent::kReference, index, kind, {}}; }
FormulaEvent Operator(const char* keyword) {
  for (const Keyword& k : FormulaKeywords())
    if (k.text == keyword) return {FormulaEvent::kOperator, k.operatorNumber, 0, {}};
  ADD_FAILURE() << "no keyword " << keyword;
  return {};
}

class FormulaCompileTest : public ValueStackTest {
 protected:
  void SetUp() override {
    ValueStackTest::SetUp();
    const std::string table = KeywordTableBytes(FormulaKeywords());
    std::memcpy(vm::HostPtr(Image(FakeImage::kKeywordTable)), table.data(), table.size());
    call(kBuildKeywordIndex);
    vm::SetShared8(vm::kDecimalSeparator, '.');
    operators_ = Alloc(256) + 256;
    scratch_ = Alloc(16);
  }

  // ---- The compiler: nothing but library calls and what the object code would keep itself ------------
  // Compiles `formula` into the compile buffer; false on a syntax error or a full exit.
  bool Compile(const std::string& formula) {
    names_.clear();
    vm::SetShared32(vm::kCompileCursor, Image(FakeImage::kCompileBuffer));
    R(2) = Bytes(formula);
    R(5) = operators_;
    vm::SetShared32(vm::kOperatorStackBase, operators_);
    return Expression() && Flush() && Emit(0);
  }

  bool Library(int n) {
    call(n);
    return vm::PC == Image(kCallSiteOffset);  // else the full exit to slot 19 was taken
  }
  bool Holds(int test) { return Library(test) && vm::ConditionCell == 0; }
  uint8_t Next() { return vm::Read8(R(2)); }
  bool Emit(uint8_t b) {
    R(1) = b;
    return Library(kEmitCodeByte);
  }
  // Lib 118 takes its bound in R5, the operator stack, which the compiler keeps meanwhile.
  bool EmitBigEndian(uint32_t value) {
    vm::Write32(scratch_, value);
    const uint32_t stack = R(5);
    R(4) = scratch_ + 4;
    R(5) = scratch_;
    if (!Library(kEmitReversed)) return false;
    R(5) = stack;
    return true;
  }
  // All pending operators down to the stack's base: a sentinel that everything binds tighter than,
  // then the sentinel dropped.
  bool Flush() {
    R(0) = Bytes(std::string{'\x7F', '\xFF'});
    if (!Library(kPushOperator)) return false;
    R(5) += 2;
    return true;
  }

  bool Expression() {
    for (;;) {
      if (!Operand() || !Library(kSkip)) return false;
      if (Next() == 0 || Next() == ')') return true;
      if (!Library(kMatchKeyword) || vm::ConditionCell != 1) return false;
      if (!Library(kPushOperator)) return false;
    }
  }

  bool Operand() {
    if (!Library(kSkip)) return false;
    if (Next() == '(') {
      R(2) += 1;
      const uint32_t base = vm::GetShared32(vm::kOperatorStackBase);
      vm::SetShared32(vm::kOperatorStackBase, R(5));
      if (!Expression() || Next() != ')' || !Flush()) return false;
      R(2) += 1;
      vm::SetShared32(vm::kOperatorStackBase, base);
      return true;
    }
    if (Holds(kTestDigit)) {
      if (!Library(kScanNumber)) return false;
      const uint32_t value = uint32_t(std::stoul(std::string(reinterpret_cast<const char*>(vm::HostPtr(R(3))), R(2) - R(3))));
      return Emit(kIntegerTag) && EmitBigEndian(value);
    }
    if (Holds(kTestOpenQuote)) {
      const uint32_t stack = R(5);
      R(5) = 0;
      if (!Library(kEmitQuoted) || R(5) != 0) return false;  // R5 = 3: not closed
      R(5) = stack;
      return true;
    }
    if (Holds(kTestLetter)) return Reference();
    return false;
  }

  // A name: a reference of kind 1 to the name's number (in order of first use); "!" after it marks it.
  bool Reference() {
    if (!Library(kScanIdentifier)) return false;
    const std::string name(reinterpret_cast<const char*>(vm::HostPtr(R(0))), R(2) - R(0));
    uint32_t index = 0;
    while (index < names_.size() && names_[index] != name) ++index;
    if (index == names_.size()) names_.push_back(name);
    vm::SetShared32(vm::kLastOperandByte, vm::GetShared32(vm::kCompileCursor) + 1);
    if (!Emit(kReferenceMarker) || !Emit(kNameKind) || !EmitLittleEndian(index) || !Emit(0) || !Emit(0)) return false;
    if (Next() != '!') return true;
    R(2) += 1;
    return Library(kMarkLastOperand);
  }
  bool EmitLittleEndian(uint32_t value) {
    for (int i = 0; i < 4; ++i)
      if (!Emit(uint8_t(value >> (8 * i)))) return false;
    return true;
  }

  // ---- The round trip -------------------------------------------------------------------------------------
  std::vector<FormulaEvent> Evaluate() {
    vm::PC = Image(kCallSiteOffset);
    const FormulaRun run = RunFormulaCode(Image(FakeImage::kCompileBuffer), Image(kHandlerOffset));
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    return run.events;
  }

  uint32_t operators_ = 0, scratch_ = 0;
  std::vector<std::string> names_;
};

TEST_F(FormulaCompileTest, FormulasComeBackInPostfixOrder) {
  struct Case {
    std::string formula;
    std::vector<FormulaEvent> events;
  } cases[] = {
      {"1 + 2 * 3", {Number(1), Number(2), Number(3), Operator("*"), Operator("+")}},
      {"10 - 4 - 3", {Number(10), Number(4), Operator("-"), Number(3), Operator("-")}},
      {"(1 + 2) * 3", {Number(1), Number(2), Operator("+"), Number(3), Operator("*")}},
      {"2 * (3 + 4) mod 70000",
       {Number(2), Number(3), Number(4), Operator("+"), Operator("*"), Number(70000), Operator("MOD")}},
      {"\"ab\"\"c\" & 'x' & {y}", {Text("ab\"c"), Text("x"), Operator("&"), Text("y"), Operator("&")}},
      {"price * 2 <= limit AND flag",
       {Name(0), Number(2), Operator("*"), Name(1), Operator("<="), Name(2), Operator("AND")}},
      {"1 /* one /* two */ */ + // to the end of the line\r\t2", {Number(1), Number(2), Operator("+")}},
      {"a and b OR a", {Name(0), Name(1), Operator("AND"), Name(0), Operator("OR")}},
      {"total! + 1", {Name(0, 0x81), Number(1), Operator("+")}},
  };
  for (const Case& c : cases) {
    Restart();
    ASSERT_TRUE(Compile(c.formula)) << c.formula;
    const std::vector<FormulaEvent> events = Evaluate();
    EXPECT_EQ(events, c.events) << c.formula << "\n  got      " << Describe(events) << "\n  expected "
                                << Describe(c.events);
  }
}

// A formula longer than its buffer ends at slot 19 with R5 = 1, and what was written still ends in 0.
TEST_F(FormulaCompileTest, AFormulaTooLongForItsAreaTakesTheFullExit) {
  const uint32_t area = Alloc(64);
  vm::SetShared32(vm::kCompileArea, area);
  vm::SetShared32(vm::kCompileAreaSize, 64);
  vm::SetShared32(vm::kCompileCursor, area);
  R(2) = Bytes("1 + 2 + 3 + 4 + 5 + 6 + 7 + 8");
  R(5) = operators_;
  vm::SetShared32(vm::kOperatorStackBase, operators_);
  EXPECT_FALSE(Expression());
  EXPECT_EQ(vm::PC, Image(FakeImage::JumpTarget(19)));
  EXPECT_EQ(R(5), 1u);
  EXPECT_EQ(vm::GetShared32(vm::kCompileCursor), area + 44);
  EXPECT_EQ(vm::Read8(area + 44), 0);
}

}  // namespace
}  // namespace test
