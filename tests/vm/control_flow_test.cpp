// Stack, call, return, jump-table and host-control instructions.
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "vm/interpreter.h"
#include "vm/native_dispatch.h"

namespace test {
namespace {

using namespace vm;

// Steps small hand-built programs through the interpreter and checks PC, SP, registers and stack
// memory after each transfer of control. CodeBuilder assembles the instructions and Load places
// them at ObjectCodeStart with PC on the first; Step then runs one instruction, while Run and
// HandlerLoop go on until the outermost return. Calls into native code are observed through
// records of their kind, number and PC, so a test that runs several cases clears the list between
// them. Native dispatch is reset around each test, inside the base fixture's own setup and
// teardown.
class ControlFlowTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetNativeDispatch();
  }
  void TearDown() override {
    ResetNativeDispatch();
    MachineTest::TearDown();
  }
  const std::vector<NativeCallRecord>& Calls() { return RecordedNativeCalls(); }
};

TEST_F(ControlFlowTest, CallPushesTheAddressAfterItsTargetWord) {
  CodeBuilder code;
  while (code.Here() < 0x40) code.Emit("NOP");
  code.Call(0x100);  // opcode at 0x40, target word at 0x42
  while (code.Here() < 0x100) code.Emit("NOP");
  code.Emit("RTN");
  code.Load();
  // Load leaves PC on the padding NOPs at offset 0, so it is moved to the CALL before stepping.
  PC = ObjectCodeStart + 0x40;
  uint32_t sp = SP;
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 0x100);
  EXPECT_EQ(SP, sp - 4);
  // The opcode takes 2 bytes and the target word 4, so the return address is 0x40 + 6 = 0x46.
  EXPECT_EQ(Read32(SP), ObjectCodeStart + 0x46);
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 0x46);
  EXPECT_EQ(SP, sp);
}

TEST_F(ControlFlowTest, CallOfALibraryRoutineRunsInPlace) {
  // Both spellings of the target must reach routine 5; the records are cleared on each pass so
  // that the count of one holds for each.
  for (uint32_t target : {LibraryTarget(5), 0xFFFF0005u}) {
    ClearRecordedNativeCalls();
    CodeBuilder code;
    code.Call(target);
    code.Load();
    uint32_t sp = SP;
    Step();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].kind, NativeCallKind::kLibraryRoutine);
    EXPECT_EQ(Calls()[0].number, 5);
    EXPECT_EQ(Calls()[0].pc, ObjectCodeStart + 6);  // the routine finds PC after the target word
    EXPECT_EQ(SP, sp);
  }
  // 0 is routine 0, not a code offset; a number past the table runs nothing.
  ClearRecordedNativeCalls();
  CodeBuilder zero;
  zero.Call(0).Call(LibraryTarget(138)).Call(LibraryTarget(0xFFFF));
  zero.Load();
  Step();
  Step();
  Step();
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].number, 0);
  // Three calls of 6 bytes each: the two with numbers past the table are consumed like the first,
  // though they leave no record.
  EXPECT_EQ(PC, ObjectCodeStart + 18);
}

TEST_F(ControlFlowTest, JmpToALibraryRoutineIsATailCall) {
  CodeBuilder code;
  auto routine = code.NewLabel(), after = code.NewLabel();
  // The CALL pushes the address of `after`, and the JMP at `routine` leaves for the library with
  // that address still on the stack. The library routine therefore returns straight to `after`,
  // where RTN ends the program.
  code.Emit("NOP").CallLabel(routine).Bind(after).Emit("RTN");
  code.Bind(routine).Emit("JMP").Long(LibraryTarget(5));
  code.Load();
  // The last RTN pops this zero as its return address, which lets HandlerLoop come back.
  Push32(0);
  HandlerLoop();
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].pc, ObjectCodeStart + code.OffsetOf(after));  // popped before the routine ran
  EXPECT_EQ(SP, StackTop());
}

