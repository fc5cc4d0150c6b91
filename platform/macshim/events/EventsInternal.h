// What the Event Manager's files share: the input state behind the modifiers, the null event and the
// auto-key events, the queue's search for StillDown and WaitMouseUp, and the input script's clock.
#pragma once
#include "macshim/events/Events.h"

namespace macshim::events {

// Input state. A modifier key alone makes no event and does not repeat.
constexpr bool IsModifierKey(UInt8 keyCode) { return keyCode >= kCommandKeyCode && keyCode <= kControlKeyCode; }
EventModifiers CurrentModifiers();
Point MouseLocation();  // global
// The held key's repeat: whether one is due now (and its message), and when the next one comes.
bool AutoKeyDue(UInt32* message);
void AutoKeyTaken();
bool NextAutoKeyDue(UInt32* tick);
void ResetInputState();

// The queue: the index of the oldest event of the mask, or -1; removal by index.
int FindQueuedEvent(EventMask mask);
const EventRecord& QueuedEvent(int index);
void RemoveQueuedEvent(int index);
void ResetQueue();
// PostEvent with the event's place given instead of the mouse's.
OSErr PostEventAt(EventKind kind, UInt32 message, Point where);

// The input script: plays every line whose time has come; the tick of the next line still to play.
void PlayDueInput();
bool NextInputDue(UInt32* tick);
void ResetInputScript();

// Keys pressed through Windows messages (VirtualKeys.cpp): a key that waits for its character is typed
// with its own; and back to the start.
void TypeWaitingKey();
void ResetVirtualKeys();

}  // namespace macshim::events
