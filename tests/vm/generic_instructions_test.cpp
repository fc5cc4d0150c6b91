// The generic data-movement, arithmetic and logic, compare, test and branch instructions, run through
// OpcodeHandlers.
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "vm/decoders.h"
#include "vm/interpreter.h"
#include "vm/opcode_table.h"
#include "win/debug_output.h"

namespace test {
namespace {

using namespace vm;

// Steps single instructions through their handlers and checks what they leave in registers,
// memory, PC and the condition. A test sets the global machine state, assembles code with a
// CodeBuilder and calls One, which loads the image and steps once; some tests use Run or several
// Steps where one instruction must see the effect of another. The condition is not a set of flags:
// ConditionPtr names a cell and ConditionWidth says how much of it counts, so tests check both
// variables as well as results.
class GenericTest : public MachineTest {
 protected:
  // Runs one instruction built by `code` through its handler.
  void One(const CodeBuilder& code) {
    // Loading puts PC back at the image start, so a test can call One again on the same machine
    // and still measure PC from ObjectCodeStart.
    code.Load();
    Step();
  }
  // Reads the condition through ConditionPtr, sign-extended from the size its width code gives: 1
  // is a word, 2 a byte, otherwise a long. A cell holding 0x8000 gives -32768 under code 1, 32768
  // under code 0 and 0 under code 2.
  int32_t Condition() {
    switch (ConditionWidth) {
      case 1: return int16_t(Read16(ConditionPtr));
      case 2: return int8_t(Read8(ConditionPtr));
      default: return int32_t(Read32(ConditionPtr));
    }
  }
};

// Register-to-register cases: R1 and R2 before, R1 and R2 after.
struct RegisterCase {
  const char* mnemonic;
  uint32_t r1, r2;
  uint32_t r1After, r2After;
};

TEST_F(GenericTest, RegisterOperationsAtEachWidth) {
  // SUB computes R2 - R1 and BIC computes R2 & ~R1. Long shift counts wrap at 32, so ASL by 33
  // shifts by 1, but ASLB by 8 pushes the whole byte out and leaves 0. DIV is unsigned: 0xFFFFFFFE
  // / 2 is 0x7FFFFFFF, where a signed divide would give -1. ASR copies the sign bit in while ASRB
  // fills with zeros, so 0x80 by 4 is 0x08.
  const RegisterCase cases[] = {
      // Data movement: word writes keep the high half, byte destinations are cut first.
      {"MOV", 0x12345678, 0, 0x12345678, 0x12345678},
      {"MOV16", 0x00018000, 0x12345678, 0x00018000, 0x12348000},
      {"MOVB", 0x1234ABCD, 0xFFFFFFFF, 0x1234ABCD, 0xCD},
      {"XCH", 1, 2, 2, 1},
      // Arithmetic wraps at the operand width and nothing keeps the carry.
      {"ADD", 1, 0xFFFFFFFF, 1, 0},
      {"ADD16", 1, 0x1234FFFF, 1, 0x12340000},
      {"ADDB", 1, 0x123456FF, 1, 0x12345600},
      {"SUB", 1, 0, 1, 0xFFFFFFFF},
      {"SUB16", 1, 0xAAAA0000, 1, 0xAAAAFFFF},
      {"SUBB", 1, 0xAAAAAA00, 1, 0xAAAAAAFF},
      {"AND", 0x0F0F, 0xFFFF, 0x0F0F, 0x0F0F},
      {"AND16", 0x0000000F, 0xFFFF00FF, 0x0F, 0xFFFF000F},
      {"ANDB", 0x0F, 0xFFFFFFF0, 0x0F, 0xFFFFFF00},
      {"BIS", 0xF0, 0x0F, 0xF0, 0xFF},
      {"OR", 0xF0, 0x0F, 0xF0, 0xFF},
      {"BIS16", 0x10000, 0x1, 0x10000, 0x1},
      {"BISB", 0x180, 0x01, 0x180, 0x81},
      {"XOR", 0xFF, 0x0F, 0xFF, 0xF0},
      {"XOR16", 0xFFFFFFFF, 0x12340000, 0xFFFFFFFF, 0x1234FFFF},
      {"BIC", 0x0F, 0xFF, 0x0F, 0xF0},
      {"BIC16", 0xFFFFFFFF, 0x12345678, 0xFFFFFFFF, 0x12340000},
      // These write the first operand; the second is the factor, divisor or count.
      {"MUL", 0x10000, 0x10000, 0, 0x10000},
      {"MUL", 0xFFFFFFFF, 3, 0xFFFFFFFD, 3},
      {"DIV", 0xFFFFFFFE, 2, 0x7FFFFFFF, 2},
      {"MOD", 7, 3, 1, 3},
      {"ASL", 1, 33, 2, 33},
      {"ASLB", 0x12345601, 8, 0x12345600, 8},
      {"ASLB", 0x12345601, 7, 0x12345680, 7},
      {"ASR", 0x80000000, 4, 0xF8000000, 4},
      {"ASR", 0x40000000, 4, 0x04000000, 4},
      {"ASRB", 0x80, 4, 0x08, 4},
      {"ASRB", 0xAA80, 0x104, 0xAA08, 4},  // the count register is cut to its byte
      {"ROL", 0x80000001, 1, 3, 1},
      {"ROL", 0x80000001, 0, 0x80000001, 0},
      {"ROL", 0x80000001, 32, 0x80000001, 32},
      {"ROR", 0x12345678, 4, 0x81234567, 4},
      {"ROR", 0x12345678, 36, 0x81234567, 36},
      {"ROLW", 0xAAAA8001, 1, 0xAAAA0003, 1},
      {"ROLW", 0xAAAA8001, 16, 0xAAAA8001, 16},
      {"ROLB", 0xAAAAAA81, 1, 0xAAAAAA03, 1},
      {"ROLB", 0xAAAAAA81, 8, 0xAAAAAA81, 8},
      {"RORB", 0xAAAAAA81, 1, 0xAAAAAAC0, 1},
  };
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(std::string(c.mnemonic) + " " + std::to_string(c.r1) + "," + std::to_string(c.r2));
    ResetMachine();
    RegisterFile[1] = c.r1;
    RegisterFile[2] = c.r2;
    CodeBuilder code;
    code.Emit(c.mnemonic, R(1), R(2));
    One(code);
    EXPECT_EQ(RegisterFile[1], c.r1After);
    EXPECT_EQ(RegisterFile[2], c.r2After);
    EXPECT_EQ(PC, ObjectCodeStart + 4);
  }
}

struct UnaryCase {
  const char* mnemonic;
  uint32_t before, after;
  // The ConditionWidth code expected afterwards: 0 for long, 1 for word, 2 for byte.
  uint32_t width;
};

TEST_F(GenericTest, OneOperandOperations) {
  // CLRB, SETB, INCB, DECB, COMB and NEGB clear the rest of the register, unlike ADDB: INCB takes
  // 0x123456FF as 0xFF, wraps it to 0 and stores a long 0. SWAD and TSTB leave the upper bytes,
  // and the word forms keep the high half. NEG of 0x80000000 overflows back to itself.
  const UnaryCase cases[] = {
      {"CLR", 0x12345678, 0, 0},
      {"CLR16", 0x12345678, 0x12340000, 1},
      {"CLRB", 0x12345678, 0, 2},
      {"SET", 0, 0xFFFFFFFF, 0},
      {"SET16", 0x12345678, 0x1234FFFF, 1},
      {"SETB", 0x12345678, 0xFF, 2},
      {"INC", 0xFFFFFFFF, 0, 0},
      {"INCB", 0x123456FF, 0, 2},
      {"DEC", 0, 0xFFFFFFFF, 0},
      {"DECB", 0x12345600, 0xFF, 2},
      {"COM", 0x0F0F0F0F, 0xF0F0F0F0, 0},
      {"COMB", 0x12345600, 0xFF, 2},
      {"NEG", 0x80000000, 0x80000000, 0},
      {"NEG", 1, 0xFFFFFFFF, 0},
      {"NEG16", 0x12340001, 0x1234FFFF, 1},
      {"NEGB", 0x101, 0xFF, 2},
      {"SWAP", 0x12345678, 0x56781234, 0},
      {"SWAB", 0xAAAA1234, 0xAAAA3412, 1},
      {"SWAD", 0xAAAAAA1F, 0xAAAAAAF1, 2},
      {"TST", 0x80000000, 0x80000000, 0},
      {"TST16", 0x8000, 0x8000, 1},
      {"TSTB", 0x180, 0x180, 2},
  };
  for (const UnaryCase& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    ResetMachine();
    RegisterFile[3] = c.before;
    CodeBuilder code;
    code.Emit(c.mnemonic, R(3));
    One(code);
    EXPECT_EQ(RegisterFile[3], c.after);
    EXPECT_EQ(ConditionPtr, HostAddress(&RegisterFile[3]));
    EXPECT_EQ(ConditionWidth, c.width);
    EXPECT_EQ(PC, ObjectCodeStart + 4);
  }
}

TEST_F(GenericTest, ByteMovesIntoMemoryAndRegisters) {
  RegisterFile[0] = Data(0);
  RegisterFile[1] = 0x1234ABCD;
  Write32(Data(0), 0x11111111);
  CodeBuilder code;
  code.Emit("MOVB", R(1), Ind(0)).Emit("RTN");
  Run(code);
  EXPECT_EQ(Read32(Data(0)), 0x111111CDu);
  EXPECT_EQ(RegisterFile[1], 0x1234ABCDu);
}

TEST_F(GenericTest, LeaStoresTheAddressAndLeavesTheConditionThere) {
  const uint32_t a = Data(0x10);
  Write32(a, 0xFFFFFFFF);
  RegisterFile[3] = a;
  CodeBuilder code;
  // LEA names its destination first. The address is taken before the post-increment, which still
  // steps R3 by the 4 bytes of a long.
  code.Emit("LEA", R(2), PostInc(3));
  One(code);
  EXPECT_EQ(RegisterFile[2], a);
  EXPECT_EQ(RegisterFile[3], a + 4);
  EXPECT_EQ(ConditionPtr, a);
  EXPECT_EQ(Condition(), -1);
  // A register as second operand yields the address of its cell.
  CodeBuilder cell;
  cell.Emit("LEA", R(2), R(5));
  One(cell);
  EXPECT_EQ(RegisterFile[2], HostAddress(&RegisterFile[5]));
}

TEST_F(GenericTest, DerefLoadsTheMasterPointer) {
  Write32(Data(0x20), Data(0x80));  // a handle at 0x20 holding its master pointer
  RegisterFile[1] = Data(0x20);
  CodeBuilder code;
  // DEREF takes its source first, the reverse of LEA: R1 holds Data(0x20), the long stored there
  // is Data(0x80), and that goes to R2.
  code.Emit("DEREF", R(1), R(2));
  One(code);
  EXPECT_EQ(RegisterFile[2], Data(0x80));
}

TEST_F(GenericTest, BigEndianMovesThroughARegister) {
  uint8_t* p = Bytes(Data(0));
  p[0] = 0x12, p[1] = 0x34, p[2] = 0x56, p[3] = 0x78;
  struct Case {
    const char* mnemonic;
    uint32_t value;
    uint32_t step;
  } cases[] = {{"M16R", 0x1234, 2}, {"M24R", 0x123456, 3}, {"M32R", 0x12345678, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    RegisterFile[1] = Data(0);
    // All ones beforehand shows that the short loads clear the upper bytes: M16R must give
    // 0x00001234, not 0xFFFF1234.
    RegisterFile[2] = 0xFFFFFFFF;
    CodeBuilder code;
    code.Emit(c.mnemonic, R(1), R(2));
    One(code);
    EXPECT_EQ(RegisterFile[2], c.value);
    EXPECT_EQ(RegisterFile[1], Data(c.step));
  }
  RegisterFile[1] = Data(0x10);
  RegisterFile[2] = 0x11223344;
  CodeBuilder code;
  code.Emit("R32M", R(1), R(2));
  One(code);
  EXPECT_EQ(Read32(Data(0x10)), 0x44332211u);
  EXPECT_EQ(RegisterFile[1], Data(0x14));
}

TEST_F(GenericTest, BlockMovesCopyByteByByte) {
  uint8_t* p = Bytes(Data(100));
  p[0] = 'a', p[1] = 'b', p[2] = 'c', p[3] = 'd';
  // R0 is the byte count. Going up, each copied byte becomes the source of the next copy: p[0] to
  // p[1], p[1] to p[2], p[2] to p[3].
  RegisterFile[0] = 3;
  RegisterFile[1] = Data(100);
  RegisterFile[2] = Data(101);
  CodeBuilder up;
  up.Emit("MBBU", R(1), R(2));
  One(up);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 4), "aaaa");  // overlap repeats the first byte
  EXPECT_EQ(RegisterFile[1], Data(103));
  EXPECT_EQ(RegisterFile[2], Data(104));

