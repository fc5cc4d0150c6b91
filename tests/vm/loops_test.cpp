// The fast loop against the handler loop: random programs end in the same state, and each listed
// difference between the loops has its own case.
#include <random>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "vm/decoders.h"
#include "vm/interpreter.h"
#include "vm/native_dispatch.h"
#include "vm/opcode_table.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

using namespace vm;

// Runs code through RunInterpreter, the fast loop, and HandlerLoop, and checks that they end in
// the same machine state or differ just as expected. One test does this with generated programs:
// ProgramMaker builds the code, both loops start from identical memory and registers, and EndState
// captures what is compared. Other tests set up a single situation, such as a set BadAddressFlag
// or a native call. A run ends when a return pops 0 into PC, so a 0 must be on the stack before
// the code reaches its last return.
class LoopTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetNativeDispatch();
  }
  void TearDown() override {
    ResetNativeDispatch();
    SetCrashLogWriter(nullptr);
    MachineTest::TearDown();
  }
  // Starts `code` as a nested run would: a 0 return address, PC at the image start.
  void Start(const CodeBuilder& code) {
    code.Load();
    // The last RTN of the code pops this 0 into PC, which ends the loop. SP must already be valid
    // when Start is called.
    Push32(0);
  }
};

// ---- Random programs --------------------------------------------------------------------------------------

// Registers R0..R4 hold data; R5 and R6 point into a sandbox and are only stepped, never written.
const char* const kTwoOperand[] = {
    "MOV",  "MOV16", "MOVB", "ADD",  "ADD16", "ADDB", "SUB",  "SUB16", "SUBB", "AND",   "AND16",
    "ANDB", "BIS",   "BIS16", "BISB", "OR",   "XOR",  "XOR16", "BIC",  "BIC16", "MUL",  "DIV",
    "MOD",  "ASL",   "ASLB", "ASR",  "ASRB",  "ROL",  "ROLW", "ROLB",  "ROR",  "RORB",  "CMP",  "CMP16",
    "CMPB", "SIGNEDCMP", "SIGNEDCMP16", "SIGNEDCMPB", "BIT", "BIT16", "BITB", "XCH"};
const char* const kOneOperand[] = {"CLR", "CLR16", "CLRB", "SET", "SET16", "SETB", "INC",  "INCB",  "DEC",
                                   "DECB", "COM",  "COMB", "NEG", "NEG16", "NEGB", "SWAP", "SWAB", "SWAD",
                                   "TST",  "TST16", "TSTB", "SSTS", "LSTS"};
// Make picks from this list with a modulus of 9, so that number must follow its length. BCS, BGT
// and BLT have tests of their own.
const char* const kBranches[] = {"BEQ", "BNE", "BMI", "BLO", "BPL", "BHIS", "BHI", "BLOS", "BR"};

// Code is loaded from offset 0 and the data after it, so a program has to stay shorter than this
// or its end would be overwritten.
constexpr uint32_t kImageData = 0x8000;  // image offsets 0x8000.. hold data the programs address

// Makes a random program that is sure to reach its RTN: its branches only go forward, and each
// unit leaves the stack balanced. Within one build a seed gives one program, so the program number
// in a failure trace is enough to rebuild the case.
class ProgramMaker {
 public:
  explicit ProgramMaker(uint32_t seed) : random_(seed) {}

  Operand Pick(bool destination) {
    switch (random_() % 10) {
      case 0: case 1: case 2: case 3: return R(random_() % 5);
      case 4: return Ind(5 + random_() % 2);
      case 5: return Disp(int32_t(random_() % 64) - 32, 5 + random_() % 2);
      case 6: return random_() % 2 ? PostInc(5 + random_() % 2) : PreDec(5 + random_() % 2);
      case 7: return Quick(18 + random_() % 14, 5 + random_() % 2);
      case 8: return Abs(random_() % 2 ? kImageData + random_() % 0x100 : SharedWord(random_() % 270));
      default:
        if (destination) return R(random_() % 5);
        return random_() % 2 ? Imm(random_()) : Quick(7 + random_() % 11);
    }
  }

