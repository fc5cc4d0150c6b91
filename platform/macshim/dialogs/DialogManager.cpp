// Dialogs: making them from templates or from an item list, disposing of them, their items and the
// items' texts, and the accessors.
//
// A dialog's record is 170 bytes: the Window Manager lays out the window in its first 156 and the
// Dialog Manager the rest. A window disposed of behind the Dialog Manager's back (DisposeWindow on a
// dialog) takes its items with it; its record, when the Dialog Manager made it, is freed at the next
// dialog call, once the Window Manager is done with it.
#include <algorithm>
#include <cstring>

#include "macshim/controls/Controls.h"
#include "macshim/dialogs/DialogsInternal.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "win/trace.h"

namespace macshim::dialogs {
namespace {

// Owns the state of each open dialog. A state leaves the list through Forget before it is deleted,
// so whatever Find returns can be used until the next call that may dispose of the dialog.
std::vector<DialogState*> openDialogs;
std::vector<Ptr> recordsToFree;
bool observing = false;

void FreeLeftRecords() {
  for (Ptr record : recordsToFree) DisposePtr(record);
  recordsToFree.clear();
}

void Forget(DialogState* state) { openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), state), openDialogs.end()); }

// Finds nothing when DisposeDialog started the disposal, since that has already called Forget; the
// items are then not disposed of twice. For a dialog closed directly through its window this does
// the whole cleanup, and any DialogState pointer still held elsewhere is dead afterwards.
void WindowGoing(WindowPtr window) {
  DialogState* state = Find(window);
  if (!state) return;
  Forget(state);
  DisposeItems(*state);
  // The window being disposed of lies inside this record, so the record can only be queued here.
  // Storage passed in by the caller is left to the caller.
  if (state->ownsStorage) recordsToFree.push_back(reinterpret_cast<Ptr>(state->record));
  delete state;
}

// Dialogs draw in the system font.
void UseSystemFont(DialogPtr dialog) {
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(dialog);
  TextFont(systemFont);
  TextSize(kSystemFontSize);
  MacSetPort(saved.get());
}

}  // namespace

std::vector<DialogState*>& Dialogs() { return openDialogs; }

// Compares addresses and never reads through the argument, so a pointer to something that is no
// dialog, or no longer one, just gives null.
DialogState* Find(const void* dialog) {
  if (!dialog) return nullptr;
  for (DialogState* state : openDialogs)
    if (state->record == dialog) return state;
  return nullptr;
}

}  // namespace macshim::dialogs

namespace macshim {

bool IsLiveDialog(const void* dialog) { return dialogs::Find(dialog) != nullptr; }

// Each DisposeDialog takes its dialog out of openDialogs, which is what ends the loop. The
// separate FreeLeftRecords covers records still queued when no dialog is open.
void ResetDialogs() {
  while (!dialogs::openDialogs.empty()) DisposeDialog(dialogs::AsDialog(*dialogs::openDialogs.front()));
  dialogs::FreeLeftRecords();
  dialogs::ResetAlerts();
}

}  // namespace macshim

using namespace macshim;
using namespace macshim::dialogs;

