// The event traps on the VM stack: GetNextEvent's sleep from shared variable 217, the wheel ahead of the
// queue, its one result byte and the event log; FlushEvents' masks in 4-byte slots; PostEvent, which does
// nothing; a scripted mouse through Button, StillDown and GetMouse; the clocks.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/console/console.h"
#include "host/debugger/debug_log.h"
#include "support/event_input.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

// Indexes into bridge::TrapHandlers. The tests push arguments as the object code would, call the
// handler directly and compare SP with `top`; events come from PostEvent, the wheel or an input
// script.
enum : int {
  kGetNextEvent = 223, kPostEvent = 225, kFlushEvents = 226, kGetMouse = 228, kButton = 229, kStillDown = 230,
  kTickCount = 233, kGetDateTime = 766,
};

alignas(16) uint8_t stack[1024];
EventRecord record;
Point mouse;

class EventTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    host::ResetConsole();
    host::ResetDebugLog();
    std::memset(stack, 0xCC, sizeof stack);
    // Set after the machine reset, so that the reset cannot replace it. `top` is the level SP must
    // return to once a call's arguments and result slot are gone.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
  }
  void TearDown() override { host::ResetConsole(); }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }

  // GetNextEvent with the mask into `record`, its result slot reserved as 0xA5A5: the fetcher's byte.
  uint8_t GetNextEventTrap(uint16_t mask) {
    vm::SP -= 2;
    vm::Write16(vm::SP, 0xA5A5);
    vm::Push16(mask);
    vm::Push32(GuestAddress(&record));
    Run(kGetNextEvent);
    EXPECT_EQ(vm::SP, top - 2) << "pops 6";
    // Only one byte of the slot is the answer: after a fetched event it holds 01 A5 in memory
    // order, so reading all 16 bits would not give 1.
    EXPECT_EQ(vm::Read8(vm::SP + 1), 0xA5) << "the upper byte is the caller's";
    const uint8_t fetched = vm::Read8(vm::SP);
    vm::SP += 2;
    return fetched;
  }
  // For traps without arguments. The slot is not cleared first and is read whole, so an answer of
  // 1 also shows that the handler wrote the upper byte.
  uint16_t BooleanTrap(int trap) {
    vm::SP -= 2;
    Run(trap);
    EXPECT_EQ(vm::SP, top - 2);
    const uint16_t answer = vm::Read16(vm::SP);
    vm::SP += 2;
    return answer;
  }
  Point GetMouseTrap() {
    vm::Push32(GuestAddress(&mouse));
    Run(kGetMouse);
    EXPECT_EQ(vm::SP, top);
    return mouse;
  }
  static const EventRecord& NewestLogged() {
    // The index is that of the next entry to write, so the newest is one before it; adding the
    // size first lets index 0 wrap to the last entry. Something must have been logged already.
    return host::EventLog[(host::EventLogIndex + host::kEventLogSize - 1) % host::kEventLogSize];
  }

  uint32_t top = 0;
  // Built with the fixture, before SetUp runs, and starts at tick 1000, from which the tests'
  // expected times are counted.
  test::VirtualEventClock clock{1000};
};

TEST_F(EventTraps, GetNextEventSleepsForSharedVariable217OnceThenNotAtAll) {
  // The wait moves the virtual clock from 1000 to 1030, and the trap clears the variable, so the
  // second call returns at the same tick.
  vm::SetShared32(vm::kEventSleepTicks, 30);
  EXPECT_EQ(GetNextEventTrap(everyEvent), 0);
  EXPECT_EQ(TickCount(), 1030u);
  EXPECT_EQ(vm::GetShared32(vm::kEventSleepTicks), 0u);
  EXPECT_EQ(record.what, nullEvent);
  EXPECT_EQ(UInt32(record.when), 1030u);

  EXPECT_EQ(GetNextEventTrap(everyEvent), 0);
  EXPECT_EQ(TickCount(), 1030u);
}

