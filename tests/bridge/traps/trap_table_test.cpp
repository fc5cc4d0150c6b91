// The trap table: its rows against the native interface's lists, and every trap's frame conformance: pushing a
// trap's frame and calling its handler leaves SP where the frame says, with the result in its slot.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/traps/trap_fixtures.h"
#include "bridge/traps/trap_table.h"
#include "host/debugger/symbol_map.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "win/debug_output.h"

namespace {

using bridge::FrameShape;
using vm::ResultKind;
using vm::SlotKind;
using bridge::TrapHandler;
using bridge::TrapHandlerKind;
using bridge::TrapInfo;
using bridge::TrapTable;

// Checks the trap table in three layers. The first compares its rows with the lists of report and
// no-op traps written out here. The second pushes a frame for each trap from what its row says,
// calls the handler, and compares SP, registers, the stack bytes and any alert with what the
// trap's kind demands. The third feeds the checker handlers that are right or wrong on purpose, to
// show that it can fail. CheckTrap is the centre: it chooses the checks by kind, and
// PushFrameAndCall gives it a fresh frame and a snapshot.
std::set<int> Numbers(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> out;
  for (auto [first, last] : ranges)
    for (int n = first; n <= last; ++n) out.insert(n);
  return out;
}

// The native interface's lists of report and no-op traps, as ranges.
const std::set<int> kReportTraps = Numbers({
    {3, 4}, {7, 8}, {173, 174}, {261, 264}, {269, 269}, {350, 350}, {399, 399}, {402, 402}, {409, 410},
    {415, 416}, {429, 430}, {435, 438}, {441, 441}, {458, 458}, {464, 468}, {472, 476}, {522, 525},
    {527, 529}, {531, 531}, {537, 540}, {543, 543}, {548, 548}, {596, 596}, {598, 607}, {628, 628},
    {630, 630}, {655, 655}, {658, 658}, {661, 662}, {677, 678}, {738, 739}, {773, 774}, {803, 805},
    {809, 811}, {822, 823}, {840, 855}, {859, 859}, {862, 862}});
// Bytes each report pops. A report trap that has no entry here pops 0, as the lookup in
// KindsAndPopsAreTheInterfaceLists takes it.
const std::map<int, int> kReportPops = {
    {628, 18}, {630, 8}, {655, 16}, {658, 4}, {678, 6}, {738, 8}, {739, 8}, {803, 8}, {804, 8}, {805, 8}, {809, 8},
    {810, 8},  {811, 8}, {822, 12}, {823, 12}, {840, 8}, {841, 4}, {842, 4}, {843, 12}, {844, 16}, {845, 4},
    {846, 8}, {847, 8}, {848, 4}, {851, 8}, {852, 8}, {853, 8}, {854, 8}, {855, 8}, {859, 6}, {862, 4}};
const std::set<int> kNoOpTraps = Numbers({
    {2, 2},     {5, 6},     {11, 14},   {22, 23},   {26, 27},   {29, 29},   {34, 34},   {36, 36},   {47, 47},
    {52, 52},   {56, 56},   {60, 60},   {63, 64},   {70, 71},   {73, 73},   {82, 82},   {91, 92},   {98, 98},
    {112, 112}, {127, 128}, {130, 131}, {133, 136}, {141, 141}, {146, 146}, {157, 160}, {163, 165}, {168, 169},
    {171, 172}, {199, 199}, {209, 210}, {213, 216}, {220, 221}, {225, 225}, {227, 227}, {231, 231}, {234, 235},
    {238, 239}, {241, 241}, {272, 272}, {274, 274}, {281, 281}, {285, 285}, {293, 297}, {303, 303}, {308, 308},
    {329, 330}, {332, 332}, {336, 336}, {342, 343}, {353, 353}, {373, 374}, {379, 379}, {383, 383}, {388, 388},
    {404, 406}, {408, 408}, {412, 414}, {417, 417}, {420, 421}, {426, 427}, {431, 434}, {439, 439}, {444, 447},
    {456, 456}, {459, 460}, {485, 485}, {490, 490}, {493, 493}, {495, 495}, {504, 506}, {511, 511}, {514, 516},
    {526, 526}, {530, 530}, {532, 536}, {553, 553}, {559, 559}, {566, 567}, {588, 588}});

// ---- The rows ------------------------------------------------------------------------------------------------

TEST(TrapTable, NamesRunInNumberOrderAndEndWithNil) {
  for (int k = 0; k < bridge::kTrapCount; ++k) {
    // TrapNames counts from 0 and TrapTable from 1, so trap n stands at TrapNames[n - 1]. A row
    // with number 0 and a null name closes TrapNames; a trap without a name, such as 405, has an
    // empty string instead, so a search that stops at null does not end early.
    EXPECT_EQ(bridge::TrapNames[k].number, k + 1);
    ASSERT_NE(bridge::TrapNames[k].name, nullptr);
    EXPECT_STREQ(bridge::TrapNames[k].name, TrapTable[k + 1].name);
  }
  EXPECT_EQ(bridge::TrapNames[bridge::kTrapCount].number, 0);
  EXPECT_EQ(bridge::TrapNames[bridge::kTrapCount].name, nullptr);
  EXPECT_STREQ(bridge::TrapNames[0].name, "ExitToShell");
  EXPECT_STREQ(bridge::TrapNames[57].name, "TextWidth");
  EXPECT_STREQ(bridge::TrapNames[404].name, "");  // trap 405
  EXPECT_STREQ(bridge::TrapNames[866].name, "GetMenuItemHierarchicalID");
  EXPECT_EQ(bridge::TrapHandlers[0], nullptr);
  for (int n = 1; n <= bridge::kTrapCount; ++n) EXPECT_NE(bridge::TrapHandlers[n], nullptr) << n;
}

TEST(TrapTable, SixNamesStandTwiceAndOnlyOneOfEachPairWorks) {
  std::map<std::string, std::vector<int>> byName;
  for (int n = 1; n <= bridge::kTrapCount; ++n) byName[TrapTable[n].name].push_back(n);
  std::map<std::string, std::vector<int>> repeated;
  for (auto& [name, numbers] : byName)
    if (numbers.size() > 1) repeated[name] = numbers;
  const std::map<std::string, std::vector<int>> expected = {
      {"SetCursor", {25, 26}},     {"BlockMove", {403, 404}},   {"PBGetVolSync", {408, 409}},
      {"PBReadSync", {418, 420}},  {"PBWriteSync", {419, 421}}, {"LGetCellDataLocation", {490, 591}}};
  EXPECT_EQ(repeated, expected);
  for (auto& [name, numbers] : expected) {
    int working = 0;
    for (int n : numbers) {
      TrapHandlerKind kind = TrapTable[n].kind;
      working += kind == TrapHandlerKind::Wrapper || kind == TrapHandlerKind::HandWritten;
    }
    // The bound is 1 and not exactly 1, because PBGetVolSync works under neither number: 408 is a
    // no-op and 409 a report.
    EXPECT_LE(working, 1) << name;
  }
  // Distinct handlers even where the names repeat.
  std::set<TrapHandler> handlers;
  for (int n = 1; n <= bridge::kTrapCount; ++n) handlers.insert(bridge::TrapHandlers[n]);
  // A set drops equal pointers, so the full count proves that no two traps share a handler, not
  // even two no-ops.
  EXPECT_EQ(handlers.size(), size_t(bridge::kTrapCount));
}

TEST(TrapTable, KindsAndPopsAreTheInterfaceLists) {
  int wrappers = 0, handWritten = 0;
  for (int n = 1; n <= bridge::kTrapCount; ++n) {
    const TrapInfo& trap = TrapTable[n];
    // Comparing two truth values checks both directions: a listed trap must be a report, and an
    // unlisted one must not be.
    EXPECT_EQ(trap.kind == TrapHandlerKind::Report, kReportTraps.count(n) == 1) << n << " " << trap.name;
    EXPECT_EQ(trap.kind == TrapHandlerKind::NoOp, kNoOpTraps.count(n) == 1) << n << " " << trap.name;
    if (trap.kind == TrapHandlerKind::Report) {
      auto pop = kReportPops.find(n);
      EXPECT_EQ(trap.frame.pop, pop == kReportPops.end() ? 0 : pop->second) << n;
      EXPECT_EQ(trap.frame.result, ResultKind::None) << n;
      // For 804 and 805 the expected text is spelled out here and not taken from the row's name;
      // the alert must show exactly this spelling.
      std::string text = n == 804 ? "PMSetPysicalPaperSize" : n == 805 ? "PMGetPysicalPageSize" : trap.name;
      EXPECT_EQ(trap.reportText, text) << n;
    }
    wrappers += trap.kind == TrapHandlerKind::Wrapper;
    handWritten += trap.kind == TrapHandlerKind::HandWritten;
  }
  EXPECT_EQ(std::set<int>(std::begin(bridge::UnimplementedTraps), std::end(bridge::UnimplementedTraps)), kReportTraps);
  EXPECT_EQ(std::set<int>(std::begin(bridge::NoOpTraps), std::end(bridge::NoOpTraps)), kNoOpTraps);
  // 867 traps less 99 reports and 136 no-ops leaves 632 that have real work to do. A trap added to
  // either list changes this sum.
  EXPECT_EQ(wrappers + handWritten, 867 - 99 - 136);
}

TEST(TrapTable, FramesGiveTheInterfacePopsAndOffsets) {
  // Offsets count from SP at the handler's entry. For a result on the stack the slot lies just
  // above the arguments, so pop and offset agree: TextWidth has 4 + 2 + 2 = 8 for both.
  // LMGetFractEnable differs: it has no arguments, its result is the upper byte of the slot at
  // offset 0, and popping 1 leaves SP on that byte.
  struct Case {
    int trap;
    uint16_t pop;
    ResultKind result;
    uint16_t resultOffset;
  };
  for (Case c : {Case{58, 8, ResultKind::W, 8},      // TextWidth (L W W)->W
                 Case{469, 16, ResultKind::Z, 16},   // EqualString (L L L8 L8)->Z
                 Case{271, 26, ResultKind::L, 26},   // NewControl
                 Case{494, 26, ResultKind::L, 26},   // LNew
                 Case{541, 28, ResultKind::W, 28},   // StyledLineBreak
                 Case{609, 18, ResultKind::W, 18},   // AEInstallEventHandler
                 Case{633, 20, ResultKind::W, 20},   // CreateObjSpecifier
                 Case{819, 10, ResultKind::L, 10},   // PMSetFirstPage
                 Case{226, 8, ResultKind::None, 8},  // FlushEvents (L16 L16)
                 Case{747, 6, ResultKind::None, 6},  // SetPortPenSize: port at SP+2, size at SP+0
                 Case{755, 1, ResultKind::U, 0},     // LMGetFractEnable ()->U, pop 1
                 Case{166, 8, ResultKind::W, 8},     // SndDoImmediate
                 Case{631, 20, ResultKind::L, 20},   // OSALoadExecute
                 Case{834, 12, ResultKind::W, 12}}) {  // TrackDrag (L L L), its status in the reserved slot
    const FrameShape& frame = TrapTable[c.trap].frame;
    EXPECT_EQ(frame.pop, c.pop) << c.trap;
    EXPECT_EQ(frame.result, c.result) << c.trap;
    EXPECT_EQ(frame.resultOffset, c.resultOffset) << c.trap;
  }
  EXPECT_EQ(TrapTable[traps::kFlushEvents].frame.slots[0], SlotKind::L16);
  EXPECT_EQ(TrapTable[traps::kAEInstallEventHandler].frame.slots[4], SlotKind::U);
  EXPECT_EQ(TrapTable[traps::kSetPortPenSize].frame.slots[0], SlotKind::L);
  // Slots stand in the order they are pushed, so the last one is at SP+0: the port, pushed first,
  // ends up at SP+2 above the 2-byte size.
  EXPECT_EQ(TrapTable[traps::kSetPortPenSize].frame.slots[1], SlotKind::W);

  // The parameter-block File Manager traps answer in R0 and reserve no slot; so do their no-ops, which
  // pop nothing.
  std::vector<int> wrappersInR0, noOpsInR0;
  for (int n = 1; n <= bridge::kTrapCount; ++n) {
    // Only traps that answer in R0 are looked at from here on. They must lie between 406 and 463
    // and have a result size of 0, or the frame pushed for them would contain a slot no caller
    // reserves.
    if (TrapTable[n].frame.result != ResultKind::R0) continue;
    EXPECT_TRUE(n >= 406 && n <= 463) << n;
    EXPECT_EQ(TrapTable[n].frame.resultSize, 0) << n;
    (TrapTable[n].kind == TrapHandlerKind::NoOp ? noOpsInR0 : wrappersInR0).push_back(n);
    if (TrapTable[n].kind == TrapHandlerKind::NoOp) {
      EXPECT_EQ(TrapTable[n].frame.pop, 0) << n;
    }
  }
  EXPECT_EQ(wrappersInR0.size(), 21u);
  EXPECT_EQ(noOpsInR0.size(), 22u);
}

// ---- Frame conformance -------------------------------------------------------------------------------------

constexpr size_t kStackBytes = 1024;
constexpr size_t kCallerArea = 64;  // bytes above the frame that belong to the caller
constexpr uint8_t kStackFill = 0xCC;
// Each register gets this plus its number, so a swap of two registers shows as well as an
// overwrite. The value is also far outside 16 bits, so an R0 that a status trap never set fails
// the range check.
constexpr uint32_t kRegisterSeed = 0x0BAD0000;

alignas(256) uint8_t stackArea[kStackBytes];
// Per argument slot: a 256-byte zeroed block at a 256-aligned address, and a pointer to it at the start of
// a second zeroed block. The slot holds the second block's address.
alignas(256) uint8_t argumentBlocks[FrameShape::kMaxSlots][768];

uint32_t DefaultArgument(SlotKind kind, size_t index) {
  // L8 and L16 slots also take 4 bytes but carry small values, not addresses, so they get 0 like
  // the 2-byte slots.
  if (kind != SlotKind::L) return 0;
  uint8_t* block = argumentBlocks[index];
  // Cleared on each call, because the handler called before may have written into the block.
  std::memset(block, 0, sizeof argumentBlocks[index]);
  uint32_t inner = vm::HostAddress(block);
  // The inner block is 256-aligned, so the lowest byte of its address is 0. That byte is what a
  // trap reads as a length if it takes the slot for a Pascal string, hence an empty one. The
  // offset of 512 leaves this second block 256 bytes of its own up to the end of the 768.
  std::memcpy(block + 512, &inner, 4);
  return vm::HostAddress(block + 512);
}

uint32_t SlotSize(SlotKind kind) {
  return kind == SlotKind::L || kind == SlotKind::L16 || kind == SlotKind::L8 ? 4 : 2;
}

struct Call {
  uint32_t entrySP = 0;
  // The address of the result slot's lowest byte. It doesn't depend on where the handler leaves
  // SP, so the result can be read even after a wrong pop.
  uint32_t resultSlot = 0;
  std::vector<uint8_t> before;  // the whole stack area at entry
};

// Lays out a caller's frame for `trap` (result slot filled with `sentinel`), then calls the handler.
Call PushFrameAndCall(const TrapInfo& trap, TrapHandler handler, uint8_t sentinel) {
  const FrameShape& frame = trap.frame;
  std::memset(stackArea, kStackFill, sizeof stackArea);
  // R0 to R6 only: the seventh register is the stack pointer, which is set just below.
  for (int r = 0; r < 7; ++r) vm::RegisterFile[r] = kRegisterSeed + r;
  // Set to 0 so that the 1000 which ExpectReported looks for can only come from this call.
  vm::StopDepth = 0;
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  vm::SP -= frame.resultSize;
  std::memset(vm::HostPtr(vm::SP), sentinel, frame.resultSize);
  Call call;
  call.resultSlot = vm::SP;

  // The fixture is found by the trap's number alone, so a made-up row with a real trap's number
  // also gets that trap's arguments and clean-up.
  const bridge_test::TrapFixture* fixture = bridge_test::FindTrapFixture(trap.number);
  std::vector<uint32_t> values;
  if (fixture && fixture->arguments) values = fixture->arguments();
  for (size_t i = 0; i < frame.slotCount; ++i) {
    // A fixture may give fewer values than there are slots; the rest are filled with the defaults.
    uint32_t value = i < values.size() ? values[i] : DefaultArgument(frame.slots[i], i);
    if (SlotSize(frame.slots[i]) == 4)
      vm::Push32(value);
    else
      vm::Push16(uint16_t(value));
  }
  call.entrySP = vm::SP;
  // Taken after the pushes and before the call, so a later difference is the handler's doing. The
  // alerts are cleared at the same point, which keeps one raised while the fixture built its
  // arguments from being counted.
  call.before.assign(stackArea, stackArea + kStackBytes);
  macshim::ClearRecordedAlerts();
  handler();
  // Runs before the caller looks at anything and with SP where the handler left it. The TENew
  // fixture relies on that: it reads the new handle at SP to dispose of it. A clean-up must
  // therefore leave SP and the registers alone.
  if (fixture && fixture->cleanUp) fixture->cleanUp();
  return call;
}

std::string Describe(const TrapInfo& trap) { return "trap " + std::to_string(trap.number) + " " + trap.name; }

// Bytes of the stack area that differ from the snapshot, within [from, to) (host addresses).
bool Unchanged(const Call& call, uint32_t from, uint32_t to) {
  const uint32_t base = vm::HostAddress(stackArea);
  return std::memcmp(stackArea + (from - base), call.before.data() + (from - base), to - from) == 0;
}

void ExpectRegistersKept(const TrapInfo& trap, bool exceptR0) {
  for (int r = exceptR0 ? 1 : 0; r < 7; ++r)
    EXPECT_EQ(vm::RegisterFile[r], kRegisterSeed + r) << Describe(trap) << ": R" << r;
}

void ExpectReported(const TrapInfo& trap, const char* text) {
  // Exactly one alert is demanded, so a test that calls several reports must clear the recorded
  // ones between them.
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u) << Describe(trap);
  EXPECT_EQ(macshim::RecordedAlerts()[0].alertID, 500) << Describe(trap);
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], text) << Describe(trap);
  EXPECT_EQ(vm::StopDepth, 1000) << Describe(trap);
}

