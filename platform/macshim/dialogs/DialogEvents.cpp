// Dialog events: which events belong to a dialog, what DialogSelect does with each, and ModalDialog's
// loop over the mouse and keyboard.
//
// ModalDialog takes only mouse and key events from the queue, so that update and activate events of the
// application's other windows wait for the application; the dialog's own updates it draws itself. It
// never waits for input that cannot come: without a desktop window and without an input script still
// playing, an empty queue answers the default item, as a person pressing Return would.
#include "macshim/controls/Controls.h"
#include "macshim/dialogs/DialogsInternal.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/osutils/OSUtils.h"
#include "win/trace.h"

namespace macshim::dialogs {
namespace {

constexpr UInt8 kTabCharCode = 0x09;
constexpr UInt8 kEnterCharCode = 0x03;
constexpr UInt32 kFlashTicks = 8;

DialogState* FrontDialog() { return Find(FrontWindow()); }

// The frontmost visible dialog: the front window, or the first dialog behind the windows in front of it.
DialogState* ModalDialogState() {
  for (WindowPtr w = GetWindowList(); w; w = MacGetNextWindow(w))
    if (MacIsWindowVisible(w))
      if (DialogState* state = Find(w)) return state;
  return nullptr;
}

Point LocalPoint(DialogPtr dialog, Point global) {
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(dialog);
  GlobalToLocal(&global);
  MacSetPort(saved.get());
  return global;
}

// The next edit text item after the current one, round to the first.
DialogItemIndex NextEditItem(const DialogState& state) {
  const SInt16 count = ItemCount(state);
  const DialogItemIndex current = EditItem(state);
  for (SInt16 step = 1; step <= count; ++step) {
    const DialogItemIndex n = DialogItemIndex((current - 1 + step) % count + 1);
    const ItemEntry* entry = Item(state, n);
    if (entry && KindOf(*entry) == editText) return n;
  }
  return current;
}

bool Click(DialogState& state, const EventRecord& event, DialogItemIndex* itemHit) {
  const DialogPtr dialog = AsDialog(state);
  const Point where = LocalPoint(dialog, event.where);
  const DialogItemIndex n = DialogItemIndex(FindDialogItem(dialog, where) + 1);
  const ItemEntry* found = Item(state, n);
  if (!found) return false;
  const ItemEntry entry = *found;
  const UInt8 kind = KindOf(entry);
  if (IsControlKind(kind)) {
    ControlHandle control = reinterpret_cast<ControlHandle>(entry.handle.get());
    if (!IsLiveControl(control)) return false;
    // (ControlActionUPP)-1: the control's own action procedure, when it is a registered native one.
    if (TrackControl(control, where, reinterpret_cast<ControlActionUPP>(~uintptr_t(0))) == kControlNoPart)
      return false;
  } else if (kind == editText && EditRecord(state)) {
    FocusEditItem(state, n);
    TEClick(where, (event.modifiers & shiftKey) != 0, EditRecord(state));
    StoreEditText(state);
  }
  if (!Enabled(entry)) return false;
  *itemHit = n;
  return true;
}

bool Key(DialogState& state, const EventRecord& event, DialogItemIndex* itemHit) {
  const DialogItemIndex n = EditItem(state);
  if (!n || (event.modifiers & cmdKey)) return false;
  const UInt8 key = UInt8(event.message & 0xFF);
  if (key == kTabCharCode) {
    FocusEditItem(state, NextEditItem(state));
    return false;
  }
  TEKey(CharParameter(key), EditRecord(state));
  StoreEditText(state);
  const ItemEntry* entry = Item(state, n);
  if (!entry || !Enabled(*entry)) return false;
  *itemHit = n;
  return true;
}

void Activate(DialogState& state, bool active) {
  TEHandle te = EditRecord(state);
  if (!te || !EditItem(state)) return;
  if (active)
    TEActivate(te);
  else
    TEDeactivate(te);
}

// Return or Enter, without the command key, when the default item is an enabled item.
bool AnswersDefault(const DialogState& state, const EventRecord& event) {
  if (event.what != keyDown && event.what != autoKey) return false;
  const UInt8 key = UInt8(event.message & 0xFF);
  if ((key != kReturnCharCode && key != kEnterCharCode) || (event.modifiers & cmdKey)) return false;
  const ItemEntry* entry = Item(state, DefaultItem(state));
  return entry && Enabled(*entry);
}

// The default button shows that it was pressed.
void Flash(DialogState& state, DialogItemIndex n) {
  const ItemEntry* entry = Item(state, n);
  if (!entry || !IsControlKind(KindOf(*entry))) return;
  ControlHandle control = reinterpret_cast<ControlHandle>(entry->handle.get());
  if (!IsLiveControl(control)) return;
  HiliteControl(control, kControlButtonPart);
  UInt32 ticks;
  Delay(kFlashTicks, &ticks);
  HiliteControl(control, kControlNoPart);
}

}  // namespace

DialogItemIndex DefaultItem(const DialogState& state) {
  const SInt16 count = ItemCount(state);
  const SInt16 item = state.record->aDefItem;
  if (item >= 1 && item <= count) return item;
  return count > 0 ? 1 : 0;
}

}  // namespace macshim::dialogs

