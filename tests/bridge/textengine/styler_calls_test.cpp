// The text-engine call table: its rows and names, every call's frame against a recording fake of the
// targets (arguments in declaration order, the result slot, the pop), the bindings that do more than
// forward, calls outside the table, and the names the disassembler shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/callbacks/callback_fixture.h"
#include "bridge/textengine/styler_table.h"
#include "host/debugger/disassembler.h"
#include "host/text_kit.h"
#include "support/code_builder.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"

namespace {

using bridge::StylerBindingKind;
using bridge::StylerCallTable;
using vm::SlotKind;

std::vector<bridge::CallbackBodyCall> targetCalls;
constexpr uint64_t kScripted = 0xFEDCBA98476543C1ull;  // a pointer result stays in the window
uint64_t RecordTarget(const bridge::CallbackBodyCall& call) {
  targetCalls.push_back(call);
  return kScripted;
}

// Distinct values per slot; each 16-bit value has its top bit set, so a widening that signs shows.
uint32_t SlotValue(SlotKind kind, int i) { return kind == SlotKind::W ? 0x90A0u + 0x0101u * i : 0x41A0B0C0u + i; }
uint32_t SlotSize(SlotKind kind) { return kind == SlotKind::W ? 2 : 4; }

class StylerCalls : public bridge_test::CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    bridge::InstallStylerCallHandlers();
    targetCalls.clear();
  }
  void TearDown() override {
    bridge::stylerTargetFake = nullptr;
    CallbackTest::TearDown();
  }
  // Pushes call n's frame with `arguments`, runs its binding and checks the pop and the guard word.
  static void Run(int n, const std::vector<bridge_test::Slot>& arguments) {
    const bridge::StylerCallInfo& row = StylerCallTable[n];
    Push(row.frame.resultSize, arguments);
    bridge::StylerCallHandlers[n]();
    EXPECT_EQ(vm::SP + row.frame.resultSize, Top()) << row.name << " pops its arguments";
    EXPECT_EQ(vm::Read32(Top()), kGuard) << row.name << " writes above its result slot";
  }
};

TEST_F(StylerCalls, RowsNamesAndTargets) {
  EXPECT_EQ(bridge::StylerCallHandlers[0], nullptr);
  for (int n = 1; n <= bridge::kStylerCallCount; ++n) {
    const bridge::StylerCallInfo& row = StylerCallTable[n];
    SCOPED_TRACE(row.name);
    EXPECT_NE(bridge::StylerCallHandlers[n], nullptr);
    EXPECT_EQ(bridge::StylerCallNames[n - 1].number, n);
    EXPECT_STREQ(bridge::StylerCallNames[n - 1].name, row.name);
    EXPECT_STREQ(vm::NativeCallName(vm::NativeCallKind::kStylerCall, n), row.name);
    // A forwarding row reaches the function of its own name, in the engine or in the host's glue.
    if (row.kind == StylerBindingKind::Call || row.kind == StylerBindingKind::Drop) {
      const std::string target = row.target;
      EXPECT_TRUE(target == std::string("textengine::") + row.name || target == std::string("bridge::") + row.name ||
                  target == std::string("bridge::targets::") + row.name)
          << target;
    }
  }
  EXPECT_EQ(bridge::StylerCallNames[280].number, 0);
  EXPECT_EQ(bridge::StylerCallNames[280].name, nullptr);
  EXPECT_STREQ(bridge::FindStylerCallName(1), "sxSetUp");
  EXPECT_STREQ(bridge::FindStylerCallName(125), "sxTextSize");
  EXPECT_STREQ(bridge::FindStylerCallName(280), "sxInsertPicture");
  EXPECT_EQ(bridge::FindStylerCallName(0), nullptr);
  EXPECT_EQ(bridge::FindStylerCallName(281), nullptr);
  // The written-out bindings, and the results the frames have no slot for.
  std::vector<int> own, dropped;
  for (int n = 1; n <= bridge::kStylerCallCount; ++n) {
    if (StylerCallTable[n].kind == StylerBindingKind::Own) own.push_back(n);
    if (StylerCallTable[n].kind == StylerBindingKind::Drop) dropped.push_back(n);
  }
  EXPECT_EQ(own, (std::vector<int>{218, 236, 247, 249, 250, 253, 254, 257, 279}));
  EXPECT_EQ(dropped, (std::vector<int>{12, 40, 220, 231, 232, 239}));
}

