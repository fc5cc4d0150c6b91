// The Event Manager's queue: order and masks, peeking, flushing up to a stop mask, the system event mask,
// a full queue, null events, and waits on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "support/event_input.h"

namespace {

// Fills the event queue with PostEvent, simulated keys or an input script and reads it back under
// different masks. Drain takes out what one mask matches, so a second Drain with a wider mask
// shows what the first left behind and in which order. Messages serve as labels that tell events
// of one kind apart. The virtual clock starts at 1000 ticks, which lets the tests name exact event
// times and wait lengths.
class EventQueue : public ::testing::Test {
 protected:
  // The kinds and messages GetNextEvent hands out for the mask, until it finds none.
  static std::vector<std::pair<EventKind, UInt32>> Drain(EventMask mask) {
    std::vector<std::pair<EventKind, UInt32>> out;
    // The null event that ends the loop is not recorded.
    EventRecord event;
    while (GetNextEvent(mask, &event)) out.push_back({event.what, UInt32(event.message)});
    return out;
  }
  using Events = std::vector<std::pair<EventKind, UInt32>>;
  test::VirtualEventClock clock{1000};
};

TEST_F(EventQueue, EventsComeBackInOrderAndRespectTheMask) {
  PostEvent(keyDown, 1);
  PostEvent(mouseDown, 2);
  PostEvent(keyDown, 3);
  PostEvent(updateEvt, 4);
  // Events 1 and 3 are picked from around event 2, which keeps its place before event 4.
  EXPECT_EQ(Drain(keyDownMask), (Events{{keyDown, 1}, {keyDown, 3}}));
  EXPECT_EQ(Drain(everyEvent), (Events{{mouseDown, 2}, {updateEvt, 4}}));
}

TEST_F(EventQueue, PostedEventsCarryTimeMouseAndModifiers) {
  macshim::MoveMouseTo({40, 30});
  // A modifier key posts no event of its own; it only shows in the modifiers of later ones.
  macshim::PressKey(kShiftKeyCode, 0);
  PostEvent(keyDown, 0x0061);
  macshim::AdvanceVirtualTicks(5);
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  // An event is stamped when posted, so reading it five ticks later still gives 1000.
  EXPECT_EQ(UInt32(event.when), 1000u);
  EXPECT_EQ(event.where.v, 40);
  EXPECT_EQ(event.where.h, 30);
  // btnState is set while the mouse button is up.
  EXPECT_EQ(event.modifiers, shiftKey | btnState);

  // None left: a null event of now, false.
  EXPECT_FALSE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, nullEvent);
  EXPECT_EQ(UInt32(event.message), 0u);
  EXPECT_EQ(UInt32(event.when), 1005u);
  EXPECT_EQ(event.where.h, 30);
}

TEST_F(EventQueue, EventAvailPeeksWithoutTaking) {
  PostEvent(mouseDown, 7);
  EventRecord event;
  EXPECT_FALSE(EventAvail(keyDownMask, &event));
  EXPECT_EQ(event.what, nullEvent);
  ASSERT_TRUE(EventAvail(mDownMask, &event));
  EXPECT_EQ(UInt32(event.message), 7u);
  ASSERT_TRUE(EventAvail(everyEvent, &event));
  // One copy comes out after two successful peeks.
  EXPECT_EQ(Drain(everyEvent), (Events{{mouseDown, 7}}));
}

TEST_F(EventQueue, FlushEventsStopsAtTheFirstEventOfTheStopMask) {
  struct Case {
    EventMask which, stop;
    Events left;
  };
  // In the fourth case the flush removes mouse-down 2 and stops at update 4, so mouse-down 5
  // survives. In the last the first event already matches the stop mask, so nothing is removed.
  for (const Case& c : {Case{everyEvent, 0, {}},
                        Case{keyDownMask, 0, {{mouseDown, 2}, {updateEvt, 4}, {mouseDown, 5}}},
                        Case{everyEvent, updateMask, {{updateEvt, 4}, {keyDown, 3}, {mouseDown, 5}}},
                        Case{mDownMask, updateMask, {{keyDown, 1}, {updateEvt, 4}, {keyDown, 3}, {mouseDown, 5}}},
                        Case{everyEvent, keyDownMask, {{keyDown, 1}, {mouseDown, 2}, {updateEvt, 4}, {keyDown, 3},
                                                       {mouseDown, 5}}}}) {
    // Without this, what one case leaves would show up in the next.
    macshim::ResetEvents();
    PostEvent(keyDown, 1);
    PostEvent(mouseDown, 2);
    PostEvent(updateEvt, 4);
    PostEvent(keyDown, 3);
    PostEvent(mouseDown, 5);
    FlushEvents(c.which, c.stop);
    EXPECT_EQ(Drain(everyEvent), c.left) << std::hex << c.which << " " << c.stop;
  }
}

