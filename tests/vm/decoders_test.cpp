// Operand decoding, the condition ring and the crash data.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "vm/decoders.h"
#include "vm/interpreter.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace test {
namespace {

using namespace vm;

using DecodeRoutine = void (*)(int);
// Checks operand decoding in two ways, by calling the decoders on hand-filled slots and by running
// short programs, then checks the condition ring, the crash record and the shared-variable table.
// Each row of this type holds what sets one decoder apart: its step width, whether it cuts a
// destination register, and whether it accepts host addresses. The loops derive the expected
// results from those fields instead of listing them. Crash data reaches the tests through a writer
// they install, which either counts the calls or keeps the bytes.
struct DecoderCase {
  const char* name;
  DecodeRoutine decode;
  uint32_t width;
  bool cutsDestination;
  bool hostAddresses;  // mode 5 takes 0x80000000 and up as the address itself
};
const DecoderCase kDecoders[] = {
    {"long", DecodeLongOperand, 4, false, true},
    {"word", DecodeWordOperand, 2, false, false},
    {"byte", DecodeByteOperand, 1, false, false},
    {"byte-destination", DecodeByteDestOperand, 1, true, false},
};

int gCrashWrites;
void CountCrashWrites(int16_t, const void*, uint32_t) { ++gCrashWrites; }

class DecoderTest : public MachineTest {
 protected:
  // The writer is a global hook, so it is removed here to keep a later test from writing through
  // it.
  void TearDown() override {
    SetCrashLogWriter(nullptr);
    MachineTest::TearDown();
  }
};

// Every mode under every decoder, in both slots: the effective address, the register's step, the
// extension words consumed and whether crash data is written.
TEST_F(DecoderTest, AllModesUnderAllDecoders) {
  SetCrashLogWriter(CountCrashWrites);
  CrashLogOn = 1;
  const uint32_t code = HostAddress(ImageArea()) + 0x100;
  ObjectCodeStart = HostAddress(ImageArea());
  const uint32_t base = Data(0x4000) | 0x1234;  // high bits set, so the byte cut shows
  for (const DecoderCase& dc : kDecoders) {
    for (int slot = 0; slot < 2; ++slot) {
      for (int mode = 0; mode < 32; ++mode) {
        SCOPED_TRACE(std::string(dc.name) + " slot " + std::to_string(slot) + " mode " + std::to_string(mode));
        // The one word serves as the displacement in mode 4, the code offset in mode 5 and the
        // immediate in mode 6. The other modes leave it unread, which the PC check proves.
        Write32(code, 0x10);
        // Modes 2 and 3 and the byte cut change R3, so it is set again for each mode.
        RegisterFile[3] = base;
        PC = code;
        OperandSlots[slot].mode = uint8_t(mode);
        OperandSlots[slot].reg = 3;
        gCrashWrites = 0;
        dc.decode(slot);

        uint32_t ea = 0, reg = base, pcStep = 0;
        bool crash = false;
        switch (mode) {
          case 0:
            ea = HostAddress(&RegisterFile[3]);
            // Slot 1 is the destination. The same decoder on slot 0 leaves the register whole, so
            // a byte source keeps its upper bits.
            if (dc.cutsDestination && slot == 1) reg = base & 0xFF;
            break;
          case 1: ea = base; crash = true; break;
          // The address is the register before the step; in mode 3 it is the register after it.
          // With the long decoder they are base and base - 4.
          case 2: ea = base; reg = base + dc.width; crash = true; break;
          case 3: ea = base - dc.width; reg = ea; crash = true; break;
          case 4: ea = base + 0x10; pcStep = 4; crash = true; break;
          case 5: ea = ObjectCodeStart + 0x10; pcStep = 4; break;
          case 6: ea = code; pcStep = 4; break;
          default:
            // Modes 7 to 17 name a cell of the quick table itself. From 18 on, the cell holds a
            // displacement added to the register: cell 18 holds 76, so mode 18 addresses base +
            // 76.
            if (mode <= 17) {
              ea = HostAddress(&QuickOperands[mode]);
            } else {
              ea = base + uint32_t(QuickOperands[mode]);
              crash = true;
            }
        }
        EXPECT_EQ(OperandSlots[slot].ea, ea);
        EXPECT_EQ(RegisterFile[3], reg);
        EXPECT_EQ(PC, code + pcStep);
        // Crash data is written when the address came from a register. A register operand, an
        // absolute word, an immediate and a table cell write none.
        EXPECT_EQ(gCrashWrites, crash ? 1 : 0);
      }
    }
  }
}

// Mode 5's three rows: code offset, shared variable, and host address (long decoder only; the others
// take the word as a shared-variable number past the table and land on the scratch cell).
TEST_F(DecoderTest, AbsoluteWordRowsPerDecoder) {
  win::RecordDebugOutput(true);
  ObjectCodeStart = HostAddress(ImageArea());
  const uint32_t code = ObjectCodeStart + 0x200;
  // Words below 0x800000 are code offsets. Above that, the distance from 0x800000 is divided by 8
  // and the remainder dropped: 15 / 8 gives variable 1, and (8 * 19 + 5) / 8 gives 19. The table
  // ends at 269, so 270 goes to the scratch cell.
  struct Row {
    uint32_t word;
    uint32_t longEa, narrowEa;
  } rows[] = {
      {0, ObjectCodeStart, ObjectCodeStart},
      {0x7FFFFF, ObjectCodeStart + 0x7FFFFF, ObjectCodeStart + 0x7FFFFF},
      {0x800000, SharedVariableTable[0], SharedVariableTable[0]},
      {0x800003, SharedVariableTable[0], SharedVariableTable[0]},
      {0x800000 + 15, SharedVariableTable[1], SharedVariableTable[1]},
      {0x800000 + 8 * 19 + 5, SharedVariableTable[19], SharedVariableTable[19]},
      {0x800000 + 8 * 270, SharedScratchAddress(), SharedScratchAddress()},
      {0x7FFFFFFF, SharedScratchAddress(), SharedScratchAddress()},
      {0x80000010, 0x80000010, SharedScratchAddress()},
  };
  for (const DecoderCase& dc : kDecoders) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(dc.name) + " word " + std::to_string(row.word));
      Write32(code, row.word);
      PC = code;
      OperandSlots[1].mode = 5;
      dc.decode(1);
      // Decoding slot 1 also points the condition at that operand, so ConditionPtr gives the
      // address the decoder chose.
      EXPECT_EQ(ConditionPtr, dc.hostAddresses ? row.longEa : row.narrowEa);
      EXPECT_EQ(PC, code + 4);
    }
  }
  // Each access past the table leaves one trace behind.
  EXPECT_FALSE(win::RecordedDebugOutput().empty());
  // Recording is switched off and emptied because another test expects exactly one trace.
  win::RecordDebugOutput(false);
  win::ClearRecordedDebugOutput();
}