  p[0] = 'a', p[1] = 'b', p[2] = 'c', p[3] = 'd';
  // R0 is not set again, so this move relies on MBBU having left the count at 3. Going down copies
  // c to p[3], b to p[2] and a to p[1], so the overlapping block arrives intact.
  RegisterFile[1] = Data(102);  // last byte of the source block
  RegisterFile[2] = Data(103);
  CodeBuilder down;
  down.Emit("MBBD", R(1), R(2));
  One(down);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 4), "aabc");
  EXPECT_EQ(RegisterFile[1], Data(99));
  EXPECT_EQ(RegisterFile[2], Data(100));

  // A count of zero must copy nothing and leave the pointers alone rather than wrap round to a
  // huge count.
  RegisterFile[0] = 0;
  One(down);
  EXPECT_EQ(RegisterFile[1], Data(99));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 4), "aabc");
}

TEST_F(GenericTest, DivisionByZeroGivesDefinedResultsAndATrace) {
  // Recording is global, so it is cleared here to make the count of two belong to this test, and
  // switched off and cleared again at the end.
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  RegisterFile[1] = 1234;
  RegisterFile[2] = 0;
  CodeBuilder div;
  div.Emit("DIV", R(1), R(2));
  One(div);
  EXPECT_EQ(RegisterFile[1], 0xFFFFFFFFu);
  RegisterFile[1] = 1234;
  CodeBuilder mod;
  mod.Emit("MOD", R(1), R(2));
  One(mod);
  EXPECT_EQ(RegisterFile[1], 1234u);
  EXPECT_EQ(win::RecordedDebugOutput().size(), 2u);
  win::RecordDebugOutput(false);
  win::ClearRecordedDebugOutput();
}