DialogPtr NewDialog(void* dStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                    WindowPtr behind, Boolean goAwayFlag, SInt32 refCon, Handle items) {
  FreeLeftRecords();
  std::vector<Size> offsets;
  // The list is read before anything is allocated, so a failure here has nothing to undo. On every
  // null return `items` still belongs to the caller.
  if (!boundsRect || !ReadItemList(items, &offsets)) return nullptr;
  void* storage = dStorage ? dStorage : NewPtrClear(sizeof(DialogRecord));
  if (!storage) return nullptr;
  // Created hidden whatever `visible` says, so that the window first appears with its font set and
  // its items made.
  WindowPtr window = NewCWindow(storage, boundsRect, title, false, procID, behind, goAwayFlag, refCon);
  if (!window) {
    if (!dStorage) DisposePtr(static_cast<Ptr>(storage));
    return nullptr;
  }
  // One observer serves all dialogs, and it stays registered after the last one is gone; adding it
  // per dialog would run WindowGoing several times for each window.
  if (!observing) {
    AddWindowDisposalObserver(WindowGoing);
    observing = true;
  }
  DialogPeek d = reinterpret_cast<DialogPeek>(window);
  d->window.windowKind = dialogKind;
  d->items = items;
  d->textH = nullptr;
  d->editField = -1;
  d->editOpen = 0;
  d->aDefItem = ok;
  UseSystemFont(window);
  auto* state = new DialogState;
  state->record = d;
  state->ownsStorage = dStorage == nullptr;
  state->offsets = std::move(offsets);
  // From here Find knows the dialog, and WindowGoing would clean it up if its window were disposed
  // of.
  openDialogs.push_back(state);
  MakeItems(*state);
  if (visible) MacShowWindow(window);
  return window;
}

DialogPtr GetNewDialog(SInt16 dialogID, void* dStorage, WindowPtr behind) {
  Handle templ = GetResource(FourCharCode("DLOG"), dialogID);
  constexpr Size kTitleAt = sizeof(DialogTemplate);
  // The least that is accepted is 21 bytes: the 20 of the template and the title's length byte,
  // which is read below.
  if (!templ || !*templ || GetHandleSize(templ) < kTitleAt + 1) {
    Trace(TraceChannel::dialogs, "GetNewDialog: no whole 'DLOG' %d", dialogID);
    return nullptr;
  }
  DialogTemplate t;
  std::memcpy(&t, templ->get(), sizeof t);
  Str255 title;
  const UInt8 titleLength = UInt8(templ->get()[kTitleAt]);
  // A title of 5 characters needs 20 + 1 + 5 = 26 bytes. The length byte cannot exceed 255, so
  // with it the title fills at most the 256 bytes of a Str255.
  if (kTitleAt + 1 + titleLength > GetHandleSize(templ)) return nullptr;
  std::memcpy(title, templ->get() + kTitleAt, size_t(titleLength) + 1);
  Handle items = GetResource(FourCharCode("DITL"), t.itemsID);
  if (!items || HandToHand(&items) != noErr) {
    Trace(TraceChannel::dialogs, "GetNewDialog: no 'DITL' %d for 'DLOG' %d", t.itemsID, dialogID);
    return nullptr;
  }
  DialogPtr dialog = NewDialog(dStorage, &t.boundsRect, title, t.visible, t.procID, behind, t.goAwayFlag, t.refCon,
                               items);
  // The copy passes to the dialog only when NewDialog succeeds; otherwise it is still owned here.
  if (!dialog) DisposeHandle(items);
  return dialog;
}

// The order matters: Forget comes first so that WindowGoing ignores this window, the items go
// while their window still exists, and the record is freed only after DisposeWindow has finished
// with it.
void DisposeDialog(DialogPtr theDialog) {
  DialogState* state = Find(theDialog);
  if (!state) return;
  Forget(state);
  DisposeItems(*state);
  DisposeWindow(theDialog);
  if (state->ownsStorage) DisposePtr(reinterpret_cast<Ptr>(state->record));
  delete state;
  FreeLeftRecords();
}

// ---- Items ------------------------------------------------------------------------------------------------

void GetDialogItem(DialogPtr theDialog, DialogItemIndex itemNo, DialogItemType* itemType, GuestHandle* item,
                   Rect* box) {
  DialogState* state = Find(theDialog);
  // Brings the item's handle up to date with what the TextEdit record holds before the handle is
  // given out.
  if (state && itemNo == EditItem(*state)) StoreEditText(*state);
  const ItemEntry* entry = state ? Item(*state, itemNo) : nullptr;
  if (itemType) *itemType = entry ? entry->type : 0;
  if (item) *item = entry ? entry->handle : GuestHandle(nullptr);
  if (box) *box = entry ? entry->box : Rect{0, 0, 0, 0};
}

