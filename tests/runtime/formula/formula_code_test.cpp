// The formula code steps (lib 56, 63, 64, 67, 69-72): starting an evaluation, the fetch and its
// dispatch to the hook targets, the literal and reference decoders run by a native stand-in for the
// object code, pending floating-point errors, scope marks, and evaluation to an integer through hooks.
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/debugger/debugger.h"
#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "support/formula_driver.h"
#include "support/value_stack_fixture.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// Builds small formula-code streams in emulated memory and checks how the library steps read them,
// with R2 as the reading position and R5 as the top of a value stack that grows downward. Some
// tests call a single step with the PC set to a known call site, then judge by the PC, the
// registers and the shared variables whether it went on, jumped to a hook target or took an error
// exit. Others run a whole stream through the driver and compare its events. The last fixture
// replaces the hooks to test evaluation to an integer.
constexpr int kFetch = 69;
constexpr int kInit = 71;
constexpr int kPushTextLiteral = 64;
constexpr int kDecodeOperandRef = 67;
constexpr int kPopScopes = 70;
constexpr int kEvaluateToInteger = 72;

using Code = std::vector<uint8_t>;

// A reference: 251, kind, value (LE32), length (LE16), data.
Code Reference(uint8_t kind, uint32_t value, const std::string& data) {
  // Reference(3, 0x01020304, "xyz") gives 251, 3, 4, 3, 2, 1, 3, 0, then the three letters. The
  // data therefore starts at offset 8 and the length at offset 6, which the tests below count on.
  Code code = {251, kind, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24),
               uint8_t(data.size()), uint8_t(data.size() >> 8)};
  code.insert(code.end(), data.begin(), data.end());
  return code;
}
// The literal costs four bytes beyond its text: "hello" takes 9. The closing 0 belongs to the
// literal and does not end the stream, so streams add a 0 of their own.
Code TextLiteral(const std::string& text) {
  Code code = {255, '"'};
  code.insert(code.end(), text.begin(), text.end());
  code.push_back('"');
  code.push_back(0);
  return code;
}
Code operator+(Code a, const Code& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FormulaCodeTest : public ValueStackTest {
 protected:
  uint32_t Load(const Code& code) {
    const uint32_t address = Alloc(uint32_t(code.size()) + 16);
    std::memcpy(vm::HostPtr(address), code.data(), code.size());
    return address;
  }
  FormulaRun RunCode(const Code& code) { return RunFormulaCode(Load(code), Image(kHandlerOffset)); }
  uint32_t Target(uint32_t slot) { return Image(FakeImage::JumpTarget(slot)); }
};

TEST_F(FormulaCodeTest, StartingAnEvaluationSetsUpTheWorkArea) {
  // With 1001 bytes the floor is expected at 500, half the size rounded down, and R5 at 1001 - 5 =
  // 996.
  const uint32_t start = Alloc(1001);
  vm::SetShared32(vm::kScratchStart, start);
  vm::SetShared32(vm::kValueStackLimit, start + 1001);
  // Stale values go in first, so the zeros and the count of 42 checked below can only come from
  // the call.
  vm::SetShared16(vm::kFloatErrorCode, 6);
  vm::SetShared8(vm::kEvaluationFlag, 1);
  vm::SetShared32(vm::kEvaluationCount, 41);
  host::StackCrawlDepth = 7;
  host::SavedStackCrawlDepth = 0;
  vm::SetShared32(vm::kKeepStackCrawl, 0);
  push32(0x1234);
  call(kInit);
  EXPECT_EQ(vm::GetShared32(vm::kValueStackFloor), start + 500);
  EXPECT_EQ(R5(), start + 996) << "(limit - 5) made even";
  EXPECT_EQ(vm::GetShared32(vm::kEvaluationSP), vm::SP);
  EXPECT_EQ(vm::GetShared16(vm::kFloatErrorCode), 0);
  EXPECT_EQ(vm::GetShared8(vm::kEvaluationFlag), 0);
  EXPECT_EQ(vm::GetShared32(vm::kEvaluationCount), 42u);
  EXPECT_EQ(host::SavedStackCrawlDepth, 7);

  host::StackCrawlDepth = 9;
  vm::SetShared32(vm::kKeepStackCrawl, 1);
  call(kInit);
  EXPECT_EQ(host::SavedStackCrawlDepth, 7) << "kept when shared variable 262 says so";
  // These are host variables, outside the emulated memory, so the test puts them back to 0 itself.
  host::StackCrawlDepth = host::SavedStackCrawlDepth = 0;
}

TEST_F(FormulaCodeTest, FetchDispatchesOnTheCodeByte) {
  // An operator's number is its code byte plus 7, kept to 8 bits: 1 gives 8, 248 gives 255, and
  // 250 gives 257 - 256 = 1. Bytes 0, 255, 249 and 251 are not operators and go to slots 6 to 9.
  struct Case {
    uint8_t byte;
    uint32_t slot;       // 0: an operator
    uint32_t reserved;   // bytes SP falls by
    uint32_t operation;  // R1 for an operator
  } cases[] = {{0, 6, 0, 0},   {255, 7, 0, 0},  {249, 8, 8, 0},  {251, 9, 8, 0},  {1, 0, 4, 8},
               {248, 0, 4, 255}, {250, 0, 4, 1}, {252, 0, 4, 3}, {254, 0, 4, 5}, {100, 0, 4, 107}};
  for (const Case& c : cases) {
    const uint32_t code = Load({c.byte, 0});
    vm::RegisterFile[2] = code;
    // A marker value, to show that R1 is left alone when the byte is not an operator.
    vm::RegisterFile[1] = 0xEEEE;
    vm::PC = Image(kCallSiteOffset);
    const uint32_t sp = vm::SP;
    call(kFetch);
    EXPECT_EQ(vm::RegisterFile[2], code + 1) << int(c.byte);
    EXPECT_EQ(sp - vm::SP, c.reserved) << int(c.byte);
    if (c.slot) {
      EXPECT_EQ(vm::PC, Target(c.slot)) << int(c.byte);
      EXPECT_EQ(vm::RegisterFile[1], 0xEEEEu);
    } else {
      EXPECT_TRUE(WentOn()) << int(c.byte);
      EXPECT_EQ(vm::RegisterFile[1], c.operation) << int(c.byte);
      // The 4 bytes an operator takes from the stack hold this position; the 8 taken for bytes 249
      // and 251 are space for the decoder that follows.
      EXPECT_EQ(at(0), code + 1) << "the position after the operator";
      EXPECT_EQ(vm::GetShared32(vm::kOperatorPosition), code + 1);
    }
    // Drops whatever the fetch left on the stack, so each case starts at the same depth.
    vm::SP = sp;
  }
}

TEST_F(FormulaCodeTest, PendingFloatingPointErrorsAndAFullStackStopTheFetchBeforeItReads) {
  // Errors 5, 6 and 17 exit under their own numbers; the other values tried, 3 and 0xFFFF, exit as
  // 6.
  const struct {
    uint16_t pending;
    uint32_t exit;
  } cases[] = {{6, 6}, {5, 5}, {17, 17}, {3, 6}, {0xFFFF, 6}};
  for (const auto& c : cases) {
    // The stream is a valid integer literal, so only the pending error can stop the fetch.
    const uint32_t code = Load({249, 6, 0, 0, 0, 1, 0});
    vm::SetShared16(vm::kFloatErrorCode, c.pending);
    vm::RegisterFile[2] = code;
    vm::PC = Image(kCallSiteOffset);
    const uint32_t sp = vm::SP;
    call(kFetch);
    EXPECT_TRUE(Exited(c.exit)) << c.pending;
    EXPECT_EQ(vm::RegisterFile[2], code) << "nothing read";
    EXPECT_EQ(vm::SP, sp);
  }
  // Clearing the last case's error here also lets the full stack below be the sole cause of the
  // next exit.
  call(kInit);
  EXPECT_EQ(vm::GetShared16(vm::kFloatErrorCode), 0) << "only a new evaluation clears it";

  const uint32_t code = Load({1, 0});
  vm::RegisterFile[2] = code;
  // Two bytes below the floor counts as full: exit 14, with R2 still at the unread byte.
  R5() = Floor() - 2;
  vm::PC = Image(kCallSiteOffset);
  call(kFetch);
  EXPECT_TRUE(Exited(14));
  EXPECT_EQ(vm::RegisterFile[2], code);
}

// The stand-in for the object code runs whole streams; what each literal pushed is checked on the stack.
TEST_F(FormulaCodeTest, LiteralStreams) {
  const uint32_t top = R5();
  // The ten bytes are stored highest first, and the item holds them reversed. The event's value is
  // the low four bytes, 0x0708090A.
  const Code extended = {249, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const FormulaRun run = RunCode(Code{249, 6, 0, 0, 1, 2} + extended + TextLiteral("abc") + Code{1} +
                                 TextLiteral("") + Code{249, 6, 0xFF, 0xFF, 0xFF, 0xFE, 0});
  ASSERT_TRUE(run.ended) << Describe(run.events) << " exit " << run.exitCode;
  const std::vector<FormulaEvent> expected = {
      {FormulaEvent::kNumber, 0x0102, 6, {}},
      {FormulaEvent::kNumber, 0x0708090A, 5, "\x0A\x09\x08\x07\x06\x05\x04\x03\x02\x01"},
      {FormulaEvent::kText, 3, 0, "abc"},
      {FormulaEvent::kOperator, 8, 0, {}},
      {FormulaEvent::kText, 0, 0, ""},
      {FormulaEvent::kNumber, 0xFFFFFFFE, 6, {}},
  };
  // An assertion, not an expectation, because the loop below indexes both lists up to the expected
  // size.
  ASSERT_EQ(run.events.size(), expected.size()) << Describe(run.events);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Describe(run.events[i]), Describe(expected[i])) << i;
    EXPECT_EQ(run.events[i].text, expected[i].text) << i;
  }
  // Item sizes: 6, 12, 6 + 3 + 1, 6, 6; the stand-in popped the operator's word.
  EXPECT_EQ(top - R5(), 6u + 12 + 10 + 6 + 6);
}