// Whether the result bytes were written: a value that happens to equal the sentinel is settled by
// calling again with another sentinel.
bool ResultWritten(const TrapInfo& trap, TrapHandler handler, size_t offset, size_t count) {
  // If the result happens to be 0xA5A5, the first round sees no change, but the second fills the
  // slot with 0x5A and does. Each round is a complete new call, so a handler under test must bear
  // being called several times.
  for (uint8_t sentinel : {uint8_t(0xA5), uint8_t(0x5A)}) {
    Call call = PushFrameAndCall(trap, handler, sentinel);
    for (size_t i = 0; i < count; ++i)
      if (vm::Read8(call.resultSlot + offset + i) != sentinel) return true;
  }
  return false;
}

void CheckBuiltTrap(const TrapInfo& trap, TrapHandler handler) {
  const FrameShape& frame = trap.frame;
  Call call = PushFrameAndCall(trap, handler, 0xA5);
  // Fatal, since with a wrong SP the checks after it would say little; this is also why the test
  // of the checker expects a fatal failure for this case and plain ones for the others.
  ASSERT_EQ(vm::SP, call.entrySP + frame.pop) << Describe(trap) << ": SP after the call";
  ExpectRegistersKept(trap, frame.result == ResultKind::R0);
  // The first byte above the result slot. For TextWidth this is entry + 8 + 2, so the arguments
  // and the slot may change but nothing beyond them may.
  const uint32_t callerStart = call.entrySP + frame.resultOffset + frame.resultSize;
  EXPECT_TRUE(Unchanged(call, callerStart, vm::HostAddress(stackArea + kStackBytes)))
      << Describe(trap) << ": wrote above its frame";
  const uint32_t slot = call.resultSlot;
  switch (frame.result) {
    case ResultKind::None:
      break;
    case ResultKind::L:
    case ResultKind::W:
      EXPECT_TRUE(ResultWritten(trap, handler, 0, frame.resultSize)) << Describe(trap) << ": no result";
      break;
    case ResultKind::Z:
      // Both bytes count here: a slot left at 0xA5A5 fails as surely as a true given as 0xFF, so
      // no separate check for a written result is needed.
      EXPECT_TRUE(vm::Read16(slot) == 0 || vm::Read16(slot) == 1)
          << Describe(trap) << ": Boolean result 0x" << std::hex << vm::Read16(slot);
      break;
    case ResultKind::B:
      // This must come before ResultWritten, which calls the handler again and may leave the slot
      // filled with the other sentinel.
      EXPECT_EQ(vm::Read8(slot + 1), 0xA5) << Describe(trap) << ": the upper byte is the caller's";
      EXPECT_TRUE(ResultWritten(trap, handler, 0, 1)) << Describe(trap) << ": no result";
      break;
    case ResultKind::BB:
      // An untouched slot has equal bytes too, so this alone proves nothing; the next line shows
      // that the handler wrote them.
      EXPECT_EQ(vm::Read8(slot), vm::Read8(slot + 1)) << Describe(trap) << ": both bytes";
      EXPECT_TRUE(ResultWritten(trap, handler, 0, 1)) << Describe(trap) << ": no result";
      break;
    case ResultKind::U:
      EXPECT_EQ(vm::Read8(slot), 0xA5) << Describe(trap) << ": the lower byte is the caller's";
      EXPECT_TRUE(ResultWritten(trap, handler, 1, 1)) << Describe(trap) << ": no result";
      break;
    case ResultKind::R0: {
      int32_t r0 = int32_t(vm::RegisterFile[0]);
      // The status must be sign-extended to 32 bits. -43 passes as 0xFFFFFFD5, while 0x0000FFD5
      // would read as 65493 and fail.
      EXPECT_TRUE(r0 >= -32768 && r0 <= 32767) << Describe(trap) << ": R0 0x" << std::hex << r0;
      break;
    }
  }
}