  CodeBuilder Make(int length) {
    CodeBuilder code;
    std::vector<CodeBuilder::Label> at;
    for (int i = 0; i <= length; ++i) at.push_back(code.NewLabel());
    auto subroutine = code.NewLabel();
    for (int i = 0; i < length; ++i) {
      code.Bind(at[i]);
      switch (random_() % 10) {
        case 8:
          // A balanced stack pair, run as one unit (branches land only between units).
          code.Emit(random_() % 2 ? "PUSH" : "PUSHEA", Pick(false)).Emit("POP", R(random_() % 5));
          break;
        case 9:
          code.CallLabel(subroutine);
          break;
        case 0:
          // The target index runs from i + 1 to length, so no branch goes back and no loop can
          // form. With length 8, unit 7 can only reach label 8, the RTN.
          code.Branch(kBranches[random_() % 9], at[i + 1 + random_() % (length - i)]);
          break;
        case 1: case 2:
          code.Emit(kOneOperand[random_() % std::size(kOneOperand)], Pick(true));
          break;
        case 3: {
          // A fused or absolute form whose operands are data registers, immediates or absolute words.
          int op = kFixed[random_() % kFixed.size()];
          // The opcode is followed by one 32-bit address for each x in its operand text; a missing
          // one would make the decoder take the next instruction as data.
          code.Op(op);
          for (const char* p = OpcodeNames[op].operands; *p; ++p)
            if (*p == 'x') code.Long(random_() % 2 ? kImageData + random_() % 0x100 : SharedWord(random_() % 270));
          break;
        }
        default:
          code.Emit(kTwoOperand[random_() % std::size(kTwoOperand)], Pick(false), Pick(true));
      }
    }
    code.Bind(at[length]).Emit("RTN");
    // The subroutine saves a random set of registers, works in a frame and restores them.
    uint8_t mask = uint8_t(random_() % 0x80);
    // kFunctionStart and kFunctionEnd must get the same mask and frame size, otherwise the
    // registers and the return address would be restored from the wrong place. The store at offset
    // 4 from SP fills the upper half of the 8-byte frame.
    code.Bind(subroutine).Op(vm::op::kFunctionStart).Byte(mask).Byte(0).Word(8);
    code.Emit("MOV", R(random_() % 5), Disp(4, kSPRegister)).Emit("ADD", Pick(false), R(random_() % 5));
    code.Emit("PUSH16", Pick(false)).Emit("POP16", Pick(true)).Fixed("CLR", "R0");
    code.Op(vm::op::kFunctionEnd).Byte(mask).Byte(0).Word(8);
    return code;
  }

  // Collects once, for use by every ProgramMaker, the FU and AB opcodes that can run on random
  // register contents. It must be called before Make, which takes a modulus by the size of kFixed.
  static void FindFixedForms() {
    if (!kFixed.empty()) return;
    for (int op = 126; op < kOpcodeCount; ++op) {
      std::string text = OpcodeNames[op].operands, mnemonic = OpcodeNames[op].mnemonic;
      if (OpcodeInfos[op].kind != FU && OpcodeInfos[op].kind != AB) continue;
      // The stack forms would unbalance SP, JUMPTABLE would leave the generated order, and DEREF
      // would read through a random register value.
      if (mnemonic == "PUSH" || mnemonic == "POP" || mnemonic == "PUSH16" || mnemonic == "PUSHEA" ||
          mnemonic == "JUMPTABLE" || mnemonic == "DEREF" || mnemonic == "LEA")
        continue;
      // A parenthesis means a memory access through a register, which for R0 to R4 would be a
      // random address. Forms naming 5, 6 or SP could overwrite pointers the program depends on.
      if (text.find('(') != std::string::npos || text.find('5') != std::string::npos ||
          text.find('6') != std::string::npos || text.find("SP") != std::string::npos)
        continue;
      kFixed.push_back(op);
    }
  }
  static inline std::vector<int> kFixed;

 private:
  std::mt19937 random_;
};

struct EndState {
  uint32_t registers[8];
  uint32_t pc, conditionPtr, conditionWidth;
  int32_t conditionCell, quick[32];
  uint16_t ringIndex;
  SavedCondition ring[16];
  std::vector<uint8_t> sandbox, image, shared;
  bool operator==(const EndState& o) const {
    return std::memcmp(registers, o.registers, sizeof registers) == 0 && pc == o.pc &&
           conditionPtr == o.conditionPtr && conditionWidth == o.conditionWidth &&
           conditionCell == o.conditionCell && std::memcmp(quick, o.quick, sizeof quick) == 0 &&
           ringIndex == o.ringIndex && std::memcmp(ring, o.ring, sizeof ring) == 0 && sandbox == o.sandbox &&
           image == o.image && shared == o.shared;
  }
};

