// The event queue, oldest first, and the calls that take events from it or wait for them.
//
// A wait moves the virtual clock to the next moment something can happen (the end of the sleep, the next
// line of the input script, the next repeat of a held key, the idle task's next run) instead of sleeping.
// On the real clock it waits in the Windows stand-in, which also serves a second start of the program, and
// a wake-up from there ends the wait early. While a quit request is pending (the console turns it into
// Command-Q) the wait sleeps instead, so that object code polling for events does not spin.
#include <algorithm>
#include <cstring>

#include "macshim/events/EventsInternal.h"
#include "macshim/osutils/OSUtils.h"
#include "win/event_wait.h"

namespace macshim {
namespace {

constexpr EventMask kStartEventMask = everyEvent & ~keyUpMask;
constexpr UInt32 kLongestWaitTicks = 60 * 60;

EventRecord queue[kEventQueueCapacity];
int queued = 0;
EventMask systemEventMask = kStartEventMask;
WindowEventSource windowEvents = nullptr;
IdleTask idleTask;
bool idleTaskRunning = false;

void FillEvent(EventRecord* event, EventKind kind, UInt32 message) {
  event->what = kind;
  event->message = message;
  event->when = TickCount();
  event->where = events::MouseLocation();
  event->modifiers = events::CurrentModifiers();
}

// A pending activate or deactivate event; else the oldest event of the mask into `event`, taken off the
// queue unless only peeked at; else the held key's repeat when it is due; else an update event; else a
// null event.
bool TakeEvent(EventMask mask, EventRecord* event, bool remove) {
  events::PlayDueInput();
  RunIdleTask();
  if (windowEvents && windowEvents(WindowEventKind::Activate, mask, event, remove)) return true;
  const int index = events::FindQueuedEvent(mask);
  if (index < 0) {
    UInt32 message = 0;
    const bool repeat = (mask & autoKeyMask) && events::AutoKeyDue(&message);
    if (!repeat && windowEvents && windowEvents(WindowEventKind::Update, mask, event, remove)) return true;
    FillEvent(event, repeat ? autoKey : nullEvent, message);
    if (repeat && remove) events::AutoKeyTaken();
    return repeat;
  }
  *event = queue[index];
  if (remove) events::RemoveQueuedEvent(index);
  return true;
}

// Lets up to `ticks` pass; false when something from outside ended the pause early. A long sleep is
// waited on in parts, and the caller's loop waits the rest.
bool Pause(UInt32 ticks, bool quitPending) {
  if (VirtualClockOn()) {
    AdvanceVirtualTicks(ticks);
    return true;
  }
  const UInt32 part = std::min(ticks, kLongestWaitTicks);
  if (quitPending) {
    Delay(part, nullptr);
    return true;
  }
  return !win::WaitForEvents(int((part * 1000 + 59) / 60));
}

}  // namespace

namespace events {

int FindQueuedEvent(EventMask mask) {
  for (int i = 0; i < queued; ++i)
    if (EventMaskOf(queue[i].what) & mask) return i;
  return -1;
}

const EventRecord& QueuedEvent(int index) { return queue[index]; }

void RemoveQueuedEvent(int index) {
  std::copy(queue + index + 1, queue + queued, queue + index);
  --queued;
}

void ResetQueue() {
  queued = 0;
  systemEventMask = kStartEventMask;
}

}  // namespace events

EventMask CurrentEventMask() { return systemEventMask; }

void SetWindowEventSource(WindowEventSource source) { windowEvents = source; }

void SetIdleTask(IdleTask task) { idleTask = task; }

void RunIdleTask() {
  if (!idleTask.run || idleTaskRunning) return;
  idleTaskRunning = true;
  idleTask.run();
  idleTaskRunning = false;
}

OSErr events::PostEventAt(EventKind kind, UInt32 message, Point where) {
  if (OSErr status = PostEvent(kind, message)) return status;
  queue[queued - 1].where = where;
  return noErr;
}

OSErr PostHighLevelEvent(UInt32 eventClass, UInt32 eventID) {
  if (OSErr status = PostEvent(kHighLevelEvent, eventClass)) return status;
  std::memcpy(&queue[queued - 1].where, &eventID, sizeof eventID);
  return noErr;
}

void ResetEvents() {
  events::ResetQueue();
  events::ResetInputState();
  events::ResetInputScript();
  events::ResetVirtualKeys();
  idleTask = IdleTask{};
}

}  // namespace macshim

using namespace macshim;

OSErr PostEvent(EventKind eventNum, UInt32 eventMsg) {
  if (!(EventMaskOf(eventNum) & systemEventMask)) return evtNotEnb;
  if (queued == kEventQueueCapacity) events::RemoveQueuedEvent(0);
  FillEvent(&queue[queued++], eventNum, eventMsg);
  return noErr;
}

void FlushEvents(EventMask whichMask, EventMask stopMask) {
  events::PlayDueInput();
  int i = 0;
  while (i < queued && !(EventMaskOf(queue[i].what) & stopMask)) {
    if (EventMaskOf(queue[i].what) & whichMask)
      events::RemoveQueuedEvent(i);
    else
      ++i;
  }
}

void SetEventMask(EventMask mask) { systemEventMask = mask; }

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) { return TakeEvent(eventMask, theEvent, true); }

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) { return TakeEvent(eventMask, theEvent, false); }

Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle) {
  const bool quitPending = win::QuitSignalReceived();
  const UInt32 start = TickCount();
  while (!TakeEvent(eventMask, theEvent, true)) {
    const UInt32 now = TickCount();
    const UInt32 waited = now - start;
    if (waited >= sleep) return false;
    UInt32 ticks = sleep - waited;
    // Wake for the next scripted input and the next repeat of a held key.
    auto wakeAt = [&](UInt32 due) { ticks = std::min(ticks, UInt32(std::max<SInt32>(SInt32(due - now), 1))); };
    UInt32 due;
    if (events::NextInputDue(&due)) wakeAt(due);
    if ((eventMask & autoKeyMask) && events::NextAutoKeyDue(&due)) wakeAt(due);
    if (idleTask.nextDue && idleTask.nextDue(&due)) wakeAt(due);
    if (!Pause(ticks, quitPending)) return TakeEvent(eventMask, theEvent, true);
  }
  return true;
}