// One trap, whatever its kind, against what its row says.
void CheckTrap(const TrapInfo& trap, TrapHandler handler) {
  const FrameShape& frame = trap.frame;
  switch (trap.kind) {
    case TrapHandlerKind::NoOp: {
      Call call = PushFrameAndCall(trap, handler, 0xA5);
      EXPECT_EQ(vm::SP, call.entrySP) << Describe(trap) << ": a no-op pops nothing";
      // The comparison covers the whole stack area, so the arguments and the sentinel in the
      // result slot must survive as well as the caller's bytes.
      EXPECT_TRUE(Unchanged(call, vm::HostAddress(stackArea), vm::HostAddress(stackArea + kStackBytes)))
          << Describe(trap) << ": a no-op writes nothing";
      EXPECT_TRUE(macshim::RecordedAlerts().empty()) << Describe(trap);
      // A no-op that answers in R0 still has to deliver a status, the one in its row; other no-ops
      // must leave R0 as it was.
      const bool answersInR0 = frame.result == ResultKind::R0;
      ExpectRegistersKept(trap, answersInR0);
      if (answersInR0) {
        EXPECT_EQ(int32_t(vm::RegisterFile[0]), trap.status) << Describe(trap);
      }
      return;
    }
    case TrapHandlerKind::Report: {
      Call call = PushFrameAndCall(trap, handler, 0xA5);
      EXPECT_EQ(vm::SP, call.entrySP + frame.pop) << Describe(trap) << ": the report's pop";
      EXPECT_TRUE(Unchanged(call, vm::HostAddress(stackArea), vm::HostAddress(stackArea + kStackBytes)))
          << Describe(trap) << ": a report writes no result";
      ExpectReported(trap, trap.reportText);
      // R0 is included: a report gives no result, not even in a register.
      ExpectRegistersKept(trap, false);
      return;
    }
    case TrapHandlerKind::Wrapper:
    case TrapHandlerKind::HandWritten:
      if (trap.built) return CheckBuiltTrap(trap, handler);
      // Not built yet: reported as unimplemented, its arguments popped, its result slot left alone.
      Call call = PushFrameAndCall(trap, handler, 0xA5);
      EXPECT_EQ(vm::SP, call.entrySP + frame.pop) << Describe(trap);
      EXPECT_TRUE(Unchanged(call, vm::HostAddress(stackArea), vm::HostAddress(stackArea + kStackBytes)))
          << Describe(trap);
      ExpectReported(trap, trap.name);
      ExpectRegistersKept(trap, false);
      return;
  }
}

class TrapFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    bridge::ResetBridge();
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    macshim::ResetDialogs();
    bridge::ResetBridge();
  }
};

TEST_F(TrapFrames, EveryTrapMeetsItsRow) {
  int built = 0;
  for (int n = 1; n <= bridge::kTrapCount; ++n) {
    const bridge_test::TrapFixture* fixture = bridge_test::FindTrapFixture(n);
    // Reports and no-ops are checked even if a fixture names a reason to skip them; only a trap
    // with a working, built handler can be left out.
    const bool working = TrapTable[n].kind == TrapHandlerKind::Wrapper ||
                         TrapTable[n].kind == TrapHandlerKind::HandWritten;
    // A stand-in for a handler not built yet is always safe to call; a skip is for the real handler.
    if (fixture && !fixture->skipReason.empty() && working && TrapTable[n].built) {
      std::printf("trap %d %s left out: %s\n", n, TrapTable[n].name, fixture->skipReason.c_str());
      continue;
    }
    built += working && TrapTable[n].built;
    CheckTrap(TrapTable[n], bridge::TrapHandlers[n]);
  }
  std::printf("%d wrapper and hand-written traps built, %d not yet\n", built, 867 - 83 - 136 - built);
}

// ---- The checker catches what it should ---------------------------------------------------------------------