TEST_F(FormulaCodeTest, TextLiteralsOfOddLengthAndTheirFailures) {
  // Lib 64 starts at the quote: the fetch has taken the 255.
  const uint32_t code = Load(TextLiteral("hello") + Code{0});
  vm::RegisterFile[2] = code + 1;
  const uint32_t top = R5();
  call(kPushTextLiteral);
  ASSERT_TRUE(WentOn());
  // A 6-byte item head, 5 letters and a pad byte that keeps R5 even.
  EXPECT_EQ(top - R5(), 6u + 5 + 1);
  EXPECT_EQ(TopText(), "hello");
  EXPECT_EQ(vm::RegisterFile[2], code + 9) << "after the 0 byte";

  // Not at a double quote.
  vm::RegisterFile[2] = Load({'x', 'a', 'x', 0});
  call(kPushTextLiteral);
  EXPECT_TRUE(Exited(4));

  // A literal that would reach below the floor + 10.
  vm::PC = Image(kCallSiteOffset);
  const uint32_t text = Load(TextLiteral("abcdefgh")) + 1;  // 10 bytes to the 0
  vm::RegisterFile[2] = text;
  // The 10 bytes from quote to quote would bring R5 to floor + 9, one short of the floor + 10 that
  // must stay free. Starting at floor + 20 lands exactly on the bound and is accepted.
  R5() = Floor() + 19;
  call(kPushTextLiteral);
  EXPECT_TRUE(Exited(14));
  vm::PC = Image(kCallSiteOffset);
  vm::RegisterFile[2] = text;
  R5() = Floor() + 20;
  call(kPushTextLiteral);
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(TopText(), "abcdefgh");
}