// Every forwarding row: sentinel arguments reach the target in declaration order, as the target's
// parameters take them (16-bit slots as 16 bits, so 0xFFFF is -1 to a signed one); the result lands at
// SP + pop; SP ends at SP + pop.
TEST_F(StylerCalls, EveryForwardingRowPassesItsFrameToItsTarget) {
  bridge::stylerTargetFake = RecordTarget;
  for (int n = 1; n <= bridge::kStylerCallCount; ++n) {
    const bridge::StylerCallInfo& row = StylerCallTable[n];
    if (row.kind == StylerBindingKind::Own) continue;
    SCOPED_TRACE(std::to_string(n) + " " + row.name);
    std::vector<bridge_test::Slot> arguments;
    for (int i = 0; i < row.frame.slotCount; ++i)
      arguments.push_back({SlotSize(row.frame.slots[i]), SlotValue(row.frame.slots[i], i)});
    targetCalls.clear();
    Run(n, arguments);
    ASSERT_EQ(targetCalls.size(), 1u);
    const bridge::CallbackBodyCall& call = targetCalls[0];
    EXPECT_EQ(std::string(call.body), row.target);
    ASSERT_EQ(call.count, row.frame.slotCount);
    for (int i = 0; i < call.count; ++i) {
      const uint32_t pushed = arguments[i].second;
      const int64_t expected = call.sizes[i] == 2 ? int64_t(int16_t(pushed)) : int64_t(pushed);
      EXPECT_EQ(call.sizes[i] == 2 ? int64_t(int16_t(call.arguments[i])) : int64_t(uint32_t(call.arguments[i])),
                call.sizes[i] == 2 ? expected : int64_t(uint32_t(expected)))
          << "argument " << i;
    }
    if (row.frame.result == vm::ResultKind::L) {
      EXPECT_EQ(vm::Read32(vm::SP), uint32_t(kScripted));
    } else if (row.frame.result == vm::ResultKind::W) {
      EXPECT_EQ(vm::Read16(vm::SP), uint16_t(kScripted));
    }
  }
}

// The frames the calls are known by: offsets, result slots and pops.
TEST_F(StylerCalls, FramesOfTheNamedCalls) {
  bridge::stylerTargetFake = RecordTarget;
  // sxGetStyle (L W L)->W: the document at SP+6, the index at SP+4, the record at SP+0; result at SP+10.
  Push(2, {{4, 0x1000}, {2, 2}, {4, 0x2000}});
  const uint32_t sp = vm::SP;
  EXPECT_EQ(vm::Read32(sp + 6), 0x1000u);
  bridge::StylerCallHandlers[styler::ksxGetStyle]();
  EXPECT_EQ(vm::SP, sp + 10);
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_EQ(targetCalls[0].arguments[0], 0x1000);
  EXPECT_EQ(targetCalls[0].arguments[1], 2);
  EXPECT_EQ(targetCalls[0].arguments[2], 0x2000);
  EXPECT_EQ(vm::Read16(sp + 10), uint16_t(kScripted));
  struct Case {
    int call;
    uint16_t pop;
    uint16_t resultOffset;
  };
  for (Case c : {Case{styler::ksxGetScrollParams, 20, 20}, Case{styler::ksxGetScrollAlign, 12, 12},
                 Case{styler::ksxGetStyleSheet, 12, 12}, Case{styler::kMemoryCopy, 10, 10},
                 Case{styler::ksxSetHandler, 24, 24}, Case{styler::kScrapAvailable, 0, 0}}) {
    EXPECT_EQ(StylerCallTable[c.call].frame.pop, c.pop) << StylerCallTable[c.call].name;
    EXPECT_EQ(StylerCallTable[c.call].frame.resultOffset, c.resultOffset) << StylerCallTable[c.call].name;
  }
  EXPECT_EQ(StylerCallTable[styler::ksxGetStyleSheet].frame.result, vm::ResultKind::W);
  EXPECT_EQ(StylerCallTable[styler::kScrapAvailable].frame.result, vm::ResultKind::L);
}