// The register value selects the behaviour: zero falls through, a negative value names a library
// routine, and another value is a host address to go to. PC is put back to the start between
// cases, so the same loaded instruction runs with a new register value.
TEST_F(ControlFlowTest, CallAtAndJumpAt) {
  CodeBuilder code;
  code.Emit("CALLAT", R(1));
  code.Load();
  RegisterFile[1] = 0;
  uint32_t sp = SP;
  Step();  // 0 does nothing
  EXPECT_EQ(PC, ObjectCodeStart + 4);
  EXPECT_EQ(SP, sp);
  EXPECT_TRUE(Calls().empty());

  PC = ObjectCodeStart;
  RegisterFile[1] = 0xFFFF0007;  // negative: library routine 7, nothing pushed
  Step();
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].number, 7);
  EXPECT_EQ(SP, sp);
  EXPECT_EQ(PC, ObjectCodeStart + 4);

  PC = ObjectCodeStart;
  RegisterFile[1] = ObjectCodeStart + 0x80;  // a host address of object code
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 0x80);
  // CALLAT with a register operand is 4 bytes, an opcode word and an operand word, so the return
  // address is offset 4.
  EXPECT_EQ(Read32(SP), ObjectCodeStart + 4);

  CodeBuilder jump;
  jump.Emit("JUMPAT", R(2));
  jump.Load();
  RegisterFile[2] = 0;
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 4);
  PC = ObjectCodeStart;
  RegisterFile[2] = ObjectCodeStart + 0x90;
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 0x90);
}

TEST_F(ControlFlowTest, FunctionStartAndEndByteSequences) {
  const std::vector<uint8_t> start = {0x75, 0x00, 0x41, 0x00, 0x08, 0x00};
  const std::vector<uint8_t> end = {0x74, 0x00, 0x41, 0x04, 0x08, 0x00};
  std::vector<uint8_t> program = start;
  program.insert(program.end(), end.begin(), end.end());
  std::memcpy(ImageArea(), program.data(), program.size());
  // The raw bytes bypass CodeBuilder and its Load, so the code start and PC are set by hand.
  ObjectCodeStart = PC = HostAddress(ImageArea());
  RegisterFile[0] = 0xA0;
  RegisterFile[6] = 0xA6;
  Push32(0x1234);            // an argument
  Push32(ObjectCodeStart);   // the return address
  const uint32_t entry = SP;
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 6);
  // The mask 0x41 has bits 0 and 6 set, so R0 and R6 take 8 bytes, and the word 0x0008 reserves 8
  // more: 16 in all.
  EXPECT_EQ(SP, entry - 16);
  EXPECT_EQ(Read32(entry - 4), 0xA0u);  // R0 first, R6 on top
  EXPECT_EQ(Read32(entry - 8), 0xA6u);
  // Clearing both registers ensures that the values checked after the next step came from the
  // stack.
  RegisterFile[0] = RegisterFile[6] = 0;
  Step();
  EXPECT_EQ(RegisterFile[0], 0xA0u);
  EXPECT_EQ(RegisterFile[6], 0xA6u);
  EXPECT_EQ(PC, ObjectCodeStart);
  EXPECT_EQ(SP, entry + 8);  // return address and the 4 argument bytes dropped
}

// Bit 6 set together with all the other mask bits does not save R6: the full mask stores six
// registers, 6 * 4 = 24 bytes, with R0 highest and R5 lowest.
TEST_F(ControlFlowTest, FullMaskSavesR0ToR5Only) {
  CodeBuilder code;
  code.Op(vm::op::kFunctionStart).Byte(0xFF).Byte(0).Word(0).Op(vm::op::kFunctionEnd).Byte(0xFF).Byte(0).Word(0);
  code.Load();
  for (int i = 0; i < 7; ++i) RegisterFile[i] = 0x10 + i;
  Push32(0);
  const uint32_t entry = SP;
  Step();
  EXPECT_EQ(SP, entry - 24);
  EXPECT_EQ(Read32(SP), 0x15u);  // R5 at SP, as SAVE leaves it
  for (int i = 0; i < 7; ++i) RegisterFile[i] = 0;
  Step();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RegisterFile[i], 0x10u + i);
  // R6 was cleared after the entry sequence and stays zero, which shows it was neither saved nor
  // restored.
  EXPECT_EQ(RegisterFile[6], 0u);
  EXPECT_EQ(PC, 0u);
}

TEST_F(ControlFlowTest, SaveRestAndRrtn) {
  for (int i = 0; i < 7; ++i) RegisterFile[i] = 0x20 + i;
  CodeBuilder code;
  code.Emit("SAVE");
  code.Load();
  // This address lies under the registers SAVE pushes, in the place where a caller's return
  // address would be; RRTN takes it once the registers are back.
  Push32(ObjectCodeStart + 0x50);
  const uint32_t sp = SP;
  Step();
  EXPECT_EQ(SP, sp - 24);
  EXPECT_EQ(Read32(sp - 4), 0x20u);
  EXPECT_EQ(Read32(sp - 24), 0x25u);
  for (int i = 0; i < 7; ++i) RegisterFile[i] = 0;
  CodeBuilder rrtn;
  rrtn.Emit("RRTN");
  // Loading the second program leaves SP and the stack contents alone, so RRTN finds the frame
  // that SAVE built.
  rrtn.Load();
  Step();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RegisterFile[i], 0x20u + i);
  EXPECT_EQ(RegisterFile[6], 0u);
  EXPECT_EQ(PC, ObjectCodeStart + 0x50);
  EXPECT_EQ(SP, sp + 4);  // 28 above where RRTN started
}