TEST_F(LoopTest, RandomProgramsEndAlikeUnderBothLoops) {
  ProgramMaker::FindFixedForms();
  ASSERT_GT(ProgramMaker::kFixed.size(), 150u);
  std::mt19937 random(99);
  std::vector<uint8_t> sandbox(0x2000), image(0x200), shared(SharedVariableTable[269] + 8 - SharedVariableTable[0]);
  // Buffers live across the programs: the sanitizer build must not churn through memory.
  EndState ends[2];
  std::vector<uint8_t> bytes;
  for (int program = 0; program < 3000; ++program) {
    SCOPED_TRACE("program " + std::to_string(program));
    CodeBuilder code = ProgramMaker(uint32_t(program)).Make(8 + program % 40);
    // One starting state for both runs.
    for (auto& b : sandbox) b = uint8_t(random());
    for (auto& b : image) b = uint8_t(random());
    for (auto& b : shared) b = uint8_t(random());
    uint32_t registers[5];
    for (auto& r : registers) r = random();

    for (int loop = 0; loop < 2; ++loop) {
      ResetMachine();
      std::memcpy(DataArea(), sandbox.data(), sandbox.size());
      bytes = code.Bytes();
      std::memcpy(ImageArea(), bytes.data(), bytes.size());
      std::memcpy(ImageArea() + kImageData, image.data(), image.size());
      std::memcpy(Bytes(SharedVariableTable[0]), shared.data(), shared.size());
      std::memcpy(RegisterFile, registers, sizeof registers);
      // The sandbox is 0x2000 bytes, so R5 has 0x800 below it and R6 has 0x800 above it for the
      // displacements and steps of a program.
      RegisterFile[5] = Data(0x800);
      RegisterFile[6] = Data(0x1800);
      SP = StackTop();
      // A program may start with a branch or SSTS, which read the condition before an instruction
      // has set it.
      ConditionPtr = HostAddress(&ConditionCell);
      ObjectCodeStart = PC = HostAddress(ImageArea());
      Push32(0);
      if (loop == 0)
        RunInterpreter();
      else
        HandlerLoop();
      EndState& e = ends[loop];
      std::memcpy(e.registers, RegisterFile, sizeof e.registers);
      e.pc = PC;
      e.conditionPtr = ConditionPtr;
      e.conditionWidth = ConditionWidth;
      e.conditionCell = ConditionCell;
      std::memcpy(e.quick, QuickOperands, sizeof e.quick);
      e.ringIndex = ConditionRingIndex;
      std::memcpy(e.ring, ConditionRing, sizeof e.ring);
      e.sandbox.assign(DataArea(), DataArea() + sandbox.size());
      e.image.assign(ImageArea(), ImageArea() + kImageData + image.size());
      e.shared.assign(Bytes(SharedVariableTable[0]), Bytes(SharedVariableTable[0]) + shared.size());
    }
    // A PC of 0 shows that the fast run reached its final RTN and did not stop early; the
    // comparison then carries this over to the handler run.
    ASSERT_EQ(ends[0].pc, 0u);
    ASSERT_TRUE(ends[0] == ends[1]);
  }
}