using namespace vm::slots;
using WidthFrame = vm::NativeCallFrame<ToW, L, W, W>;
using FlagFrame = vm::NativeCallFrame<ToZ, L, L>;
using StatusFrame = vm::NativeCallFrame<ToR0, L>;
using ByteFrame = vm::NativeCallFrame<ToB, W, L>;

// With the default arguments of 0 this gives -1, or 0xFFFF, which differs from both sentinels in
// each byte.
int16_t FakeWidth(const char*, int16_t first, int16_t count) { return int16_t(-1 - first - count); }
// Returns 0xFF so that the wrapper has to turn it into 1; passed through unchanged it would fail
// the Boolean check.
Boolean FakeFlag(const void*, const void*) { return 0xFF; }
OSErr FakeStatus(void*) { return -43; }
uint8_t FakeByte(uint16_t, void*) { return 0x12; }

TrapInfo Built(int number, const char* name, FrameShape frame) {
  TrapInfo trap;
  trap.number = number;
  trap.name = name;
  trap.kind = TrapHandlerKind::Wrapper;
  trap.built = true;
  trap.frame = frame;
  return trap;
}

TEST_F(TrapFrames, CheckerPassesCorrectHandlersOfEveryResultForm) {
  CheckTrap(Built(58, "TextWidth", FrameShape::Of<WidthFrame>()), &vm::Wrap<WidthFrame, &FakeWidth>);
  CheckTrap(Built(69, "PtInRect", FrameShape::Of<FlagFrame>()), &vm::Wrap<FlagFrame, &FakeFlag>);
  CheckTrap(Built(422, "PBGetFPosSync", FrameShape::Of<StatusFrame>()), &vm::Wrap<StatusFrame, &FakeStatus>);
  CheckTrap(Built(223, "GetNextEvent", FrameShape::Of<ByteFrame>()), &vm::Wrap<ByteFrame, &FakeByte>);
}

