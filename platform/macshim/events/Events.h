// The Event Manager stand-in: the event queue with its masks, the mouse and keyboard state, and the
// waits on the tick clock (TickCount and GetDateTime are the OS clocks of OSUtils.h, real or virtual).
//
// Input reaches it from four places, all through the raw-input calls at the bottom: a display back end
// when there is one, an input script (a text file of timed mouse and key events, for headless runs and
// tests), the Windows messages of the host's window procedures (session/ShimMessages.h), and tests
// posting directly.
//
// A held key repeats as auto-key events (after LMGetKeyThresh ticks, then every LMGetKeyRepThresh), made
// when the queue holds nothing for the caller.
//
// Honest limits: WaitNextEvent does not read its mouse region, so it makes no mouse-moved events.
#pragma once
#include <string>
#include <type_traits>

#include "macshim/MacTypes.h"
#include "macshim/quickdraw/Quickdraw.h"

typedef UInt16 EventKind;
typedef UInt16 EventMask;
typedef UInt16 EventModifiers;

#pragma pack(push, 2)
struct EventRecord {
  EventKind what;
  UInt32 message;
  UInt32 when;  // ticks
  Point where;  // global coordinates
  EventModifiers modifiers;
};
#pragma pack(pop)
static_assert(sizeof(EventRecord) == 16);
static_assert(offsetof(EventRecord, message) == 2 && offsetof(EventRecord, when) == 6);
static_assert(offsetof(EventRecord, where) == 10 && offsetof(EventRecord, modifiers) == 14);

// 128 keys, one bit each: key code k is bit (k & 7) of byte k >> 3.
typedef UInt32 KeyMap[4];

enum : EventKind {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23,
};

enum : EventMask {
  mDownMask = 1 << mouseDown,
  mUpMask = 1 << mouseUp,
  keyDownMask = 1 << keyDown,
  keyUpMask = 1 << keyUp,
  autoKeyMask = 1 << autoKey,
  updateMask = 1 << updateEvt,
  diskMask = 1 << diskEvt,
  activMask = 1 << activateEvt,
  highLevelEventMask = 0x0400,  // kind 23 has no bit of its own
  osMask = 1 << osEvt,
  everyEvent = 0xFFFF,
};

enum : EventModifiers {
  activeFlag = 0x0001,
  btnState = 0x0080,  // set while the button is up
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

// Key codes of the keys that have no character of their own, and of the modifier keys.
enum : UInt8 {
  kReturnKeyCode = 0x24,
  kTabKeyCode = 0x30,
  kSpaceKeyCode = 0x31,
  kDeleteKeyCode = 0x33,
  kEscapeKeyCode = 0x35,
  kCommandKeyCode = 0x37,
  kShiftKeyCode = 0x38,
  kCapsLockKeyCode = 0x39,
  kOptionKeyCode = 0x3A,
  kControlKeyCode = 0x3B,
  kEnterKeyCode = 0x4C,
  kLeftArrowKeyCode = 0x7B,
  kRightArrowKeyCode = 0x7C,
  kDownArrowKeyCode = 0x7D,
  kUpArrowKeyCode = 0x7E,
};

constexpr EventMask EventMaskOf(EventKind kind) {
  return kind == kHighLevelEvent ? EventMask(highLevelEventMask) : kind < 16 ? EventMask(1u << kind) : EventMask(0);
}

enum : OSErr { evtNotEnb = 1 };

// The queue. A call that finds no event fills the record as a null event (time, mouse, modifiers) and
// answers false.
Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent);
// Waits up to `sleep` ticks for an event of the mask; the virtual clock is moved instead of waited on.
// The mouse region is not read.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn);
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent);  // the same, leaving the event queued
// Queues an event with the current time, mouse and modifiers; evtNotEnb for a kind the system event mask
// leaves out. A full queue drops its oldest event.
OSErr PostEvent(EventKind eventNum, UInt32 eventMsg);
// Removes the events of `whichMask`, from the oldest on, up to the first event of `stopMask`.
void FlushEvents(EventMask whichMask, EventMask stopMask);
// The kinds PostEvent and the input accept (everything but key-ups at start).
void SetEventMask(EventMask mask);

// The mouse and the keyboard
Boolean Button();
Boolean StillDown();    // the button is down and no mouse event waits in the queue
Boolean WaitMouseUp();  // the same, and takes a waiting mouse-up off the queue
void GetMouse(Point* mouseLoc);  // local coordinates of the current port
void GetGlobalMouse(Point* globalMouse);
void GetKeys(KeyMap theKeys);
UInt32 GetDblTime();       // ticks
UInt32 GetCaretTime();     // ticks between two blinks of a caret
SInt16 LMGetKeyThresh();   // ticks before a held key repeats
SInt16 LMGetKeyRepThresh();