// The fast loop runs some pairs of instructions without a dispatch between them: each pair, its first
// followed by something else, its second after something else, and a chain of two pairs, with counters
// in registers and in memory, end as under the handlers.
TEST_F(LoopTest, PairedInstructionsEndAlikeUnderBothLoops) {
  CodeBuilder code;
  auto sum = code.NewLabel(), memoryCount = code.NewLabel(), apart = code.NewLabel();
  code.Fixed("MOV", "R5,R0").Fixed("ADD", "R6,R0");             // a pair
  code.Bind(sum).Fixed("MOVB", "(R0)+,R1").Fixed("ADD", "R1,R2").Sob(R(3), sum);  // a chain of two
  code.Fixed("MOV", "R5,R0").Emit("MOV", Imm(5), R(3));
  // The counter is the long at R5, set to 3. R0 starts there too, so the first byte added is the
  // low byte of the counter itself, 3.
  code.Bind(memoryCount).Fixed("MOVB", "(R0)+,R1").Fixed("ADD", "R1,R2").Sob(Ind(5), memoryCount);
  // The generic ADD in between keeps the fixed MOVB and the fixed ADD from meeting, so each runs
  // outside its pair.
  code.Bind(apart).Fixed("MOVB", "(R0)+,R1").Emit("ADD", R(1), R(4)).Fixed("ADD", "R1,R2");
  code.Emit("DEC", R(4)).Fixed("MOV", "R5,R0").Emit("INC", R(0)).Sob(R(3), apart);
  code.Fixed("ADD", "R6,R0").Emit("RTN");
  // Quick operands, ring, image and shared memory are not captured in this test, so the zero
  // initialisation is what makes those fields compare equal.
  EndState ends[2] = {};
  for (int loop = 0; loop < 2; ++loop) {
    ResetMachine();
    for (uint32_t i = 0; i < 0x400; ++i) DataArea()[0x800 + i] = uint8_t(i * 37 + 11);
    Write32(Data(0x800), 3);  // the memory counter, R5's first word
    RegisterFile[2] = 0x12345678;
    RegisterFile[3] = 40;
    RegisterFile[4] = 7;
    RegisterFile[5] = Data(0x800);
    RegisterFile[6] = 0x20;
    SP = StackTop();
    ConditionPtr = HostAddress(&ConditionCell);
    Start(code);
    if (loop == 0)
      RunInterpreter();
    else
      HandlerLoop();
    EndState& e = ends[loop];
    std::memcpy(e.registers, RegisterFile, sizeof e.registers);
    e.pc = PC;
    e.conditionPtr = ConditionPtr;
    e.conditionWidth = ConditionWidth;
    e.conditionCell = ConditionCell;
    e.sandbox.assign(DataArea() + 0x800, DataArea() + 0xC00);
  }
  EXPECT_EQ(ends[0].pc, 0u);
  EXPECT_NE(ends[0].registers[2], 0x12345678u);
  EXPECT_TRUE(ends[0] == ends[1]);
}

// ---- The listed differences ---------------------------------------------------------------------------------

TEST_F(LoopTest, FastLoopWithPcZeroRunsNothing) {
  PC = 0;
  RunInterpreter();
  RunEmulator();
  EXPECT_EQ(PC, 0u);
}

TEST_F(LoopTest, TestedInstructionsEndTheFastRunOnTheFlag) {
  // ADD16 (15) is tested: the fast loop returns after decoding, the operation not done.
  RegisterFile[1] = 1;
  RegisterFile[2] = Data(0);
  CodeBuilder code;
  code.Emit("ADD16", R(1), PostInc(2)).Fixed("INC", "R3").Emit("RTN");
  Start(code);
  BadAddressFlag = 1;
  RunInterpreter();
  EXPECT_EQ(PC, ObjectCodeStart + 4);
  EXPECT_EQ(RegisterFile[2], Data(2));
  EXPECT_EQ(Read16(Data(0)), 0u);
  EXPECT_EQ(ConditionWidth, 1u);
  // The handler skips the same operation and goes on (the fused INC tests no flag).
  code.Load();
  // The first run stepped R2, so it needs its address back. The 0 pushed by Start is still on the
  // stack because the fast run never reached RTN, so no second push is needed.
  RegisterFile[2] = Data(0);
  HandlerLoop();
  EXPECT_EQ(PC, 0u);
  EXPECT_EQ(RegisterFile[2], Data(2));
  EXPECT_EQ(RegisterFile[3], 1u);
  EXPECT_EQ(Read16(Data(0)), 0u);
}

TEST_F(LoopTest, InlineDecodedInstructionsIgnoreTheFlagInTheFastLoop) {
  RegisterFile[1] = 1;
  CodeBuilder code;
  code.Emit("ADD", R(1), R(2)).Emit("RTN");  // ADD (8) decodes inline in the fast loop
  Start(code);
  BadAddressFlag = 1;
  RunInterpreter();
  EXPECT_EQ(RegisterFile[2], 1u);
  EXPECT_EQ(PC, 0u);
  code.Load();
  // The RTN of the fast run used up the first 0. R2 still holds 1, so an ADD carried out by the
  // handler would show as 2.
  Push32(0);
  HandlerLoop();
  EXPECT_EQ(RegisterFile[2], 1u);  // skipped by the handler
}