TEST_F(FormulaCodeTest, OperandReferences) {
  // An ordinary reference: its fields in the shared variables and registers, nothing pushed.
  const uint32_t top = R5();
  // The final 0 ends the stream; the reference itself has no terminator, as its length field says
  // where it stops.
  const FormulaRun plain = RunCode(Reference(3, 0x01020304, "xyz") + Code{0});
  ASSERT_TRUE(plain.ended);
  ASSERT_EQ(plain.events.size(), 1u);
  EXPECT_EQ(Describe(plain.events[0]), Describe({FormulaEvent::kReference, 0x01020304, 3, {}}));
  EXPECT_EQ(vm::GetShared8(vm::kOperandKind), 3);
  EXPECT_EQ(vm::GetShared32(vm::kOperandDataLength), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vm::HostPtr(vm::GetShared32(vm::kOperandData))), 3), "xyz");
  EXPECT_EQ(R5(), top);

  // Value -1: an error item naming the reference's own record, and the path of slot 4.
  const uint32_t code = Load(Reference(2, 0xFFFFFFFF, "!") + Code{0});
  vm::RegisterFile[2] = code;
  vm::PC = Image(kCallSiteOffset);
  // The fetch takes the 251 and reserves 8 bytes on its way to slot 9. The decoder must be called
  // in that state, since it gives those 8 bytes back, as the SP check below shows.
  call(kFetch);
  ASSERT_EQ(vm::PC, Target(9));
  const uint32_t sp = vm::SP;
  call(kDecodeOperandRef);
  EXPECT_EQ(vm::SP, sp + 8);
  EXPECT_EQ(vm::PC, Target(4));
  EXPECT_EQ(vm::RegisterFile[2], code + 9) << "after the one data byte";
  EXPECT_EQ(vm::RegisterFile[0], 0xFFFFFFFFu);
  EXPECT_EQ(vm::RegisterFile[3], 2u);
  EXPECT_EQ(TopTag(), -1);
  // The item points into the formula code itself, at the length field in offset 6, so the code
  // must stay in place while the item is in use.
  EXPECT_EQ(TopValue(), code + 6) << "the record: length 1, then the message";
  EXPECT_EQ(vm::Read16(TopValue()), 1);
  // Lib 56 finds the error item on top of the stack and turns it into exit 7 with its message.
  call(56);
  EXPECT_TRUE(Exited(7));
  EXPECT_EQ(ErrorText(), "!");

  // Kinds whose low five bits are 30 are refused.
  for (uint8_t kind : {30, 62, 94, 254}) {
    Restart();
    const FormulaRun refused = RunCode(Reference(kind, 1, "") + Code{0});
    EXPECT_EQ(refused.exitCode, 18u) << int(kind);
  }
}