// Compare results: unsigned and signed at each width, all leaving width long.
TEST_F(GenericTest, ComparesUnsignedAndSignedAtEachWidth) {
  // The result is the first operand against the second, after both are cut to the width. For 0x180
  // and 0x7F as bytes, 0x80 is 128 > 127 unsigned but -128 < 127 signed. As words, 0x1FFFF and
  // 0x2FFFF are equal.
  struct Case {
    const char* mnemonic;
    uint32_t a, b;
    int32_t result;
  } cases[] = {
      {"CMP", 0xFFFFFFFF, 1, 1},          {"SIGNEDCMP", 0xFFFFFFFF, 1, -1},
      {"CMP", 5, 5, 0},                   {"SIGNEDCMP", 5, 6, -1},
      {"CMP16", 0xAAAA8000, 0x1, 1},      {"SIGNEDCMP16", 0xAAAA8000, 0x1, -1},
      {"CMP16", 0x1FFFF, 0x2FFFF, 0},     {"SIGNEDCMP16", 0x7FFF, 0x8000, 1},
      {"CMPB", 0x180, 0x7F, 1},           {"SIGNEDCMPB", 0x180, 0x7F, -1},
      {"CMPB", 0x1FF, 0xFF, 0},           {"SIGNEDCMPB", 0x01, 0x02, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    RegisterFile[1] = c.a;
    RegisterFile[2] = c.b;
    CodeBuilder code;
    code.Emit(c.mnemonic, R(1), R(2));
    One(code);
    EXPECT_EQ(ConditionCell, c.result);
    // Even a byte compare writes a full long to ConditionCell, which is why the width code is 0
    // for the narrow forms too.
    EXPECT_EQ(ConditionPtr, HostAddress(&ConditionCell));
    EXPECT_EQ(ConditionWidth, 0u);
  }
}

TEST_F(GenericTest, BitTestsWriteTheCellAtTheirWidth) {
  // A distinct value in each byte shows how much of the cell a test writes. BIT16 puts 0x8000 &
  // 0xC000 in the low half only, giving 0x11228000.
  ConditionCell = 0x11223344;
  RegisterFile[1] = 0xFFFF8000;
  RegisterFile[2] = 0x0000C000;
  CodeBuilder code;
  code.Emit("BIT16", R(1), R(2));
  One(code);
  EXPECT_EQ(uint32_t(ConditionCell), 0x11228000u);
  EXPECT_EQ(ConditionWidth, 1u);
  EXPECT_LT(Condition(), 0);  // BMI would be taken
  CodeBuilder byte;
  byte.Emit("BITB", R(1), R(2));
  One(byte);
  EXPECT_EQ(uint32_t(ConditionCell), 0x11228000u);
  EXPECT_EQ(ConditionWidth, 2u);
  CodeBuilder whole;
  whole.Emit("BIT", R(1), R(2));
  One(whole);
  EXPECT_EQ(uint32_t(ConditionCell), 0x8000u);
}

// Every branch against a negative, zero and positive condition.
TEST_F(GenericTest, BranchesTestTheSignedCondition) {
  // BLO expects the same as BMI, and BHIS the same as BPL: no carry is kept, so whether a
  // comparison is unsigned was settled by the compare instruction.
  struct Case {
    const char* mnemonic;
    bool negative, zero, positive;
  } cases[] = {
      {"BEQ", false, true, false}, {"BNE", true, false, true},  {"BMI", true, false, false},
      {"BLO", true, false, false}, {"BPL", false, true, true},  {"BHIS", false, true, true},
      {"BHI", false, false, true}, {"BLOS", true, true, false}, {"BR", true, true, true},
  };
  for (const Case& c : cases) {
    int32_t values[] = {-1, 0, 1};
    bool expected[] = {c.negative, c.zero, c.positive};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(c.mnemonic) + " " + std::to_string(values[i]));
      ConditionCell = values[i];
      ConditionPtr = HostAddress(&ConditionCell);
      ConditionWidth = 0;
      CodeBuilder code;
      auto target = code.NewLabel();
      code.Branch(c.mnemonic, target).Emit("NOP").Emit("NOP").Bind(target);
      One(code);
      EXPECT_EQ(PC, ObjectCodeStart + (expected[i] ? 8 : 4));
    }
  }
}