TEST_F(LoopTest, EmulatorResumesTheFastLoopAfterAFlagStop) {
  CodeBuilder code;
  code.Emit("ADD16", R(1), R(2)).Emit("INC", R(3)).Emit("ADD16", R(1), R(2)).Emit("RTN");
  Start(code);
  RegisterFile[1] = 1;
  BadAddressFlag = 1;
  // The fast loop returns at the first ADD16 with PC not yet 0. RunEmulator then goes on with the
  // flag cleared, so INC and the second ADD16 run normally.
  RunEmulator();
  EXPECT_EQ(PC, 0u);
  EXPECT_EQ(BadAddressFlag, 0);
  EXPECT_EQ(RegisterFile[2], 1u);  // the first ADD16 skipped, the second done
  EXPECT_EQ(RegisterFile[3], 1u);
}

TEST_F(LoopTest, DebuggerAndPastTableOpcodes) {
  CodeBuilder code;
  code.Emit("DEBUGGER").Op(600).Emit("INC", R(1)).Emit("RTN");
  Start(code);
  // Starting from a nonzero value, a 0 afterwards proves that the fast loop wrote StopDepth, while
  // the handler loop leaves kStopAtOnceDepth. Both then step over opcode 600 and reach INC.
  StopDepth = 5;
  RunInterpreter();
  EXPECT_EQ(StopDepth, 0);
  EXPECT_EQ(RegisterFile[1], 1u);
  code.Load();
  Push32(0);
  HandlerLoop();
  EXPECT_EQ(StopDepth, kStopAtOnceDepth);
  EXPECT_EQ(RegisterFile[1], 2u);
}

TEST_F(LoopTest, UndefinedBranchesStepOverTheirDisplacementInBothLoops) {
  CodeBuilder code;
  code.Emit("BGT").Word(0x100).Emit("BCS").Word(0x100).Emit("BLT").Word(0x100).Emit("INC", R(1)).Emit("RTN");
  Start(code);
  StopDepth = 0;
  RunInterpreter();
  EXPECT_EQ(RegisterFile[1], 1u);
  EXPECT_EQ(StopDepth, 0);
}

void NoCrashLog(int16_t, const void*, uint32_t) {}

TEST_F(LoopTest, OnlyTheFastLoopRecordsJumps) {
  SetCrashLogWriter(NoCrashLog);
  CrashLogOn = 1;
  CodeBuilder code;
  auto sub = code.NewLabel(), table = code.NewLabel(), after = code.NewLabel(), end = code.NewLabel();
  code.CallLabel(sub);                        // CALL with a code target: recorded
  code.Emit("os%function").Word(900);         // recorded before the (missing) trap
  // TJMP with index 0 takes the table word 4 and counts it from the table, landing on the second
  // NOP at table + 4.
  code.Emit("TJMP", Imm(0)).Bind(table).Word(4).Emit("NOP").Emit("NOP");  // recorded
  code.JmpLabel(end);                         // JMP: not recorded
  code.Bind(sub).Emit("RTN");
  code.Bind(end).Emit("RTN");
  (void)after;
  Start(code);
  RunInterpreter();
  EXPECT_EQ(PC, 0u);
  // The newest entry comes first: TJMP, then the trap, then CALL. The 10 is the 6 bytes of CALL
  // plus the opcode and number words of the trap. The 0 in entry 3 shows that JMP added nothing.
  EXPECT_EQ(JumpHistory[0], int32_t(code.OffsetOf(table) + 4));
  EXPECT_EQ(JumpHistory[1], 10);  // after the trap number
  EXPECT_EQ(JumpHistory[2], int32_t(code.OffsetOf(sub)));
  EXPECT_EQ(JumpHistory[3], 0);

  std::memset(JumpHistory, 0, sizeof JumpHistory);
  code.Load();
  Push32(0);
  HandlerLoop();
  EXPECT_EQ(JumpHistory[0], 0);
}