// The key of sxSetHandler and sxRemoveHandler is the lower half of its 4-byte slot.
TEST_F(StylerCalls, HandlerKeysAreTheLowerHalfOfTheirSlot) {
  bridge::stylerTargetFake = RecordTarget;
  Run(styler::ksxSetHandler, {{4, 0x3000}, {4, 0x10002}, {4, 1}, {4, 2}, {4, 3}, {4, 4}});
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_EQ(targetCalls[0].arguments[1], 2);
  EXPECT_EQ(targetCalls[0].sizes[1], 2);
  EXPECT_EQ(targetCalls[0].arguments[5], 4);
  Run(styler::ksxRemoveHandler, {{4, 0x3000}, {4, 0xFFFF0017}});
  ASSERT_EQ(targetCalls.size(), 2u);
  EXPECT_EQ(targetCalls[1].arguments[1], 0x17);
}

// The bindings written out: each against what its target must (not) receive.
TEST_F(StylerCalls, WrittenOutBindings) {
  bridge::stylerTargetFake = RecordTarget;
  // The fail calls only pop when their condition does not hold.
  Run(styler::ksxFailNIL, {{4, 0x4000}, {4, 0x1234}});
  Run(styler::ksxFailError, {{4, 0x4000}, {2, 0}});
  Run(styler::ksxFailBoolean, {{4, 0x4000}, {2, 0}});
  EXPECT_TRUE(targetCalls.empty());
  // ... and fail when it does, with their errors.
  struct Fail {
    int call;
    std::vector<bridge_test::Slot> arguments;
    int64_t error;
  };
  for (const Fail& f : {Fail{styler::ksxFailNIL, {{4, 0x4000}, {4, 0}}, -108},
                        Fail{styler::ksxFailError, {{4, 0x4000}, {2, 0xFFDB}}, -37},
                        Fail{styler::ksxFailBoolean, {{4, 0x4000}, {2, 1}}, 4096}}) {
    targetCalls.clear();
    Run(f.call, f.arguments);
    ASSERT_EQ(targetCalls.size(), 1u) << f.call;
    EXPECT_STREQ(targetCalls[0].body, "textengine::sxFailure");
    EXPECT_EQ(targetCalls[0].arguments[0], 0x4000);
    EXPECT_EQ(targetCalls[0].arguments[1], f.error);
    EXPECT_EQ(targetCalls[0].arguments[2], 0);
  }
  // sxSetFailInfo passes its long twice.
  targetCalls.clear();
  Run(styler::ksxSetFailInfo, {{4, 0x4000}, {2, 0xFF94}, {4, 0x5555}});
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_EQ(targetCalls[0].count, 4);
  EXPECT_EQ(targetCalls[0].arguments[1], -108);
  EXPECT_EQ(targetCalls[0].arguments[2], 0x5555);
  EXPECT_EQ(targetCalls[0].arguments[3], 0x5555);
  // MemoryAlloc is sxAllocateNewRef without clearing.
  targetCalls.clear();
  Run(styler::kMemoryAlloc, {{4, 0x4000}, {2, 64}, {4, 3}, {2, 1}});
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_STREQ(targetCalls[0].body, "textengine::sxAllocateNewRef");
  EXPECT_EQ(targetCalls[0].count, 5);
  EXPECT_EQ(targetCalls[0].arguments[1], 64);
  EXPECT_EQ(targetCalls[0].arguments[2], 3);
  EXPECT_EQ(targetCalls[0].arguments[3], 1);
  EXPECT_EQ(targetCalls[0].arguments[4], 0);
  EXPECT_EQ(vm::Read32(vm::SP), uint32_t(kScripted));
  // MemoryCopy takes the two references; its 16-bit slot is popped unread.
  targetCalls.clear();
  Run(styler::kMemoryCopy, {{4, 0x6000}, {4, 0x7000}, {2, 0xBEEF}});
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_EQ(targetCalls[0].count, 2);
  EXPECT_EQ(targetCalls[0].arguments[1], 0x7000);
  // ShapeToRgn: no inset and no clipping rectangle.
  targetCalls.clear();
  Run(styler::kShapeToRgn, {{4, 0x6000}, {4, 5}, {4, 0xFFFFFFFF}, {4, 0x8000}, {4, 0x9000}});
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_EQ(targetCalls[0].count, 7);
  EXPECT_EQ(targetCalls[0].arguments[2], -1);
  EXPECT_EQ(targetCalls[0].arguments[4], 0);
  EXPECT_EQ(targetCalls[0].arguments[5], 0);
  EXPECT_EQ(targetCalls[0].arguments[6], 0x9000);
  // ScrapAvailable: nothing popped, the result at SP+0.
  targetCalls.clear();
  Run(styler::kScrapAvailable, {});
  EXPECT_EQ(vm::SP + 4, Top());
  EXPECT_EQ(vm::Read32(vm::SP), uint32_t(kScripted));
}