TEST_F(GenericTest, ComparesDecideBranchesWithTheirOwnSignedness) {
  // CMP R1,R2 with 0xFFFFFFFF and 1: BHI taken, BLO not.
  RegisterFile[1] = 0xFFFFFFFF;
  RegisterFile[2] = 1;
  CodeBuilder code;
  auto hi = code.NewLabel(), lo = code.NewLabel();
  code.Emit("CMP", R(1), R(2)).Branch("BLO", lo).Branch("BHI", hi).Emit("INC", R(3)).Bind(lo).Emit("INC", R(3)).Bind(hi);
  // CMP gave 1, so BHI jumped over both increments of R3. SIGNEDCMP gives -1 for the same
  // operands, so this BHI falls through to the increment of R4; if taken, it would go back to lo
  // and raise R3.
  code.Emit("SIGNEDCMP", R(1), R(2)).Branch("BHI", lo).Emit("INC", R(4)).Emit("RTN");
  Run(code);
  EXPECT_EQ(RegisterFile[3], 0u);
  EXPECT_EQ(RegisterFile[4], 1u);
}

TEST_F(GenericTest, ConditionIsReadWhenTheBranchRuns) {
  RegisterFile[1] = 0;
  CodeBuilder code;
  auto target = code.NewLabel();
  code.Emit("TST", R(1)).Branch("BEQ", target).Emit("NOP").Bind(target);
  // The two steps run separately so that R1 can change between them. TST left ConditionPtr on the
  // cell of R1, and BEQ therefore sees 5, not the 0 that was tested.
  code.Load();
  Step();
  RegisterFile[1] = 5;  // as a native call would, without touching the condition
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 8);  // not taken
  // Narrow conditions read at their width: a byte 0x80 is negative.
  RegisterFile[1] = 0x80;
  CodeBuilder byte;
  auto minus = byte.NewLabel();
  byte.Emit("TSTB", R(1)).Branch("BMI", minus).Emit("NOP").Bind(minus);
  byte.Load();
  Step();
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 10);
}