TEST_F(LoopTest, RunsEndOnlyOnReturnsToZero) {
  struct Case {
    const char* name;
    std::vector<uint8_t> ending;
  };
  // Each routine increments R6 and ends on the 0 return address in its own way.
  CodeBuilder rtn, rrtn, end, req, jmp;
  rtn.Emit("INC", R(6)).Emit("RTN");
  rrtn.Emit("SAVE").Emit("INC", R(6)).Emit("RRTN");
  end.Op(vm::op::kFunctionStart).Byte(0x02).Byte(0).Word(8).Emit("INC", R(6)).Op(vm::op::kFunctionEnd).Byte(0x02).Byte(0).Word(8);
  // Equal operands make RNE fall through and REQ return, so the last INC must not run; a second
  // increment would leave 2 in R6.
  req.Emit("INC", R(6)).Emit("CMP", R(2), R(2)).Emit("RNE").Emit("REQ").Emit("INC", R(6));
  jmp.Emit("INC", R(6)).Emit("JMP").Long(LibraryTarget(3));
  for (const CodeBuilder* code : {&rtn, &rrtn, &end, &req, &jmp}) {
    for (int loop = 0; loop < 2; ++loop) {
      RegisterFile[6] = 0;
      SP = StackTop();
      Start(*code);
      if (loop == 0)
        RunInterpreter();
      else
        HandlerLoop();
      EXPECT_EQ(PC, 0u);
      EXPECT_EQ(RegisterFile[6], 1u);
      EXPECT_EQ(SP, StackTop());
    }
  }
  // The JMP ran its library routine after popping the 0.
  EXPECT_EQ(RecordedNativeCalls().size(), 2u);
  EXPECT_EQ(RecordedNativeCalls()[0].pc, 0u);
}

TEST_F(LoopTest, DispatchBoundsInTheFastLoop) {
  CodeBuilder code;
  const std::pair<const char*, int> tables[] = {{"os%function", 867}, {"callback", 165}, {"Styler", 280}};
  // Numbers 0, 0xFFFF and one past the last are outside each table, so they must be passed over
  // without a recorded call.
  for (const auto& [mnemonic, last] : tables)
    for (int n : {0, -1, last + 1}) code.Emit(mnemonic).Word(uint16_t(n));
  code.Call(LibraryTarget(138)).Call(LibraryTarget(0xFFFF));
  // These are the last valid number of each table and then library routine 0: zero is valid for
  // CALL, though not for the three table instructions.
  code.Emit("os%function").Word(867).Emit("callback").Word(165).Emit("Styler").Word(280).Call(0).Emit("RTN");
  Start(code);
  const uint32_t sp = SP;
  RunInterpreter();
  EXPECT_EQ(PC, 0u);
  EXPECT_EQ(SP, sp + 4);
  ASSERT_EQ(RecordedNativeCalls().size(), 4u);  // only the last four name table entries
  EXPECT_EQ(RecordedNativeCalls()[0].number, 867);
  EXPECT_EQ(RecordedNativeCalls()[1].number, 165);
  EXPECT_EQ(RecordedNativeCalls()[2].number, 280);
  EXPECT_EQ(RecordedNativeCalls()[3].number, 0);
  EXPECT_EQ(RecordedNativeCalls()[3].kind, NativeCallKind::kLibraryRoutine);
}

int gTrapSeenPc;
void TrapThatReadsPc() { gTrapSeenPc = int(PC - ObjectCodeStart); }
void LibraryThatJumps() { PC = ObjectCodeStart + 0x20; }

TEST_F(LoopTest, NativeCallsSeeAndSetTheCurrentPc) {
  InstallTrapHandler(12, TrapThatReadsPc);
  InstallLibHandler(4, LibraryThatJumps);
  CodeBuilder code;
  // The trap and its number take 4 bytes, the offset its handler must see, so the fast loop has to
  // store PC before a native call and reload it afterwards. The library routine then moves PC to
  // 0x20, and INC R2 at offset 10 is never reached.
  code.Emit("os%function").Word(12).Call(LibraryTarget(4)).Emit("INC", R(2));
  while (code.Here() < 0x20) code.Emit("NOP");
  code.Emit("INC", R(1)).Emit("RTN");
  Start(code);
  RunInterpreter();
  EXPECT_EQ(gTrapSeenPc, 4);
  EXPECT_EQ(RegisterFile[1], 1u);
  EXPECT_EQ(RegisterFile[2], 0u);  // the library routine diverted the code
}

}  // namespace
}  // namespace test