// An error constant copies its message to ErrorMessageBuffer, only as far as the buffer holds.
TEST_F(FormulaCodeTest, ErrorConstantsFillTheMessageBufferWithinItsRoom) {
  const std::string message = "Unknown field name in formula";
  // The message is 29 bytes long: it fits whole in 64, while a room of 8 keeps just "Unknown "
  // with its space.
  struct Case {
    uint32_t bufferBytes;
    uint32_t copied;
  } cases[] = {{64, uint32_t(message.size())}, {8, 8}};
  for (const Case& c : cases) {
    // The block is allocated at the case's own size, so a longer copy would run past its end,
    // which the arena check looks for before the block is released.
    Ptr buffer = NewPtrClear(Size(c.bufferBytes));
    ASSERT_NE(buffer, nullptr);
    vm::SetShared32(vm::kErrorMessageBuffer, vm::HostAddress(buffer));
    vm::SetShared32(vm::kErrorText, vm::HostAddress(buffer));
    // Kind 31 with value 0 makes the reference an error constant whose data is the message.
    const uint32_t code = Load(Reference(31, 0, message) + Code{0});
    Restart();
    const FormulaRun run = RunFormulaCode(code, Image(kHandlerOffset));
    EXPECT_EQ(run.exitCode, 7u);
    EXPECT_EQ(run.codeEnd, code + 1) << "R2 stays at the reference's kind byte";
    EXPECT_EQ(vm::GetShared32(vm::kErrorTextLength), c.copied);
    EXPECT_EQ(ErrorText(), message.substr(0, c.copied));
    EXPECT_TRUE(macshim::ArenaCheckIntegrity()) << "nothing written past the buffer";
    DisposePtr(buffer);
  }
}

TEST_F(FormulaCodeTest, ScopeMarksBelowTheStackTopAreDropped) {
  const uint32_t list = Alloc(5 * 12);
  // Entries are 12 bytes apart with the mark first, and a mark of 0 ends the list. The fourth mark
  // is below R5 too, but the first call must not get to it, because the third, equal to R5, stops
  // the walk.
  const uint32_t marks[] = {R5() - 40, R5() - 2, R5(), R5() - 8, 0};
  for (int i = 0; i < 5; ++i) vm::Write32(list + 12 * i, marks[i]);
  vm::SetShared32(vm::kScopeMarkList, list);
  call(kPopScopes);
  EXPECT_EQ(vm::GetShared32(vm::kScopeMarkList), list + 24) << "stops at the mark not below R5";
  // Raising R5 by 2 puts the third mark below it, so the walk now passes the third and fourth and
  // stops at the 0 in entry 4, offset 48.
  R5() += 2;
  call(kPopScopes);
  EXPECT_EQ(vm::GetShared32(vm::kScopeMarkList), list + 48) << "stops at the list's end";
  vm::SetShared32(vm::kScopeMarkList, 0);
  call(kPopScopes);
  EXPECT_EQ(vm::GetShared32(vm::kScopeMarkList), 0u) << "no list, nothing to do";
}