// Moves SP by 6 where the text width frame needs 8. It also serves against the no-op, which should
// not move SP at all.
void PopsTooLittle() { vm::SP += 6; }
void ForgetsTheResult() { WidthFrame::Return(); }
// The result slot is at SP + 6, above the 2-byte and the 4-byte argument. Writing a whole word
// there puts 0 over the upper byte, which has to keep its 0xA5.
void WritesTheWholeWord() { vm::Write16(vm::SP + 6, 0x0012); vm::SP += 6; }
void BooleanAsFF() { vm::Write16(vm::SP + 8, 0x00FF); vm::SP += 8; }
// Pops and returns properly, so that the lost register is the only thing wrong.
void ClobbersR3() { vm::RegisterFile[3] = 0; WidthFrame::Return(5); }

TEST_F(TrapFrames, CheckerCatchesFramesThatAreWrong) {
  // These are static because the statement inside EXPECT_FATAL_FAILURE cannot use local variables.
  // The macros also want exactly one failure each, so every bad handler may break only one rule.
  static const TrapInfo width = Built(58, "TextWidth", FrameShape::Of<WidthFrame>());
  static const TrapInfo byte = Built(223, "GetNextEvent", FrameShape::Of<ByteFrame>());
  static const TrapInfo flag = Built(69, "PtInRect", FrameShape::Of<FlagFrame>());
  static const TrapInfo noOp = TrapTable[336];
  EXPECT_FATAL_FAILURE(CheckTrap(width, &PopsTooLittle), "SP after the call");
  EXPECT_NONFATAL_FAILURE(CheckTrap(width, &ForgetsTheResult), "no result");
  EXPECT_NONFATAL_FAILURE(CheckTrap(width, &ClobbersR3), "R3");
  EXPECT_NONFATAL_FAILURE(CheckTrap(byte, &WritesTheWholeWord), "upper byte");
  EXPECT_NONFATAL_FAILURE(CheckTrap(flag, &BooleanAsFF), "Boolean result");
  EXPECT_NONFATAL_FAILURE(CheckTrap(noOp, &PopsTooLittle), "pops nothing");
}