TEST_F(DecoderTest, QuickConstantsAreTheTableCellsAtEveryWidth) {
  CodeBuilder code;
  // Cell 13 holds 284, or 0x11C, and both narrow reads start at its low byte: the byte move sees
  // 0x1C = 28 and the 16-bit move sees 284.
  code.Emit("MOVB", Quick(13), R(1)).Emit("MOV16", Quick(13), R(2)).Emit("MOV", Quick(10), R(3));
  code.Emit("MOV", Imm(7), Quick(7));  // a quick constant written as a destination stays changed
  code.Emit("MOV", Quick(7), R(4)).Emit("MOV", Quick(18, 5), R(6)).Emit("RTN");
  RegisterFile[5] = Data(0);
  // Quick(18, 5) addresses R5 + 76, so the value is planted there.
  Write32(Data(76), 0xCAFE);
  Run(code);
  EXPECT_EQ(RegisterFile[1], 28u);
  EXPECT_EQ(RegisterFile[2], 284u);
  EXPECT_EQ(RegisterFile[3], 0xFFFFFFFFu);
  EXPECT_EQ(RegisterFile[4], 7u);
  EXPECT_EQ(RegisterFile[6], 0xCAFEu);
  EXPECT_EQ(QuickOperands[7], 7);
}

TEST_F(DecoderTest, SourceStepsBeforeDestinationIsFormed) {
  // MOV (R3)+,-(R3): source at A, R3 = A + 4, then back to A for the destination.
  const uint32_t a = Data(0x100);
  Write32(a, 0x11111111);
  RegisterFile[3] = a;
  CodeBuilder code;
  code.Emit("MOV", PostInc(3), PreDec(3)).Emit("RTN");
  Run(code);
  EXPECT_EQ(RegisterFile[3], a);
  EXPECT_EQ(Read32(a), 0x11111111u);
}