// MemoryAddToList's slot is the address of a MemoryRef: the globals come from the ref's header.
TEST_F(StylerCalls, MemoryAddToListTakesTheGlobalsFromTheRefsHeader) {
  static GuestPtr<textengine::MemoryGlobals> mem;
  static GuestPtr<textengine::StylerGlobals> globals;
  ASSERT_EQ(bridge::sxSetUp(&mem, &globals), 0);
  static textengine::MemoryRef ref;
  ref = textengine::sxAllocateNewRef(mem, 4, 1, 0, 0);
  static GuestPtr<char>* slotRef;
  slotRef = ref;
  bridge::stylerTargetFake = RecordTarget;
  Run(styler::kMemoryAddToList, {{4, GuestAddress(&slotRef)}});
  ASSERT_EQ(targetCalls.size(), 1u);
  EXPECT_EQ(uint32_t(targetCalls[0].arguments[0]), mem.bits());
  EXPECT_EQ(uint32_t(targetCalls[0].arguments[1]), GuestAddress(&slotRef));
}

// A "Styler" instruction outside 1..280 reads, writes and pops nothing; inside, the disassembler names it.
TEST_F(StylerCalls, NumbersOutsideTheTableDoNothingAndNamesShowInTheListing) {
  bridge::stylerTargetFake = RecordTarget;
  test::CodeBuilder code;
  code.Emit("Styler").Word(0).Emit("Styler").Word(281).Emit("RTN");
  code.Load();
  Push(0, {{4, 0x11111111}});
  const uint32_t sp = vm::SP;
  vm::Push32(0);
  vm::HandlerLoop();
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(vm::Read32(sp), 0x11111111u);
  EXPECT_TRUE(targetCalls.empty());

  test::CodeBuilder listing;
  listing.Emit("Styler").Word(125).Emit("Styler").Word(263);
  const uint32_t image = listing.Load();
  for (auto [at, name] : {std::pair{image, "sxTextSize"}, std::pair{image + 4, "GrabStylerData"}}) {
    host::ClearTypeLine();
    host::DataCursor = at;
    host::DisassembleInstruction();
    EXPECT_TRUE(std::string(host::TypeLine.text).ends_with(std::string("Styler  ") + name)) << host::TypeLine.text;
  }
}

}  // namespace
