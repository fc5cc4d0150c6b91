// Every fused and absolute opcode against its generic instruction with the equivalent operands, on
// random registers and memory; the exception groups are checked on their own.
#include <random>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "vm/instructions.h"
#include "vm/interpreter.h"
#include "vm/opcode_table.h"
#include "vm/shared_variables.h"

namespace fixed_rows {

using namespace vm;
using namespace vm::detail;

// The generic encoding of a descriptor; the absolute word is chosen per trial.
struct Encoding {
  bool present;
  uint8_t mode, reg;
  int32_t extension;
  bool absolute;
};
// Works out the generic encoding of an operand descriptor at compile time from the members it
// declares. A kDisplacement or kValue becomes the fixed extension word; a descriptor with neither
// has no fixed extension, and if its mode is 5 it is marked absolute so that the test supplies the
// word.
template <class T>
constexpr Encoding Encode() {
  if constexpr (std::is_same_v<T, NoOperand>) return {false, 0, 0, 0, false};
  else if constexpr (requires { T::kDisplacement; }) return {true, T::kMode, T::kReg, T::kDisplacement, false};
  else if constexpr (requires { T::kValue; }) return {true, T::kMode, T::kReg, int32_t(T::kValue), false};
  else return {true, T::kMode, T::kReg, 0, T::kMode == 5};
}
// Names the operations whose result differs on purpose from the generic instruction, such as loads
// that sign-extend. The comparison loop skips them, and ExceptionGroupTest covers such forms, so
// an operation added here needs a check there.
template <class Op>
constexpr bool IsException() {
  return std::is_same_v<Op, OpMOV16SignExtend> || std::is_same_v<Op, OpMOVBSignExtend> ||
         std::is_same_v<Op, OpADD16SignExtend> || std::is_same_v<Op, OpSUB16SignExtend> ||
         std::is_same_v<Op, OpMOVBWhole> || std::is_same_v<Op, OpPUSHToSlot> || std::is_same_v<Op, OpLEAAbsolute> ||
         std::is_same_v<Op, OpJUMPTABLERegister>;
}

struct FixedRow {
  int opcode;
  bool exception;
  Encoding first, second;
};
// Built from the opcode list itself, so an entry added to opcodes.def is compared without a change
// here. The macro keeps just the number, the operation and the two operand descriptors.
const FixedRow kRows[] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) \
  {number, IsException<op>(), Encode<a>(), Encode<b>()},
#include "vm/opcodes.def"
};

}  // namespace fixed_rows