TEST_F(DecoderTest, ByteDestinationCutsOnlyTheDestinationRegister) {
  RegisterFile[1] = 0x1AB;
  RegisterFile[2] = 0x300;
  CodeBuilder code;
  code.Emit("MOVB", R(1), R(2)).Emit("RTN");
  Run(code);
  // R2 is cut from 0x300 to 0 before the byte is stored; without the cut it would end as 0x3AB.
  EXPECT_EQ(RegisterFile[2], 0xABu);
  EXPECT_EQ(RegisterFile[1], 0x1ABu);
}

TEST_F(DecoderTest, ImmediateExtensionIsFourBytesAtEveryWidth) {
  CodeBuilder code;
  code.Emit("MOV16", Imm(0x12345678), R(0));
  code.Load();
  RegisterFile[0] = 0xAAAA0000;
  uint32_t start = PC;
  Step();
  // The opcode word, the operand word and a 4-byte immediate make 8 bytes, even though the move
  // uses only the immediate's low 16 bits.
  EXPECT_EQ(PC, start + 8);
  // A 16-bit move into a register replaces the low half and leaves the upper half, here 0xAAAA.
  EXPECT_EQ(RegisterFile[0], 0xAAAA5678u);
}

TEST_F(DecoderTest, ByteSequencesFromTheInstructionLayout) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t length;
  };
  // MOV R1,8(R2); CLR (R3)+; MOV x,R0 naming shared variable 2.
  std::vector<uint8_t> mov = {0x01, 0x00, 0x20, 0x44, 0x08, 0x00, 0x00, 0x00};
  std::vector<uint8_t> clr = {0x02, 0x00, 0x62, 0x00};
  // The last four bytes are the little-endian word 0x00800010, that is 0x800000 + 8 * 2, which
  // names shared variable 2.
  std::vector<uint8_t> abs = {0xBB, 0x01, 0x10, 0x00, 0x80, 0x00};
  CodeBuilder a, b, c;
  a.Emit("MOV", R(1), Disp(8, 2));
  b.Emit("CLR", PostInc(3));
  c.Fixed("MOV", "x,R0", {SharedWord(2)});
  EXPECT_EQ(a.Bytes(), mov);
  EXPECT_EQ(b.Bytes(), clr);
  EXPECT_EQ(c.Bytes(), abs);

  RegisterFile[1] = 0x55;
  RegisterFile[2] = Data(0);
  RegisterFile[3] = Data(0x40);
  Write32(Data(0x40), 0xFFFFFFFF);
  SetShared32(2, 0x600D);
  std::vector<uint8_t> all = mov;
  all.insert(all.end(), clr.begin(), clr.end());
  all.insert(all.end(), abs.begin(), abs.end());
  // The three instructions are laid end to end, 8 + 4 + 6 = 18 bytes, so a wrong length in one
  // would make the next start in the wrong place.
  std::memcpy(ImageArea(), all.data(), all.size());
  ObjectCodeStart = PC = HostAddress(ImageArea());
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 8);
  Step();
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 18);
  EXPECT_EQ(Read32(Data(8)), 0x55u);
  EXPECT_EQ(Read32(Data(0x40)), 0u);
  EXPECT_EQ(RegisterFile[3], Data(0x44));
  EXPECT_EQ(RegisterFile[0], 0x600Du);
}

TEST_F(DecoderTest, ConditionRingWrapsAndSavesOnlyTheWidthsBytes) {
  static uint32_t value;
  value = 0x11223344;
  ConditionPtr = HostAddress(&value);
  ConditionWidth = kWidthLong;
  uint16_t first = SaveCondition();
  // With the save above this makes 16, one for each slot, so the index is back at 0.
  for (int i = 1; i < 16; ++i) SaveCondition();
  EXPECT_EQ(ConditionRingIndex, 0);
  // Known bytes are put in the slot to show which of them a byte-wide save replaces: only the
  // lowest, giving 0xAABBCC99.
  ConditionRing[first].value = 0xAABBCCDD;
  value = 0x99;
  ConditionWidth = kWidthByte;
  EXPECT_EQ(SaveCondition(), first);  // the seventeenth save reuses the first slot
  EXPECT_EQ(ConditionRing[first].value, 0xAABBCC99u);
  EXPECT_EQ(ConditionRing[first].width, uint32_t(kWidthByte));

  LoadCondition(first);
  // Loading points the condition at the ring slot itself, so a slot must not be reused while its
  // condition is still wanted.
  EXPECT_EQ(ConditionPtr, HostAddress(&ConditionRing[first].value));
  EXPECT_EQ(ConditionWidth, uint32_t(kWidthByte));
  // Numbers past the ring stay inside it.
  LoadCondition(16 + 3);
  // Slot numbers wrap at 16: 19 gives 3, and 0xFFFF gives 15.
  EXPECT_EQ(ConditionPtr, HostAddress(&ConditionRing[3].value));
  LoadCondition(0xFFFF);
  EXPECT_EQ(ConditionPtr, HostAddress(&ConditionRing[15].value));
}