TEST_F(ControlFlowTest, PushesAndPopsAtEachWidth) {
  RegisterFile[1] = 0x00001234;
  CodeBuilder code;
  code.Emit("PUSHB", R(1));
  code.Load();
  const uint32_t sp = SP;
  Step();
  EXPECT_EQ(SP, sp - 2);
  // The low byte 0x34 fills both halves of the 16-bit slot a byte push uses.
  EXPECT_EQ(Read16(SP), 0x3434u);
  EXPECT_EQ(RegisterFile[1], 0x34u);  // the byte-destination decoder cuts the pushed register

  // POP 4(SP) addresses after SP is raised; POP16 4(SP) before it moves.
  SP = sp;
  Push32(0xAAAAAAAA);
  Push32(0x11111111);
  CodeBuilder pop;
  pop.Emit("POP", Disp(4, kSPRegister));
  pop.Load();
  Step();
  EXPECT_EQ(SP, sp - 4);
  // The value is read at sp - 8 and SP rises to sp - 4, so 4(SP) names sp and the 0xAAAAAAAA at sp
  // - 4 is left alone.
  EXPECT_EQ(Read32(sp), 0x11111111u);

  SP = sp - 8;
  Write32(SP, 0x00002222);
  Write32(SP + 4, 0xBBBBBBBB);
  CodeBuilder pop16;
  pop16.Emit("POP16", Disp(4, kSPRegister));
  pop16.Load();
  Step();
  EXPECT_EQ(SP, sp - 6);
  // Here 4(SP) is formed while SP is still sp - 8, so the word lands at sp - 4. Its low half
  // becomes 0x2222 and the upper half keeps 0xBBBB.
  EXPECT_EQ(Read32(sp - 4), 0xBBBB2222u);

  SP = sp;
  RegisterFile[2] = Data(0x40);
  CodeBuilder ea;
  // PUSHEA pushes 4 bytes and PUSH16 pushes 2. POPB must take the whole 2-byte slot, or the final
  // POP would read the address from the wrong place.
  ea.Emit("PUSHEA", Ind(2)).Emit("PUSH16", R(1)).Emit("POPB", R(3)).Emit("POP", R(4));
  ea.Load();
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(RegisterFile[3], 0x34u);
  EXPECT_EQ(RegisterFile[4], Data(0x40));
  EXPECT_EQ(SP, sp);
}

// Each mnemonic runs against -1, 0 and 1, and its three flags say for which signs it returns. RPL,
// for example, returns for zero as well as for positive values.
TEST_F(ControlFlowTest, ConditionalReturns) {
  struct Case {
    const char* mnemonic;
    bool negative, zero, positive;
  } cases[] = {{"REQ", false, true, false},
               {"RNE", true, false, true},
               {"RHI", false, false, true},
               {"RLO", true, false, false},
               {"RPL", false, true, true}};
  for (const Case& c : cases) {
    int32_t values[] = {-1, 0, 1};
    bool returns[] = {c.negative, c.zero, c.positive};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(c.mnemonic) + " " + std::to_string(values[i]));
      SP = StackTop();
      // The return instructions read the condition through ConditionPtr, so the pointer and width
      // are set along with the cell.
      ConditionCell = values[i];
      ConditionPtr = HostAddress(&ConditionCell);
      ConditionWidth = 0;
      CodeBuilder code;
      code.Emit(c.mnemonic);
      code.Load();
      Push32(ObjectCodeStart + 0x30);
      Step();
      EXPECT_EQ(PC, ObjectCodeStart + (returns[i] ? 0x30 : 2));
      // A return that is taken pops the pushed address and brings SP back to the top; one that is
      // not taken leaves those 4 bytes and moves past its 2-byte opcode.
      EXPECT_EQ(SP, StackTop() - (returns[i] ? 0 : 4));
    }
  }
}