TEST_F(EventTraps, APendingWheelMovementComesFirstAndEveryEventIsLogged) {
  PostEvent(keyDown, 0x0C71);
  // Added after the key, yet fetched before it. The 7 and 9 come back as h and v, the 3 as the
  // message.
  host::AddWheelDelta(120, 7, 9, 3, 0);
  EXPECT_EQ(GetNextEventTrap(everyEvent), 1);
  EXPECT_EQ(record.what, host::kWheelEvent);
  EXPECT_EQ(UInt32(record.message), 3u);
  EXPECT_EQ(record.where.h, 7);
  EXPECT_EQ(record.where.v, 9);
  EXPECT_EQ(std::memcmp(&NewestLogged(), &record, sizeof record), 0);

  EXPECT_EQ(GetNextEventTrap(everyEvent), 1);
  EXPECT_EQ(record.what, keyDown);
  EXPECT_EQ(UInt32(record.message), 0x0C71u);
  EXPECT_EQ(std::memcmp(&NewestLogged(), &record, sizeof record), 0);
  EXPECT_EQ(host::EventLogIndex, 2);

  // The mask is the object code's: a key-down stays queued for a mouse-only fetch.
  PostEvent(keyDown, 0x0061);
  EXPECT_EQ(GetNextEventTrap(mDownMask), 0);
  // Shows that the mouse-only fetch left the key in the queue rather than dropping it.
  EXPECT_EQ(GetNextEventTrap(keyDownMask), 1);
}

TEST_F(EventTraps, FlushEventsReadsTheLowHalfOfEachFourByteSlot) {
  PostEvent(keyDown, 1);
  PostEvent(updateEvt, 2);
  PostEvent(mouseDown, 3);
  // The upper halves are junk that must not count. The first mask says what to remove, the second
  // where to stop: the key goes, the update and the mouse-down behind it stay.
  vm::Push32(0xABCD0000u | everyEvent);
  vm::Push32(0x12340000u | updateMask);
  Run(kFlushEvents);
  EXPECT_EQ(vm::SP, top);
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, updateEvt) << "stopped at the update";

  vm::Push32(everyEvent);
  // With no stop mask the flush runs through the whole queue and takes the mouse-down too.
  vm::Push32(0);
  Run(kFlushEvents);
  EXPECT_EQ(vm::SP, top);
  EXPECT_FALSE(EventAvail(everyEvent, &event));
}

TEST_F(EventTraps, PostEventDoesNothingAndLeavesItsArguments) {
  vm::Push16(keyDown);
  vm::Push32(0x0061);
  const uint32_t entry = vm::SP;
  Run(kPostEvent);
  // The six bytes of arguments stay on the stack; the next SetUp sets SP afresh.
  EXPECT_EQ(vm::SP, entry);
  EventRecord event;
  EXPECT_FALSE(EventAvail(everyEvent, &event));
}

TEST_F(EventTraps, AScriptedMouseDrivesButtonStillDownAndGetMouseInLocalCoordinates) {
  clock.OpenPortAt(20, 10);
  // Each delay counts from the line before: down at 1000, move at 1003, up at 1006.
  ASSERT_TRUE(macshim::SetInputScript("0 down 50 40\n3 move 60 45\n3 up\n", nullptr));
  EXPECT_EQ(BooleanTrap(kButton), 1);
  // The mouse-down has to be taken off the queue first, since StillDown answers false while a
  // mouse event is waiting there.
  EXPECT_EQ(GetNextEventTrap(everyEvent), 1);
  EXPECT_EQ(record.what, mouseDown);
  EXPECT_EQ(record.where.h, 50) << "events keep global coordinates";

  Point local = GetMouseTrap();
  // The port's origin is at (20, 10), so the global point (50, 40) becomes 50 - 20 = 30 and 40 -
  // 10 = 30.
  EXPECT_EQ(local.h, 30);
  EXPECT_EQ(local.v, 30);
  int polls = 0;
  // The limit of 100 ends the loop if the release never arrives.
  while (BooleanTrap(kStillDown) == 1 && polls < 100) {
    local = GetMouseTrap();
    ++polls;
  }
  EXPECT_EQ(polls, 5);  // ticks 1001..1005; the release is due at 1006
  // The last reading follows the move: 60 - 20 = 40 and 45 - 10 = 35.
  EXPECT_EQ(local.h, 40);
  EXPECT_EQ(local.v, 35);
  EXPECT_EQ(BooleanTrap(kButton), 0);
}

TEST_F(EventTraps, TheClocksAreTheVirtualOnes) {
  // Larger than a signed 32-bit integer can hold, so the value must stay unsigned all the way.
  macshim::SetVirtualDateTime(3786825600u);
  vm::SP -= 4;
  Run(kTickCount);
  EXPECT_EQ(vm::Read32(vm::SP), 1000u);
  vm::SP += 4;
  static uint32_t seconds = 0;
  // GetDateTime has no result slot: it answers through the pointer, while TickCount fills the four
  // bytes reserved above.
  vm::Push32(GuestAddress(&seconds));
  Run(kGetDateTime);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(seconds, 3786825600u);
}

}  // namespace