TEST_F(GenericTest, BranchDisplacementsCountFromTheWordAfter) {
  CodeBuilder code;
  code.Emit("BR").Word(0);
  One(code);
  EXPECT_EQ(PC, ObjectCodeStart + 4);
  CodeBuilder self;
  self.Emit("BR").Word(uint16_t(-4));
  One(self);
  EXPECT_EQ(PC, ObjectCodeStart);
}

TEST_F(GenericTest, SobDecrementsAndBranchesWhileNotZero) {
  // The counter is decremented before it is tested, so starting from 0 wraps to 0xFFFFFFFF and
  // branches; a loop entered with 0 does not end at once.
  struct Case {
    uint32_t before, after;
    bool taken;
  } cases[] = {{1, 0, false}, {0, 0xFFFFFFFF, true}, {5, 4, true}};
  for (const Case& c : cases) {
    RegisterFile[1] = c.before;
    CodeBuilder code;
    auto target = code.NewLabel();
    code.Sob(R(1), target).Emit("NOP").Bind(target);
    One(code);
    EXPECT_EQ(RegisterFile[1], c.after);
    EXPECT_EQ(PC, ObjectCodeStart + (c.taken ? 8 : 6));
    EXPECT_EQ(ConditionPtr, HostAddress(&RegisterFile[1]));
  }
  // A loop: R2 counts the iterations.
  RegisterFile[1] = 10;
  RegisterFile[2] = 0;
  CodeBuilder loop;
  auto top = loop.NewLabel();
  loop.Bind(top).Emit("INC", R(2)).Sob(R(1), top).Emit("RTN");
  Run(loop);
  EXPECT_EQ(RegisterFile[2], 10u);
}

