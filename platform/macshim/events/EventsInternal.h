// What the Event Manager's files share: the input state behind the modifiers and the null event, the
// queue's search for StillDown and WaitMouseUp, and the input script's clock.
#pragma once
#include "macshim/events/Events.h"

namespace macshim::events {

// Input state
EventModifiers CurrentModifiers();
Point MouseLocation();  // global
void ResetInputState();

// The queue: the index of the oldest event of the mask, or -1; removal by index.
int FindQueuedEvent(EventMask mask);
const EventRecord& QueuedEvent(int index);
void RemoveQueuedEvent(int index);
void ResetQueue();

// The input script: plays every line whose time has come; the tick of the next line still to play.
void PlayDueInput();
bool NextInputDue(UInt32* tick);
void ResetInputScript();

}  // namespace macshim::events