// Test control (not a Toolbox call): what GetCaretTime answers until the next reset.
void ShimTest_SetCaretTime(UInt32 ticks);

namespace macshim {

constexpr int kEventQueueCapacity = 64;
constexpr UInt32 kDoubleClickTicks = 30;
constexpr SInt16 kKeyThresholdTicks = 24;
constexpr SInt16 kKeyRepeatTicks = 6;
constexpr UInt32 kCaretTicks = 32;

EventMask CurrentEventMask();

// Queues a high-level event (kind 23) as the Apple Event Manager posts one: the event class in the
// message and the event id in the where field, where the application hands them back. evtNotEnb when the
// event mask leaves high-level events out.
OSErr PostHighLevelEvent(UInt32 eventClass, UInt32 eventID);

// ---- Raw input: what the display back end and the input script report --------------------------------------
// Each change posts its event (a key-up only while the event mask takes them) and moves the state that
// Button, GetMouse, GetKeys and the modifiers read.
void MoveMouseTo(Point global);
void PressButton();
void ReleaseButton();
void PressKey(UInt8 keyCode, UInt8 charCode);
void ReleaseKey(UInt8 keyCode, UInt8 charCode);
// A display back end's poll, called wherever the Event Manager reads input (the event calls, Button,
// StillDown, WaitMouseUp, GetMouse, GetKeys) before the input script plays, so that what waits at the
// desktop arrives also in loops that never wait; it reports through the calls above. nil: none.
void SetInputPoll(void (*poll)());

// ---- The input script -----------------------------------------------------------------------------------------
// One event per line, after a delay in ticks from the line before (the first line: from loading):
//
//   <ticks> move <h> <v>          the mouse to a global point
//   <ticks> down [<h> <v>]        the button pressed (where the mouse is, or after moving it there)
//   <ticks> up [<h> <v>]          the button released
//   <ticks> key <key> [<modifier> ...]   a keystroke: modifiers pressed, the key pressed and released
//   <ticks> keydown <key>         a key, or a modifier, pressed and held
//   <ticks> keyup <key>           and released
//
// <key> is one printable character, a name (return, enter, tab, space, delete, escape, left, right, up,
// down) or a modifier (command, shift, option, control, capslock). Blank lines and lines starting with #
// are skipped. Each line comes due when the clock reaches its time; the Event Manager's calls play what
// is due before they look at the queue.
//
// The script replaces any earlier one; a script with a bad line is refused whole, and `error` says which
// line and why.
bool SetInputScript(const std::string& text, std::string* error);
bool LoadInputScript(const char* path, std::string* error);
bool InputScriptPending();  // lines not yet played
// True while input may still come from outside: lines of the input script are left, or a display back
// end reports the desktop's (SetInputPoll). A loop that waits for the button to go up ends when false.
bool InputMayArrive();
// One step of a loop that follows the mouse while its button is held (a control's part, a list's cells):
// false once the button is up (its mouse-up taken off the queue: it belongs to the tracking) or nothing is
// left that could let it go; true after a tick has passed on the real clock.
bool StillTrackingMouse();
// Follows the mouse while its button is held, calling `moved` with each new global position; where the
// button went up (the start when it was already up; where the mouse is once nothing is left that could
// let it go).
Point FollowMouseWith(Point start, void (*moved)(Point global, void* context), void* context);
template <class F>
Point FollowMouse(Point start, F&& moved) {
  return FollowMouseWith(start, [](Point p, void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(p); }, &moved);
}
// The mouse in a port's local coordinates (nil: the current port's), the current port left as it was.
Point MouseInPort(GrafPtr port);

// ---- The idle task -------------------------------------------------------------------------------------------
// Work that goes on while the program waits for events (a playing movie's due frames): every call that
// looks at the queue runs it first, and a wait wakes when its next run comes due. `nextDue` answers false
// when it has nothing due. One task; nil members: none.
struct IdleTask {
  void (*run)() = nullptr;
  bool (*nextDue)(UInt32* tick) = nullptr;
};
void SetIdleTask(IdleTask task);
// Runs the task now (not within itself): for loops that wait without the Event Manager.
void RunIdleTask();

// ---- The Window Manager's events ------------------------------------------------------------------------------
// Activate, deactivate and update events are not queued: the Window Manager keeps them and hands them out
// when asked. Activate and deactivate events come before every queued event, update events after all of
// them (and after a due auto-key), as on the Macintosh. `remove` false only peeks.
enum class WindowEventKind { Activate, Update };
using WindowEventSource = bool (*)(WindowEventKind kind, EventMask mask, EventRecord* event, bool remove);
void SetWindowEventSource(WindowEventSource source);

// Back to the start: empty queue, mouse at 0,0 and up, no key held, no script, no idle task, the start-up
// event mask, the standard caret time.
void ResetEvents();

}  // namespace macshim