// A wrapper row's handler as the kit expands it, on a handler name of its own so as not to take a real
// trap's.
namespace probe {
int16_t lastFirst;
int16_t Measure(const char*, int16_t first, int16_t count) {
  lastFirst = first;
  return int16_t(first + count);
}
}  // namespace probe
}  // namespace

namespace traps {
void ProbeTextWidth();
namespace frames {
using ProbeTextWidth = WidthFrame;
}
}  // namespace traps
// The handler's name stands for two things: the function declared in traps and the frame type in
// traps::frames. Both must exist before this line, and it has to stand outside the unnamed
// namespace so that it means the same traps.
NATIVE_WRAPPER(traps, ProbeTextWidth, probe::Measure)

namespace {

TEST_F(TrapFrames, AWrapperRowMakesACompleteHandler) {
  CheckTrap(Built(58, "TextWidth", FrameShape::Of<WidthFrame>()), &traps::ProbeTextWidth);
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  vm::Push16(0);
  vm::Push32(0);
  vm::Push16(3);
  vm::Push16(4);
  traps::ProbeTextWidth();
  // The result 3 + 4 = 7 would be the same with the two numbers swapped; the recorded first
  // argument shows that they arrived in order.
  EXPECT_EQ(probe::lastFirst, 3);
  EXPECT_EQ(vm::Read16(vm::SP), 7);
}

// ---- The report and the no-ops, as the object code meets them -------------------------------------------------

TEST_F(TrapFrames, ModalDialogLeavesItsArgumentsAndResultSlot) {
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  vm::Push16(0x7777);  // a slot the caller may have reserved
  vm::Push32(0);
  vm::Push32(vm::HostAddress(stackArea));
  const uint32_t entry = vm::SP;
  bridge::TrapHandlers[336]();
  EXPECT_EQ(vm::SP, entry);  // 8 bytes lower than a wrapper of (L L) would leave it
  // The slot lies 8 bytes above SP, behind the two 4-byte arguments that are still there.
  EXPECT_EQ(vm::Read16(entry + 8), 0x7777);
  EXPECT_EQ(vm::Read32(entry + 4), 0u);
}

TEST_F(TrapFrames, ActivateWindowReportsItsNameAndPopsSix) {
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  vm::Push32(0x12345678);
  vm::Push16(1);
  const uint32_t entry = vm::SP;
  bridge::TrapHandlers[678]();
  EXPECT_EQ(vm::SP, entry + 6);
  ExpectReported(TrapTable[678], "ActivateWindow");
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[1], "");

  // ExpectReported wants a single alert, so the one from ActivateWindow has to go before the next
  // report.
  macshim::ClearRecordedAlerts();
  bridge::TrapHandlers[3]();  // OpenPort pops nothing
  EXPECT_EQ(vm::SP, entry + 6);
  ExpectReported(TrapTable[3], "OpenPort");