using namespace macshim;
using namespace macshim::dialogs;

Boolean IsDialogEvent(const EventRecord* theEvent) {
  if (!theEvent) return false;
  switch (theEvent->what) {
    case activateEvt:
    case updateEvt:
      return Find(HostPointer<GrafPort>(theEvent->message)) != nullptr;
    case mouseDown: {
      const WindowPtr front = FrontWindow();
      if (!Find(front)) return false;
      GuestPtr<GrafPort> window;
      return MacFindWindow(theEvent->where, &window) == inContent && window.get() == front;
    }
    default:
      return FrontDialog() != nullptr;
  }
}

Boolean DialogSelect(const EventRecord* theEvent, GuestPtr<GrafPort>* theDialog, DialogItemIndex* itemHit) {
  if (!IsDialogEvent(theEvent)) return false;
  const bool windowEvent = theEvent->what == activateEvt || theEvent->what == updateEvt;
  DialogState* state = windowEvent ? Find(HostPointer<GrafPort>(theEvent->message)) : FrontDialog();
  if (!state) return false;
  if (theDialog) *theDialog = AsDialog(*state);
  DialogItemIndex hit = 0;
  bool answered = false;
  switch (theEvent->what) {
    case updateEvt:
      UpdateDialog(*state);
      break;
    case activateEvt:
      Activate(*state, (theEvent->modifiers & activeFlag) != 0);
      break;
    case mouseDown:
      answered = Click(*state, *theEvent, &hit);
      break;
    case keyDown:
    case autoKey:
      answered = Key(*state, *theEvent, &hit);
      break;
    case nullEvent:
      if (TEHandle te = EditRecord(*state)) TEIdle(te);
      break;
    default:
      break;
  }
  if (answered && itemHit) *itemHit = hit;
  return answered;
}

void ModalDialog(ModalFilterUPP filterProc, DialogItemIndex* itemHit) {
  DialogState* state = ModalDialogState();
  if (!state) {
    Trace(TraceChannel::dialogs, "ModalDialog: no dialog is shown");
    return;
  }
  const DialogPtr dialog = AsDialog(*state);
  const EventMask mask = mDownMask | mUpMask | keyDownMask | autoKeyMask;
  for (;;) {
    state = Find(dialog);
    if (!state) return;  // disposed of by a user item's procedure
    UpdateDialog(*state);
    MatchEditActivation(*state);
    if (TEHandle te = EditRecord(*state)) TEIdle(te);
    EventRecord event;
    if (!GetNextEvent(mask, &event)) {
      if (!InputMayArrive()) {
        if (itemHit) *itemHit = DefaultItem(*state);
        return;
      }
      if (!WaitNextEvent(mask, &event, kCaretBlinkTicks, nullptr)) continue;
    }
    if (event.what == mouseUp) continue;
    if (AnswersDefault(*state, event)) {
      const DialogItemIndex n = DefaultItem(*state);
      Flash(*state, n);
      if (itemHit) *itemHit = n;
      return;
    }
    GuestPtr<GrafPort> which;
    DialogItemIndex hit = 0;
    if (DialogSelect(&event, &which, &hit) && which.get() == dialog) {
      if (itemHit) *itemHit = hit;
      return;
    }
  }
}