// The record as the writer gets it (the host's writer puts it at the start of the crash-log file).
std::vector<uint8_t> gCrashRecord;
// Keeps its own copy of the bytes, replacing the previous record, so the test can read them after
// WriteCrashData has returned.
void CaptureCrashRecord(int16_t, const void* data, uint32_t size) {
  gCrashRecord.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

TEST_F(DecoderTest, CrashRecordLayout) {
  SetCrashLogWriter(CaptureCrashRecord);
  ObjectCodeStart = HostAddress(ImageArea());
  for (int i = 0; i < 7; ++i) RegisterFile[i] = 0x100 + i;
  SP = 0x2000;
  // One jump more than the history's 100 entries. Each is stored as its offset from
  // ObjectCodeStart, newest first, so entry 0 is 101 and entry 99 is 2.
  for (int i = 1; i <= 101; ++i) {
    PC = ObjectCodeStart + uint32_t(i);
    RecordJump();
  }
  EXPECT_EQ(JumpHistory[0], 101);
  EXPECT_EQ(JumpHistory[99], 2);  // the first of 101 jumps has fallen out
  PC = ObjectCodeStart + 0x44;
  WriteCrashData(0);

  // The record is 110 words of 4 bytes: the code offset of PC, seven registers, SP,
  // ObjectCodeStart and 100 jumps.
  ASSERT_EQ(gCrashRecord.size(), 440u);
  uint32_t words[110];
  std::memcpy(words, gCrashRecord.data(), sizeof words);
  EXPECT_EQ(words[0], 0x44u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(words[1 + i], 0x100u + i);
  EXPECT_EQ(words[8], 0x2000u);
  EXPECT_EQ(words[9], ObjectCodeStart);
  EXPECT_EQ(words[10], 101u);
  EXPECT_EQ(words[109], 2u);
}

TEST_F(DecoderTest, NoCrashDataWhileLoggingIsOff) {
  SetCrashLogWriter(CountCrashWrites);
  gCrashWrites = 0;
  CodeBuilder code;
  RegisterFile[0] = Data(0);
  code.Emit("MOV", Ind(0), R(1)).Fixed("MOV", "(R0),R1").Emit("RTN");
  Run(code);
  EXPECT_EQ(gCrashWrites, 0);
  CrashLogOn = 1;
  code.Load();
  // The program ends in RTN, which needs a return address; zero ends HandlerLoop.
  Push32(0);
  HandlerLoop();
  EXPECT_EQ(gCrashWrites, 2);  // one per memory operand, generic and fused alike
}

TEST_F(DecoderTest, SharedVariablesAreDistinctPackedCells) {
  // Follows the cells from the first one, adding each size, so a gap or an overlap shows up at the
  // first variable that is out of place.
  uint32_t expected = SharedVariableTable[0];
  for (uint32_t k = 0; k < 270; ++k) {
    ASSERT_EQ(SharedVariableTable[k], expected) << k;
    ASSERT_GE(SharedVariableSize(k), 1u);
    expected += SharedVariableSize(k);
  }
  EXPECT_EQ(SharedVariableSize(25), 452u);
  EXPECT_EQ(SharedVariableSize(214), 4u);
  EXPECT_EQ(SharedVariableSize(267), 4u);
  EXPECT_EQ(SharedVariableEA(0x800000 + 8 * 19 + 5), SharedVariableTable[19]);
  EXPECT_LT(SharedVariableTable[269], 0x80000000u);
  win::RecordDebugOutput(true);
  EXPECT_EQ(SharedVariableEA(0x800000 + 8 * 270), SharedScratchAddress());
  EXPECT_EQ(win::RecordedDebugOutput().size(), 1u);
  win::RecordDebugOutput(false);
  win::ClearRecordedDebugOutput();
}

}  // namespace
}  // namespace test