TEST_F(EventQueue, TheSystemEventMaskRefusesKindsItLeavesOut) {
  EXPECT_EQ(macshim::CurrentEventMask(), everyEvent & ~keyUpMask);
  EXPECT_EQ(PostEvent(keyUp, 1), evtNotEnb);
  macshim::PressKey(0x00, 'a');
  macshim::ReleaseKey(0x00, 'a');  // no key-up event at start
  EXPECT_EQ(Drain(everyEvent), (Events{{keyDown, 0x0061}}));

  SetEventMask(everyEvent);
  EXPECT_EQ(PostEvent(keyUp, 1), noErr);
  EXPECT_EQ(PostEvent(kHighLevelEvent, 2), noErr);
  // The system mask works at posting time only: event 3 is refused, while event 2, queued before
  // the change, can still be read.
  SetEventMask(everyEvent & ~highLevelEventMask);
  EXPECT_EQ(PostEvent(kHighLevelEvent, 3), evtNotEnb);
  EXPECT_EQ(Drain(everyEvent & ~highLevelEventMask), (Events{{keyUp, 1}}));
  EXPECT_EQ(Drain(highLevelEventMask), (Events{{kHighLevelEvent, 2}}));
}

TEST_F(EventQueue, AFullQueueDropsItsOldestEvent) {
  // Two posts too many push out messages 0 and 1, so the queue runs from 2 to capacity plus 1.
  for (int i = 0; i < macshim::kEventQueueCapacity + 2; ++i) PostEvent(keyDown, UInt32(i));
  Events left = Drain(everyEvent);
  ASSERT_EQ(left.size(), size_t(macshim::kEventQueueCapacity));
  EXPECT_EQ(left.front().second, 2u);
  EXPECT_EQ(left.back().second, UInt32(macshim::kEventQueueCapacity + 1));
}

TEST_F(EventQueue, WaitNextEventMovesTheVirtualClockInsteadOfSleeping) {
  EventRecord event;
  EXPECT_FALSE(WaitNextEvent(everyEvent, &event, 30, nullptr));
  EXPECT_EQ(TickCount(), 1030u);
  EXPECT_EQ(event.what, nullEvent);
  EXPECT_EQ(UInt32(event.when), 1030u);

  // An event of another kind does not end the wait; one of the mask comes back at once.
  PostEvent(mouseDown, 1);
  // The waiting mouse-down does not match, so the full ten ticks pass, from 1030 to 1040.
  EXPECT_FALSE(WaitNextEvent(keyDownMask, &event, 10, nullptr));
  EXPECT_EQ(TickCount(), 1040u);
  EXPECT_TRUE(WaitNextEvent(everyEvent, &event, 10, nullptr));
  EXPECT_EQ(TickCount(), 1040u);
  EXPECT_EQ(event.what, mouseDown);
}

TEST_F(EventQueue, WaitNextEventWakesForAScriptedEventWithinItsSleep) {
  ASSERT_TRUE(macshim::SetInputScript("12 key x\n", nullptr));
  EventRecord event;
  // The key is due 12 ticks in, so the wait ends at 1012 instead of 1060.
  ASSERT_TRUE(WaitNextEvent(keyDownMask, &event, 60, nullptr));
  EXPECT_EQ(TickCount(), 1012u);
  // The character is in the low byte of the message, with the key code above it.
  EXPECT_EQ(UInt32(event.message) & 0xFF, UInt32('x'));
  EXPECT_EQ(UInt32(event.when), 1012u);
}

}  // namespace