TEST_F(ControlFlowTest, JumpTablesAndSelfRelativeTables) {
  // JUMPTABLE R1 (fused) with R1 = 2: the third entry right after the opcode word.
  CodeBuilder fused;
  auto target = fused.NewLabel();
  // The entries sit at offsets 2, 6 and 10, so index 2 reads the one at 10, and the NOP at 14 puts
  // the target at 16.
  fused.Fixed("JUMPTABLE", "R1").Long(0x10).Long(0x20).CodeOffset(target).Emit("NOP").Bind(target);
  fused.Load();
  RegisterFile[1] = 2;
  ConditionPtr = 0x1234;
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + fused.OffsetOf(target));
  EXPECT_EQ(ConditionPtr, 0x1234u);  // the fused forms leave the condition alone

  // The generic form reads its index from the operand; the table follows the operand.
  CodeBuilder generic;
  generic.Emit("JUMPTABLE", Imm(1)).Long(0x30).Long(0x40);
  generic.Load();
  Step();
  // The opcode, operand word and 4-byte immediate put the table at offset 8; index 1 reads the
  // entry at 12, a code offset.
  EXPECT_EQ(PC, ObjectCodeStart + 0x40);
  // A library entry pops the return address first (a tail call).
  CodeBuilder library;
  library.Fixed("JUMPTABLE", "R4").Long(LibraryTarget(9));
  library.Load();
  RegisterFile[4] = 0;
  Push32(ObjectCodeStart + 0x60);
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 0x60);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].number, 9);

  // TJMP with 4: the third 16-bit entry, relative to the entry itself; LTJMP with 4: the second 32-bit.
  CodeBuilder tjmp;
  tjmp.Emit("TJMP", Imm(4)).Word(0).Word(0).Word(0x20);
  tjmp.Load();
  Step();
  // The operand counts bytes, not entries: the table starts at 8, 4 bytes on is the entry at 12,
  // and 12 + 0x20 gives 0x2C.
  EXPECT_EQ(PC, ObjectCodeStart + 8 + 4 + 0x20);
  CodeBuilder ltjmp;
  ltjmp.Emit("LTJMP", Imm(4)).Long(0).Long(uint32_t(-8));
  ltjmp.Load();
  Step();
  // Entries are signed, so a table can lead backwards: 12 - 8 = 4.
  EXPECT_EQ(PC, ObjectCodeStart + 8 + 4 - 8);
}

TEST_F(ControlFlowTest, HostControls) {
  CodeBuilder code;
  code.Emit("DEBUGGER").Emit("MEMNOGUARD").Emit("MEMGUARD").Emit("NOP");
  code.Load();
  // A nonzero start makes both changes visible: MEMNOGUARD saves the 1 and clears the guard, and
  // MEMGUARD brings it back to 1.
  MemoryGuard = 1;
  Step();
  EXPECT_EQ(StopDepth, kStopAtOnceDepth);
  Step();
  EXPECT_EQ(MemoryGuard, 0);
  EXPECT_EQ(MemoryGuardSave, 1);
  Step();
  EXPECT_EQ(MemoryGuard, 1);
  Step();
  EXPECT_EQ(PC, ObjectCodeStart + 8);
}

TEST_F(ControlFlowTest, OpcodesPastTheTableConsumeOnlyTheirWord) {
  CodeBuilder code;
  // Each unknown opcode is 2 bytes. If one of them took an operand word as well, it would swallow
  // part of the INC and R1 would not reach 1.
  code.Op(vm::kOpcodeCount).Op(600).Op(0xFFFF).Emit("INC", R(1)).Emit("RTN");
  Run(code);
  EXPECT_EQ(RegisterFile[1], 1u);
}

TEST_F(ControlFlowTest, NativeCallsConsumeTheirNumber) {
  struct Case {
    const char* mnemonic;
    NativeCallKind kind;
    int last;
  } cases[] = {{"os%function", NativeCallKind::kTrap, 867},
               {"callback", NativeCallKind::kCallback, 165},
               {"Styler", NativeCallKind::kStylerCall, 280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    ClearRecordedNativeCalls();
    CodeBuilder code;
    // Valid numbers run from 1 to c.last. The values 0, -1 and c.last + 1 lie just outside and
    // leave no record, yet each still uses its 4 bytes, so the fifth call ends at 5 * 4 = 20.
    for (int n : {0, -1, c.last + 1, 1, c.last}) code.Emit(c.mnemonic).Word(uint16_t(n));
    code.Emit("RTN");
    Run(code);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].kind, c.kind);
    EXPECT_EQ(Calls()[0].number, 1);
    EXPECT_EQ(Calls()[1].number, c.last);
    EXPECT_EQ(Calls()[1].pc, ObjectCodeStart + 20);  // after the number word
  }
}

}  // namespace
}  // namespace test