// Hook 11 is the object code's evaluation of IntegerFormula: here a fake that answers with a prepared
// item address or error number; hook 13 converts the item at R5 in place.
class EvaluateToIntegerTest : public FormulaCodeTest {
 protected:
  void SetUp() override {
    FormulaCodeTest::SetUp();
    RecordCalls();
    // A recognisable value that hook 11 must find as its argument.
    vm::SetShared32(vm::kIntegerFormula, 0xF0F0);
    onHook = [this](uint32_t slot) {
      if (slot == 11) {
        formulaSeen = at(0);
        // On entry to hook 11 the formula is the top word and the result cell lies just above it,
        // at SP + 4.
        vm::Write32(vm::SP + 4, answer);
      } else if (slot == 13) {
        conversionSeen = vm::GetShared32(vm::kConversionRequest);
        // The value follows the 16-bit tag, hence R5 + 2. The constant 77 stands for the converted
        // number, so a result of 77 proves that the conversion ran.
        vm::Write32(R5() + 2, 77);
      }
    };
  }
  // Pushes a result cell and two arguments, and expects the arguments gone afterwards. R5 gets an
  // arbitrary value first because the routine moves it to the item for hook 13 and must restore
  // it.
  uint32_t Evaluate() {
    const uint32_t sp = vm::SP;
    push32(0);  // result
    push32(1);
    push32(2);
    R5() = 0x5A5A;
    call(kEvaluateToInteger);
    EXPECT_EQ(vm::SP, sp - 4);
    EXPECT_EQ(R5(), 0x5A5Au);
    return pop32();
  }
  // An item of its own, away from the stack.
  uint32_t Item(int16_t tag, uint32_t value) {
    const uint32_t item = Alloc(16);
    vm::Write16(item, uint16_t(tag));
    vm::Write32(item + 2, value);
    return item;
  }
  uint32_t answer = 0, formulaSeen = 0, conversionSeen = 0;
};

TEST_F(EvaluateToIntegerTest, TheItemHook11AnswersDecidesTheResult) {
  // A small answer is an error number: the result is -1 and the report is that number plus 1, so 3
  // reports 4 and 254 reports 255. An integer item returns its value directly, a text item reports
  // 3, and an extended number goes through hook 13.
  struct Case {
    const char* what;
    uint32_t answer;
    uint32_t result;
    uint32_t report;  // 0: none
    bool converted;
  } cases[] = {
      {"integer", Item(6, 1234), 1234, 0, false},
      {"error number 3", 3, 0xFFFFFFFF, 4, false},
      {"error number 254", 254, 0xFFFFFFFF, 255, false},
      {"text", Item(0, 5), 0xFFFFFFFF, 3, false},
      {"extended number", Item(5, 0), 77, 0, true},
  };
  for (const Case& c : cases) {
    calls.clear();
    answer = c.answer;
    // Cleared for each case, so that 0 afterwards means hook 13 was not called. When it is called,
    // the request must be 6, the integer tag.
    conversionSeen = 0;
    EXPECT_EQ(Evaluate(), c.result) << c.what;
    EXPECT_EQ(formulaSeen, 0xF0F0u);
    EXPECT_EQ(vm::GetShared8(vm::kConversionFlag), 255);
    // Comparing the whole list catches a second report as well as a missing or wrong one.
    std::vector<uint32_t> reports;
    for (const ObjectCodeCall& call : calls)
      if (call.kind == ObjectCodeCall::kReportError) {
        EXPECT_EQ(call.first, 7001u);
        reports.push_back(call.second);
      }
    EXPECT_EQ(reports, c.report ? std::vector<uint32_t>{c.report} : std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ(conversionSeen, c.converted ? 6u : 0u) << c.what;
  }
}

// Addresses are compared unsigned: an item above 0x80000000 is an item, not a negative error number.
TEST_F(EvaluateToIntegerTest, AnItemAddressAboveTheSignBitIsStillAnItem) {
  // The flag asks for exactly this address without replacing a mapping already there. Kernels that
  // do not know it may choose another address, so the result is compared and a stray mapping
  // released before the test is skipped.
  void* high = mmap(reinterpret_cast<void*>(0x80000000ul), 4096, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (high != reinterpret_cast<void*>(0x80000000ul)) {
    if (high != MAP_FAILED) munmap(high, 4096);
    GTEST_SKIP() << "0x80000000 is taken in this build";
  }
  // An integer item with its tag at 0x80000010 and its value two bytes on. Read as signed, that
  // address would be negative and so fall below any limit for error numbers.
  vm::Write16(0x80000010, 6);
  vm::Write32(0x80000012, 99);
  answer = 0x80000010;
  EXPECT_EQ(Evaluate(), 99u);
  for (const ObjectCodeCall& call : calls) EXPECT_NE(call.kind, ObjectCodeCall::kReportError);
  munmap(high, 4096);
}

}  // namespace
}  // namespace test