  macshim::ClearRecordedAlerts();
  bridge::TrapHandlers[805]();
  ExpectReported(TrapTable[805], "PMGetPysicalPageSize");
}

TEST_F(TrapFrames, NoOpsAndReportsTraceOncePerTrap) {
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  bridge::TrapHandlers[26]();
  bridge::TrapHandlers[26]();
  bridge::TrapHandlers[405]();
  bridge::TrapHandlers[3]();
  bridge::TrapHandlers[3]();
  const auto& lines = win::RecordedDebugOutput();
  // Five calls give three lines, as the second calls of 26 and 3 add none. Trap 405 has an empty
  // name, which leaves two spaces in its line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("Trap 26 SetCursor does nothing"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Trap 405  does nothing"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Trap 3 OpenPort is not implemented"), std::string::npos) << lines[2];
  EXPECT_EQ(vm::StopDepth, 1000);
}

TEST_F(TrapFrames, TraceNamesTheCallerBySymbolPlusOffset) {
  static const char map[] = "START=1:0\rIdleLoop=1:40\r";
  Handle text = NewHandle(sizeof map);
  ASSERT_NE(text, nullptr);
  std::memcpy(*text, map, sizeof map);
  host::SetSymbolMap(text);
  static uint8_t image[256];
  vm::ObjectCodeStart = vm::HostAddress(image);
  // Offsets in the map are hexadecimal: IdleLoop starts at 0x40, so a PC 0x46 into the object code
  // is IdleLoop+6.
  vm::PC = vm::ObjectCodeStart + 0x46;
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  bridge::TrapHandlers[2]();
  // Done before the checks, because a failing ASSERT leaves the test at once and would keep this
  // map in place for the tests after it.
  host::ResetSymbolMap();
  ASSERT_EQ(win::RecordedDebugOutput().size(), 1u);
  EXPECT_NE(win::RecordedDebugOutput()[0].find("Trap 2 InitGraf does nothing (first call at IdleLoop+6)"),
            std::string::npos)
      << win::RecordedDebugOutput()[0];
}

TEST_F(TrapFrames, InstallPutsEveryHandlerIntoTheMachine) {
  vm::ResetNativeDispatch();
  const vm::NativeHandler recording = vm::TrapDispatch[0];
  bridge::InstallTrapHandlers();
  // Entry 0 belongs to no trap, so installing must leave the machine's own handler there while it
  // replaces entries 1 to kTrapCount.
  EXPECT_EQ(vm::TrapDispatch[0], recording);
  for (int n = 1; n <= bridge::kTrapCount; ++n) ASSERT_EQ(vm::TrapDispatch[n], bridge::TrapHandlers[n]) << n;
  vm::ResetNativeDispatch();
}

TEST_F(TrapFrames, NoOpStopsTheDebuggerOnlyWhenAsked) {
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea);
  vm::StopDepth = 0;
  bridge::TrapHandlers[336]();
  EXPECT_EQ(vm::StopDepth, 0);
  // The first call has shown that the no-op leaves StopDepth at 0 by default; with the switch on,
  // the same trap sets it to 1000 just as a report does.
  bridge::StopOnNoOpTraps = true;
  bridge::TrapHandlers[336]();
  EXPECT_EQ(vm::StopDepth, 1000);
}

TEST_F(TrapFrames, TrapNotBuiltYetSaysSoAndPopsItsFrame) {
  int pending = 0;
  for (int n = 1; n <= bridge::kTrapCount && !pending; ++n)
    if (!TrapTable[n].built && TrapTable[n].frame.pop > 0) pending = n;
  if (!pending) GTEST_SKIP() << "every family is built";
  vm::SP = vm::HostAddress(stackArea + kStackBytes - kCallerArea) - TrapTable[pending].frame.pop;
  const uint32_t entry = vm::SP;
  bridge::TrapHandlers[pending]();
  EXPECT_EQ(vm::SP, entry + TrapTable[pending].frame.pop);
  ExpectReported(TrapTable[pending], TrapTable[pending].name);
  ASSERT_EQ(win::RecordedDebugOutput().size(), 1u);
  EXPECT_NE(win::RecordedDebugOutput()[0].find("not built yet"), std::string::npos);
}

TEST_F(TrapFrames, ReportKeepsAVeryLongNameToTwoHundredFiftyFiveCharacters) {
  std::string name(300, 'x');
  bridge::ReportUnimplementedTrap(name.c_str());
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  // 255 is the longest text a Pascal string's length byte can state, so the last 45 of the 300
  // characters are cut off.
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], std::string(255, 'x'));
  EXPECT_EQ(vm::StopDepth, 1000);
}

}  // namespace