// Changes only the entry: the handle it held before is not disposed of, and nothing is redrawn. A
// null box keeps the old rectangle, and the type is cut to its low byte.
void SetDialogItem(DialogPtr theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item,
                   const Rect* box) {
  DialogState* state = Find(theDialog);
  ItemEntry* entry = state ? Item(*state, itemNo) : nullptr;
  if (!entry) return;
  entry->type = UInt8(itemType);
  // A user item's procedure is kept as its 32-bit value: only a registered native one is ever called.
  entry->handle = item;
  if (box) entry->box = *box;
}

// `text` must have room for 256 bytes. It is an empty string when the handle yields no text, and a
// text of 300 characters is cut to its first 255.
void GetDialogItemText(Handle item, Str255 text) {
  if (!text) return;
  text[0] = 0;
  DialogState* state;
  DialogItemIndex n;
  if (FindItemWithHandle(item, &state, &n) && n == EditItem(*state)) StoreEditText(*state);
  const std::string bytes = HandleText(item).substr(0, 255);
  text[0] = UInt8(bytes.size());
  std::memcpy(text + 1, bytes.data(), bytes.size());
}

void SetDialogItemText(Handle item, ConstStr255Param text) {
  if (!text || !item || !IsValidHandle(item)) return;
  DialogState* state;
  DialogItemIndex n;
  const bool held = FindItemWithHandle(item, &state, &n);
  // The current edit item must be changed through the TextEdit record. Writing only its handle
  // would be undone by the next StoreEditText, which copies the record's old text back.
  if (held && n == EditItem(*state)) {
    TESetText(text + 1, text[0], EditRecord(*state));
    StoreEditText(*state);
  } else {
    SetHandleText(item, text + 1, text[0]);
  }
  // A handle that no dialog holds still gets the text, but there is no item to draw.
  if (held) DrawItem(*state, n);
}

void SelectDialogItemText(DialogPtr theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel) {
  DialogState* state = Find(theDialog);
  const ItemEntry* entry = state ? Item(*state, itemNo) : nullptr;
  if (!entry || KindOf(*entry) != editText || !EditRecord(*state)) return;
  // Focus moves first because the dialog has a single TextEdit record; selecting before that would
  // act on the text of the previously current item.
  FocusEditItem(*state, itemNo);
  TESetSelect(strtSel, endSel, EditRecord(*state));
  MatchEditActivation(*state);
}

// Where rectangles overlap, the lowest item number wins, and disabled items are found too, so
// callers test for that themselves. A point in item 3 gives 2; the -1 for a miss becomes item 0
// when Click adds one, which is no item.
DialogItemIndexZeroBased FindDialogItem(DialogPtr theDialog, Point thePt) {
  DialogState* state = Find(theDialog);
  if (!state) return -1;
  for (DialogItemIndex n = 1; n <= ItemCount(*state); ++n) {
    const ItemEntry* entry = Item(*state, n);
    if (entry && MacPtInRect(thePt, &entry->box)) return DialogItemIndexZeroBased(n - 1);
  }
  return -1;
}

// ---- Accessors ----------------------------------------------------------------------------------------------

WindowPtr GetDialogWindow(DialogPtr dialog) { return Find(dialog) ? dialog : nullptr; }

TEHandle GetDialogTextEditHandle(DialogPtr dialog) {
  DialogState* state = Find(dialog);
  return state ? EditRecord(*state) : nullptr;
}

DialogItemIndex GetDialogKeyboardFocusItem(DialogPtr dialog) {
  DialogState* state = Find(dialog);
  return state ? EditItem(*state) : 0;
}

CGrafPtr GetDialogPort(DialogPtr dialog) { return Find(dialog) ? GetWindowPort(dialog) : nullptr; }

DialogPtr GetDialogFromWindow(WindowPtr window) { return Find(window) ? window : nullptr; }
