// Records the object code hands a trap through a pointer: one in a freed block, in page zero, or running
// past its block's end is the object code's fault, reported with the trap's name. Inside a guarded run
// the run ends as a bad address does; outside one the call is refused and its frame popped. Records in
// live blocks and in the program's static data, nil and the all-ones marker go through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"
#include "vm/machine_state.h"
#include "vm/run_guard.h"

namespace {

enum : int {
  kPaintRect = 75, kOpenPicture = 119, kRGBForeColor = 152, kNewWindow = 236, kNewCWindow = 237, kNewMenu = 298,
};

alignas(16) uint8_t stack[1024];
Rect staticRect{10, 10, 20, 30};
unsigned char staticTitle[] = "\x05Sales";

class RecordArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetWindowManager();
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    vm::FaultingCall = nullptr;
  }
  void TearDown() override { macshim::ResetWindowManager(); }

  // Reserves the trap's result slot, pushes one value per argument slot (4 bytes for L slots, 2 for the
  // others) and calls the handler; the frame must come back popped to the result slot.
  uint32_t Call(int trap, const std::vector<uint32_t>& arguments) {
    const bridge::FrameShape& frame = bridge::TrapTable[trap].frame;
    EXPECT_EQ(arguments.size(), size_t(frame.slotCount)) << bridge::TrapTable[trap].name;
    vm::SP -= frame.resultSize;
    std::memset(HostPointer(vm::SP), 0xAB, frame.resultSize);
    const uint32_t resultAt = vm::SP;
    size_t i = 0;
    for (uint32_t value : arguments) {
      const bool four = frame.slots[i++] == vm::SlotKind::L;
      four ? vm::Push32(value) : vm::Push16(uint16_t(value));
    }
    bridge::TrapHandlers[trap]();
    EXPECT_EQ(vm::SP, resultAt) << bridge::TrapTable[trap].name << " pops its arguments";
    const uint32_t result = frame.resultSize == 4 ? vm::Read32(resultAt) : frame.resultSize == 2 ? vm::Read16(resultAt) : 0;
    vm::SP = top;
    return result;
  }

  // A pointer to a block that has been given back.
  static uint32_t FreedBlock() {
    Ptr p = NewPtrClear(160);
    const uint32_t address = GuestAddress(p);
    DisposePtr(p);
    return address;
  }

  uint32_t top = 0;
};

TEST_F(RecordArguments, ARecordInAFreedBlockIsRefusedNamingTheTrap) {
  struct Case {
    int trap;
    const char* name;
    bool hasResult;
    std::vector<uint32_t> (*arguments)(uint32_t freed);
  };
  const Case cases[] = {
      {kPaintRect, "PaintRect", false, [](uint32_t f) { return std::vector<uint32_t>{f}; }},
      {kRGBForeColor, "RGBForeColor", false, [](uint32_t f) { return std::vector<uint32_t>{f}; }},
      {kOpenPicture, "OpenPicture", true, [](uint32_t f) { return std::vector<uint32_t>{f}; }},
      {kNewMenu, "NewMenu", true, [](uint32_t f) { return std::vector<uint32_t>{200, f}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vm::FaultingCall = nullptr;
    const uint32_t result = Call(c.trap, c.arguments(FreedBlock()));
    ASSERT_NE(vm::FaultingCall, nullptr);
    EXPECT_STREQ(vm::FaultingCall, c.name);
    if (c.hasResult) EXPECT_EQ(result, 0u) << "a refused call answers nil";
  }
}

// NewWindow's and NewCWindow's storage, bounds and title are each checked; a refused call makes no window.
TEST_F(RecordArguments, TheWindowTrapsRefuseEachStaleRecordAndMakeNoWindow) {
  for (int trap : {kNewWindow, kNewCWindow}) {
    for (int stale = 0; stale < 3; ++stale) {
      SCOPED_TRACE(std::string(bridge::TrapTable[trap].name) + " record " + std::to_string(stale));
      vm::FaultingCall = nullptr;
      const uint32_t freed = FreedBlock();
      const uint32_t window = Call(trap, {stale == 0 ? freed : 0, stale == 1 ? freed : GuestAddress(&staticRect),
                                          stale == 2 ? freed : GuestAddress(staticTitle), 1, 0, 0xFFFFFFFF, 1, 0});
      EXPECT_EQ(window, 0u);
      EXPECT_STREQ(vm::FaultingCall, bridge::TrapTable[trap].name);
      EXPECT_EQ(FrontWindow(), nullptr);
    }
  }
}

TEST_F(RecordArguments, PageZeroAndARecordRunningPastItsBlockAreRefused) {
  Call(kPaintRect, {0x10});
  EXPECT_STREQ(vm::FaultingCall, "PaintRect");

  vm::FaultingCall = nullptr;
  Ptr four = NewPtrClear(4);  // half a rectangle
  Call(kPaintRect, {GuestAddress(four)});
  EXPECT_STREQ(vm::FaultingCall, "PaintRect");
  DisposePtr(four);
}

TEST_F(RecordArguments, LiveRecordsNilAndTheInFrontMarkerGoThrough) {
  Ptr block = NewPtrClear(64);
  std::memcpy(block + 24, &staticRect, sizeof staticRect);  // a record inside a larger block
  Call(kPaintRect, {GuestAddress(block + 24)});
  Call(kPaintRect, {GuestAddress(&staticRect)});
  Call(kRGBForeColor, {0});
  EXPECT_EQ(vm::FaultingCall, nullptr);
  const uint32_t window = Call(kNewCWindow, {0, GuestAddress(&staticRect), GuestAddress(staticTitle), 1, 0, 0xFFFFFFFF, 1, 0});
  EXPECT_NE(window, 0u);
  EXPECT_EQ(vm::FaultingCall, nullptr);
  DisposePtr(block);
}

// In a guarded run, as the machine runs object code, the refusal ends the run as a fault at the record's
// address, the trap named beside it.
TEST_F(RecordArguments, InAGuardedRunTheRefusalEndsTheRunAsABadAddress) {
  static uint32_t freed;
  static bool returned;
  freed = FreedBlock();
  returned = false;
  vm::Push32(freed);
  const vm::RunEnd end = vm::RunGuarded([] {
    bridge::TrapHandlers[kPaintRect]();
    returned = true;
  });
  EXPECT_EQ(end, vm::RunEnd::kFault);
  EXPECT_FALSE(returned);
  EXPECT_EQ(vm::LastFaultAddress, freed);
  EXPECT_STREQ(vm::FaultingCall, "PaintRect");
}

// The arena's answer for a block it answered before follows the block: freed or shrunk, its bytes are no
// longer live.
TEST_F(RecordArguments, TheArenaForgetsABlockItAnsweredForOnceItIsFreedOrShrunk) {
  Ptr p = NewPtrClear(64);
  ASSERT_TRUE(macshim::GuestRangeIsLive(GuestAddress(p) + 40, 8));
  SetPtrSize(p, 32);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_TRUE(macshim::GuestRangeIsLive(GuestAddress(p), 32));
  EXPECT_FALSE(macshim::GuestRangeIsLive(GuestAddress(p) + 40, 8));
  const uint32_t address = GuestAddress(p);
  DisposePtr(p);
  EXPECT_FALSE(macshim::GuestRangeIsLive(address, 1));
}

}  // namespace