TEST_F(GenericTest, SavedConditionsRoundTrip) {
  RegisterFile[1] = 0xAAAA0000;
  RegisterFile[2] = 1;
  RegisterFile[3] = 2;
  CodeBuilder code;
  // CMP of 1 and 2 leaves -1. SSTS copies that into a ring slot and puts the slot number in R1,
  // TST moves the condition away, and LSTS uses the number in R1 to bring it back.
  code.Emit("CMP", R(2), R(3)).Emit("SSTS", R(1)).Emit("TST", R(2)).Emit("LSTS", R(1));
  code.Load();
  Step();
  Step();
  EXPECT_EQ(RegisterFile[1], 0xAAAA0000u);  // slot 0 stored in the low half
  EXPECT_EQ(ConditionPtr, HostAddress(&RegisterFile[1]));
  EXPECT_EQ(ConditionWidth, 1u);
  Step();
  Step();
  EXPECT_EQ(ConditionWidth, 0u);
  EXPECT_EQ(Condition(), -1);  // the compare's result again
  EXPECT_EQ(ConditionPtr, HostAddress(&ConditionRing[0].value));
}

TEST_F(GenericTest, UndefinedBranchesStepOverTheirDisplacement) {
  for (const char* mnemonic : {"BCS", "BGT", "BLT"}) {
    SCOPED_TRACE(mnemonic);
    StopDepth = 0;
    ConditionCell = 0;
    ConditionPtr = HostAddress(&ConditionCell);
    CodeBuilder code;
    code.Emit(mnemonic).Word(0x10);
    One(code);
    EXPECT_EQ(PC, ObjectCodeStart + 4);
    EXPECT_EQ(StopDepth, kStopAtOnceDepth);
  }
}

// With BadAddressFlag set every generic mode instruction decodes (extension words read, registers
// stepped, width set) and then does nothing.
TEST_F(GenericTest, FlaggedInstructionsOnlyDecode) {
  int tested = 0;
  for (int op = 0; op < kOpcodeCount; ++op) {
    const OpcodeInfo& info = OpcodeInfos[op];
    if (info.kind != G1 && info.kind != G2) continue;
    SCOPED_TRACE(std::string(OpcodeNames[op].mnemonic) + " " + std::to_string(op));
    ++tested;
    ResetMachine();
    // The fill byte lets the loop further down catch a store by an instruction that should have
    // been skipped; both memory operands point into this area.
    std::memset(DataArea(), 0x5A, 0x1000);
    SP = StackTop();
    ConditionPtr = HostAddress(&ConditionCell);  // SSTS saves it before decoding
    RegisterFile[0] = 1;
    RegisterFile[1] = Data(0x100);
    RegisterFile[2] = Data(0x200);
    CodeBuilder code;
    code.Op(op);
    if (info.kind == G2)
      code.Operands(PostInc(1), Disp(8, 2));
    else
      code.Operands(PostInc(1));
    // The length is taken before the extra word is added, because only SOB reads that word; this
    // accounts for the 2 in the PC check.
    uint32_t length = code.Here();
    code.Word(0x0000);  // SOB's displacement
    code.Load();
    BadAddressFlag = 1;
    uint32_t spBefore = SP;
    Step();
    uint32_t width = DecoderWidthBytes(info.decoder);
    EXPECT_EQ(PC, ObjectCodeStart + length + (std::string(OpcodeNames[op].mnemonic) == "SOB" ? 2 : 0));
    EXPECT_EQ(RegisterFile[1], Data(0x100) + width);
    EXPECT_EQ(RegisterFile[2], Data(0x200));
    EXPECT_EQ(ConditionWidth, DecoderWidthCode(info.decoder));
    for (int i = 0; i < 0x1000; ++i) ASSERT_EQ(DataArea()[i], 0x5A) << i;
    if (std::string(OpcodeNames[op].mnemonic) != "POP") {
      EXPECT_EQ(SP, spBefore);
    }
  }
  // Guards against the kind filter silently matching too little. The number changes when a G1 or
  // G2 opcode is added or removed.
  EXPECT_EQ(tested, 95);
}

}  // namespace
}  // namespace test