namespace test {
namespace {

using fixed_rows::Encoding;
using fixed_rows::kRows;
using fixed_rows::FixedRow;

using namespace vm;
using namespace vm::detail;

// The state an instruction can change: registers, the condition, the data and stack areas, the image's
// data region and the shared variables.
struct Snapshot {
  uint32_t registers[8];
  uint32_t conditionPtr, conditionWidth;
  int32_t conditionCell;
  std::vector<uint8_t> data, stack, image, shared;
  // The defaulted comparison takes in all members, so a difference of one byte in any captured
  // area fails the trial.
  bool operator==(const Snapshot&) const = default;
};

// Provides the pieces of one trial. Take captures the state, RunAt runs one encoding from image
// offset 0, and Restore puts the state back, so the fused and the generic form start from
// identical registers and memory. The areas Take copies must match those Restore writes, and a
// change outside them goes unnoticed.
class FusedFormTest : public MachineTest {
 protected:
  static constexpr uint32_t kImageData = 0x1000;  // image offsets 0x1000..0x2000 hold data
  // Fills `s` in place, so the thousands of trials reuse the same buffers.
  void Take(Snapshot& s) {
    std::memcpy(s.registers, RegisterFile, sizeof s.registers);
    s.conditionPtr = ConditionPtr;
    s.conditionWidth = ConditionWidth;
    s.conditionCell = ConditionCell;
    s.data.assign(DataArea(), DataArea() + 0x4000);
    s.stack.assign(Bytes(StackTop() - 0x400), Bytes(StackTop() + 0x100));
    s.image.assign(ImageArea() + kImageData, ImageArea() + 2 * kImageData);
    s.shared.assign(Bytes(SharedVariableTable[0]), Bytes(SharedVariableTable[269]) + 2);
  }
  // PC is not put back because RunAt sets it before each step.
  void Restore(const Snapshot& s) {
    std::memcpy(RegisterFile, s.registers, sizeof s.registers);
    ConditionPtr = s.conditionPtr;
    ConditionWidth = s.conditionWidth;
    ConditionCell = s.conditionCell;
    std::memcpy(DataArea(), s.data.data(), s.data.size());
    std::memcpy(Bytes(StackTop() - 0x400), s.stack.data(), s.stack.size());
    std::memcpy(ImageArea() + kImageData, s.image.data(), s.image.size());
    std::memcpy(Bytes(SharedVariableTable[0]), s.shared.data(), s.shared.size());
  }
  // Runs the code placed at image offset 0 for one instruction; returns the PC advance.
  uint32_t RunAt(const CodeBuilder& code) {
    std::vector<uint8_t> bytes = code.Bytes();
    // The code goes to offset 0, well below kImageData, so placing an instruction leaves the data
    // it may address untouched.
    std::memcpy(ImageArea(), bytes.data(), bytes.size());
    ObjectCodeStart = PC = HostAddress(ImageArea());
    Step();
    return PC - ObjectCodeStart;
  }
};

TEST_F(FusedFormTest, EachFusedAndAbsoluteFormMatchesItsGenericInstruction) {
  // The fixed seed makes a failing trial number repeatable.
  std::mt19937 random(1234);
  ObjectCodeStart = HostAddress(ImageArea());
  int compared = 0;
  Snapshot before, afterFused, afterPlain;
  for (const FixedRow& row : kRows) {
    const OpcodeInfo& info = OpcodeInfos[row.opcode];
    // Generic rows have nothing to be compared with, since they are the reference.
    if ((info.kind != FU && info.kind != AB) || row.exception) continue;
    const int generic = FindGenericOpcode(OpcodeNames[row.opcode].mnemonic);
    SCOPED_TRACE(std::to_string(row.opcode) + " " + OpcodeNames[row.opcode].mnemonic + " " +
                 OpcodeNames[row.opcode].operands);
    ++compared;
    for (int trial = 0; trial < 40; ++trial) {
      // Memory operands need valid addresses, so registers point into the data area unless the form
      // names no memory through a register; then they take any value.
      bool registersOnly = std::string(OpcodeNames[row.opcode].mnemonic) != "DEREF";
      for (const Encoding* e : {&row.first, &row.second})
        if (e->present && e->mode >= 1 && e->mode <= 4) registersOnly = false;
      for (int r = 0; r < 7; ++r)
        RegisterFile[r] = registersOnly && trial % 2 ? uint32_t(random()) : Data(0x1000 + random() % 0x2000);
      // SP lies at most 63 * 4 = 252 bytes below the top, inside the randomized 0x200 bytes and
      // the larger captured range.
      SP = StackTop() - (random() % 64) * 4;
      for (uint32_t i = 0; i < 0x4000; ++i) DataArea()[i] = uint8_t(random());
      for (uint32_t i = 0; i < 0x200; ++i) Bytes(StackTop() - 0x200)[i] = uint8_t(random());
      for (uint32_t i = kImageData; i < 2 * kImageData; ++i) ImageArea()[i] = uint8_t(random());
      for (uint32_t k = 0; k < 270; ++k) SetShared8(k, uint8_t(random()));
      ConditionCell = int32_t(random());
      ConditionPtr = HostAddress(&ConditionCell);
      ConditionWidth = 0;

      // An absolute word: a code offset into the image's data, or a shared variable.
      auto word = [&] {
        // Code offsets fall in 0x1000 to 0x17FF and variable numbers in 0 to 259, so the operand
        // stays within the captured areas.
        return random() % 2 ? kImageData + random() % 0x800 : SharedWord(random() % 260);
      };
      std::vector<uint32_t> words;
      Operand operands[2];
      int count = 0;
      for (const Encoding* e : {&row.first, &row.second}) {
        if (!e->present) continue;
        // Modes 4, 5 and 6 are followed by an extension word; for the others the extension value
        // is not part of the encoding.
        Operand o{e->mode, e->reg, e->mode == 4 || e->mode == 6 || e->mode == 5, uint32_t(e->extension)};
        if (e->absolute) {
          // The same random word goes to the fused form's list and to the generic operand, so both
          // name one address.
          words.push_back(word());
          o.extension = words.back();
        }
        operands[count++] = o;
      }

      // DEREF x,... follows the address held at its first x.
      if (row.first.absolute && std::string(OpcodeNames[row.opcode].mnemonic) == "DEREF")
        Write32(AbsoluteAddress(words[0], false), Data(random() % 0x3000));

      CodeBuilder fused;
      fused.Op(row.opcode);
      // The fused opcode already implies registers, displacements and constants, so just the
      // absolute words follow it.
      for (uint32_t w : words) fused.Long(w);
      CodeBuilder plain;
      plain.Op(generic);
      if (count == 1)
        plain.Operands(operands[0]);
      else
        plain.Operands(operands[0], operands[1]);

      // The state is taken after all random filling and before either run. Restoring it between
      // the two matters because the fused form has by then changed its operands.
      Take(before);
      const uint32_t fusedLength = RunAt(fused);
      Take(afterFused);
      Restore(before);
      const uint32_t plainLength = RunAt(plain);
      Take(afterPlain);
      ASSERT_TRUE(afterFused == afterPlain) << "trial " << trial;
      // A fused form is 2 bytes and each absolute word adds 4, so one with two absolute operands
      // is 10 bytes long.
      ASSERT_EQ(fusedLength, 2 + 4 * words.size());
      ASSERT_EQ(plainLength, uint32_t(plain.Here()));
      Restore(before);
    }
  }
  // Guards against a pass that compared nothing, for instance if the kind test above skipped
  // nearly all rows.
  EXPECT_GT(compared, 400);
}

class ExceptionGroupTest : public MachineTest {
 protected:
  void One(const CodeBuilder& code) {
    code.Load();
    Step();
  }
};

TEST_F(ExceptionGroupTest, FusedAndAbsoluteLoadsSignExtend) {
  Write16(Data(0), 0x8000);
  RegisterFile[0] = Data(0);
  RegisterFile[1] = 0x12345678;
  CodeBuilder fused;
  fused.Fixed("MOV16", "(R0)+,R1");  // 174
  One(fused);
  // 0x8000 is negative as a 16-bit value, so the fused load fills the upper half with ones. The
  // generic form below writes the low half alone and leaves 0x1234 above it.
  EXPECT_EQ(RegisterFile[1], 0xFFFF8000u);
  EXPECT_EQ(RegisterFile[0], Data(2));
  RegisterFile[0] = Data(0);
  RegisterFile[1] = 0x12345678;
  CodeBuilder generic;
  generic.Emit("MOV16", PostInc(0), R(1));
  One(generic);
  EXPECT_EQ(RegisterFile[1], 0x12348000u);

  ObjectCodeStart = HostAddress(ImageArea());
  SetShared8(3, 0x80);
  CodeBuilder byte;
  byte.Fixed("MOVB", "x,R0", {SharedWord(3)});  // 473
  One(byte);
  EXPECT_EQ(RegisterFile[0], 0xFFFFFF80u);
  CodeBuilder genericByte;
  genericByte.Emit("MOVB", Abs(SharedWord(3)), R(0));
  One(genericByte);
  // The generic byte move cuts R0 to its low byte before storing, so 0x80 arrives without its
  // sign.
  EXPECT_EQ(RegisterFile[0], 0x80u);
  SetShared16(4, 0xFFFE);
  CodeBuilder word;
  word.Fixed("MOV16", "x,R5", {SharedWord(4)});  // 463
  One(word);
  EXPECT_EQ(RegisterFile[5], 0xFFFFFFFEu);
  // The fused register loads zero-extend bytes.
  Write8(Data(8), 0xFE);
  RegisterFile[0] = Data(8);
  CodeBuilder zero;
  zero.Fixed("MOVB", "(R0),R1");  // 167
  One(zero);
  EXPECT_EQ(RegisterFile[1], 0xFEu);
}

TEST_F(ExceptionGroupTest, AbsoluteWordAddAndSubtractIntoRegistersUseAllBits) {
  SetShared16(5, 1);
  RegisterFile[0] = 0x0001FFFF;
  CodeBuilder add;
  add.Fixed("ADD16", "x,R0", {SharedWord(5)});  // 547
  One(add);
  // The carry out of the low half reaches bit 16: 0x1FFFF + 1 = 0x20000. The generic form wraps
  // within 16 bits, leaving 0x0001 above a zero low half.
  EXPECT_EQ(RegisterFile[0], 0x00020000u);
  RegisterFile[0] = 0x0001FFFF;
  CodeBuilder generic;
  generic.Emit("ADD16", Abs(SharedWord(5)), R(0));
  One(generic);
  EXPECT_EQ(RegisterFile[0], 0x00010000u);
  RegisterFile[2] = 0x1234FFFF;
  CodeBuilder add2;
  add2.Fixed("ADD16", "x,R2", {SharedWord(5)});  // 549
  One(add2);
  EXPECT_EQ(RegisterFile[2], 0x12350000u);
  SetShared16(5, 0xFFFF);  // -1
  RegisterFile[3] = 0x00010000;
  CodeBuilder sub;
  sub.Fixed("SUB16", "x,R3", {SharedWord(5)});
  One(sub);
  // The word 0xFFFF is extended to -1 before the subtraction, so the result is 0x10000 + 1.
  EXPECT_EQ(RegisterFile[3], 0x00010001u);
}

TEST_F(ExceptionGroupTest, WholeRegisterByteMoveAndPushConditions) {
  RegisterFile[1] = 0x12345678;
  CodeBuilder whole;
  whole.Fixed("MOVB", "R1,R6");  // 360
  One(whole);
  // Unlike the generic byte move, this form copies all 32 bits, although the condition it leaves
  // has the width 2 checked below.
  EXPECT_EQ(RegisterFile[6], 0x12345678u);
  EXPECT_EQ(ConditionPtr, HostAddress(&RegisterFile[6]));
  EXPECT_EQ(ConditionWidth, 2u);

  CodeBuilder push;
  push.Fixed("PUSH", "R1").Fixed("PUSH", "#0");  // 129, 185
  push.Load();
  Step();
  // The condition refers to the new stack slot and not to the pushed register, so a later write to
  // that slot changes what a conditional instruction sees.
  EXPECT_EQ(ConditionPtr, SP);
  EXPECT_EQ(Read32(SP), 0x12345678u);
  Step();
  EXPECT_EQ(ConditionPtr, SP);
  EXPECT_EQ(Read32(SP), 0u);
}

TEST_F(ExceptionGroupTest, AbsoluteAddressLoadsMayNameHostAddresses) {
  ConditionWidth = 2;
  CodeBuilder lea;
  // These forms compute an address without reading through it, so 0x80000010 need not be mapped.
  // The fused LEA writes its first operand, the register.
  lea.Fixed("LEA", "R1,x", {0x80000010}).Fixed("LEA", "R2,x", {SharedWord(7)}).Fixed("PUSHEA", "x", {0x80000010});
  lea.Load();
  Step();
  EXPECT_EQ(RegisterFile[1], 0x80000010u);
  EXPECT_EQ(ConditionPtr, 0x80000010u);
  EXPECT_EQ(ConditionWidth, 2u);  // unchanged
  Step();
  EXPECT_EQ(RegisterFile[2], SharedVariableTable[7]);
  Step();
  EXPECT_EQ(Read32(SP), 0x80000010u);
  // Every other absolute form takes such a word as a shared variable past the table: the scratch cell.
  CodeBuilder clr;
  clr.Fixed("CLR", "x", {0x80000010});
  // A nonzero value is stored first so that the clear is visible.
  Write32(SharedScratchAddress(), 5);
  One(clr);
  EXPECT_EQ(Read32(SharedScratchAddress()), 0u);
}

TEST_F(ExceptionGroupTest, FusedImmediatesAreTheirListedValues) {
  RegisterFile[2] = Data(0);
  RegisterFile[1] = 0x30;
  CodeBuilder code;
  code.Fixed("MOVB", "#,(R2)+").Fixed("CMPB", "R1,#0").Fixed("CMP", "R1,#-1");
  code.Load();
  Step();
  EXPECT_EQ(Bytes(Data(0))[0], 0x2E);
  EXPECT_EQ(RegisterFile[2], Data(1));
  Step();
  // R1 holds 0x30 and compares equal, so the "#0" of this CMPB is the character '0' and not the
  // number zero.
  EXPECT_EQ(ConditionCell, 0);
  RegisterFile[1] = 0;
  // MOVB takes 2 bytes, so offset 2 runs the CMPB again, now with R1 = 0, which is below 0x30 and
  // gives -1.
  PC = ObjectCodeStart + 2;
  Step();
  EXPECT_EQ(ConditionCell, -1);
  Step();
  EXPECT_EQ(ConditionCell, -1);  // 0 against 0xFFFFFFFF, unsigned
}

}  // namespace
}  // namespace test
