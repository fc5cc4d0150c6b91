// The mouse and the keyboard: the state that raw input moves and the calls that read it, and the
// repeats of a held key.
//
// On the virtual clock nothing moves by itself, so a loop that polls the button would wait forever for a
// scripted release: each poll of the button (Button, StillDown, WaitMouseUp) lets one tick pass there.
#include <cstring>

#include "macshim/events/EventsInternal.h"
#include "macshim/osutils/OSUtils.h"

namespace macshim {
namespace {

Point mouse = {0, 0};
bool buttonDown = false;
UInt8 heldKeys[16] = {};

// The last key pressed (not a modifier) repeats while it is held: first after the key threshold, then
// every repeat threshold.
struct RepeatingKey {
  bool held;
  UInt32 message;
  UInt32 due;  // tick of the next auto-key event
};
RepeatingKey repeating = {};
UInt32 caretTicks = kCaretTicks;  // what GetCaretTime answers

bool KeyHeld(UInt8 keyCode) { return (heldKeys[(keyCode & 0x7F) >> 3] >> (keyCode & 7)) & 1; }

void SetKeyHeld(UInt8 keyCode, bool held) {
  UInt8& byte = heldKeys[(keyCode & 0x7F) >> 3];
  const UInt8 bit = UInt8(1u << (keyCode & 7));
  byte = held ? UInt8(byte | bit) : UInt8(byte & ~bit);
}

void LetPollTickPass() {
  if (VirtualClockOn()) AdvanceVirtualTicks(1);
}

}  // namespace

namespace events {

EventModifiers CurrentModifiers() {
  EventModifiers modifiers = buttonDown ? 0 : btnState;
  const struct {
    UInt8 keyCode;
    EventModifiers flag;
  } kModifierKeys[] = {{kCommandKeyCode, cmdKey},     {kShiftKeyCode, shiftKey},    {kCapsLockKeyCode, alphaLock},
                       {kOptionKeyCode, optionKey}, {kControlKeyCode, controlKey}};
  for (const auto& key : kModifierKeys)
    if (KeyHeld(key.keyCode)) modifiers |= key.flag;
  return modifiers;
}

Point MouseLocation() { return mouse; }

bool NextAutoKeyDue(UInt32* tick) {
  if (!repeating.held) return false;
  *tick = repeating.due;
  return true;
}

bool AutoKeyDue(UInt32* message) {
  if (!repeating.held || SInt32(TickCount() - repeating.due) < 0) return false;
  *message = repeating.message;
  return true;
}

void AutoKeyTaken() { repeating.due = TickCount() + UInt32(kKeyRepeatTicks); }

void ResetInputState() {
  mouse = {0, 0};
  buttonDown = false;
  std::memset(heldKeys, 0, sizeof heldKeys);
  repeating = {};
  caretTicks = kCaretTicks;
}

}  // namespace events

void MoveMouseTo(Point global) { mouse = global; }

void PressButton() {
  buttonDown = true;
  PostEvent(mouseDown, 0);
}

void ReleaseButton() {
  buttonDown = false;
  PostEvent(mouseUp, 0);
}

// A modifier key alone makes no event; it only changes the modifiers of the events after it.
void PressKey(UInt8 keyCode, UInt8 charCode) {
  SetKeyHeld(keyCode, true);
  if (events::IsModifierKey(keyCode)) return;
  const UInt32 message = UInt32(keyCode & 0x7F) << 8 | charCode;
  PostEvent(keyDown, message);
  repeating = {true, message, TickCount() + UInt32(kKeyThresholdTicks)};
}

void ReleaseKey(UInt8 keyCode, UInt8 charCode) {
  SetKeyHeld(keyCode, false);
  if (events::IsModifierKey(keyCode)) return;
  PostEvent(keyUp, UInt32(keyCode & 0x7F) << 8 | charCode);
  if ((repeating.message >> 8) == (keyCode & 0x7Fu)) repeating.held = false;
}

}  // namespace macshim

using namespace macshim;

Boolean Button() {
  events::PlayDueInput();
  const bool down = buttonDown;
  LetPollTickPass();
  return down;
}

Boolean StillDown() {
  events::PlayDueInput();
  const bool down = buttonDown && events::FindQueuedEvent(mDownMask | mUpMask) < 0;
  LetPollTickPass();
  return down;
}

Boolean WaitMouseUp() {
  events::PlayDueInput();
  const int next = events::FindQueuedEvent(mDownMask | mUpMask);
  if (next >= 0 && events::QueuedEvent(next).what == mouseUp) events::RemoveQueuedEvent(next);
  const bool down = buttonDown && next < 0;
  LetPollTickPass();
  return down;
}

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  events::PlayDueInput();
  Point where = mouse;
  GlobalToLocal(&where);
  *mouseLoc = where;
}

void GetGlobalMouse(Point* globalMouse) {
  if (!globalMouse) return;
  events::PlayDueInput();
  *globalMouse = mouse;
}

bool macshim::StillTrackingMouse() {
  if (!Button()) {
    WaitMouseUp();
    return false;
  }
  if (!InputMayArrive()) return false;
  if (!VirtualClockOn()) {
    UInt32 ticks;
    Delay(1, &ticks);
  }
  return true;
}

Point macshim::FollowMouseWith(Point start, void (*moved)(Point, void*), void* context) {
  Point last = start;
  for (;;) {
    EventRecord up;
    if (GetNextEvent(mUpMask, &up)) return up.where;
    if (!Button()) return last;
    const Point now = events::MouseLocation();
    if (now.h != last.h || now.v != last.v) {
      last = now;
      moved(now, context);
    }
    if (!InputMayArrive()) return last;
    if (!VirtualClockOn()) {
      UInt32 ticks;
      Delay(1, &ticks);
    }
  }
}

Point macshim::MouseInPort(GrafPtr port) {
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  if (port) MacSetPort(port);
  Point where;
  GetMouse(&where);
  MacSetPort(saved.get());
  return where;
}

void GetKeys(KeyMap theKeys) {
  if (!theKeys) return;
  events::PlayDueInput();
  std::memcpy(theKeys, heldKeys, sizeof heldKeys);
}

UInt32 GetDblTime() { return kDoubleClickTicks; }
UInt32 GetCaretTime() { return caretTicks; }
void ShimTest_SetCaretTime(UInt32 ticks) { caretTicks = ticks; }
SInt16 LMGetKeyThresh() { return kKeyThresholdTicks; }
SInt16 LMGetKeyRepThresh() { return kKeyRepeatTicks; }
