// The Dialog Manager stand-in: dialogs as windows with item lists, their items as controls, TextEdit
// text, icons, pictures and user items, dialog events, modal dialogs, and the alerts with their stages.
//
// A dialog is a colour window (the Window Manager's) whose record goes on with the classic dialog
// fields: the item list at offset 156, the TextEdit record of its edit text items at 160, the current
// edit item (zero-based, -1 for none) at 164 and the default item at 168. DialogPtr, its window and its
// port are one address.
//
// The item list is a Memory Manager handle in the 'DITL' layout: the number of items less one, then
// per item a 4-byte handle (or a user item's procedure), the rectangle local to the dialog, the type
// (the kind, plus 128 when disabled) and the length-prefixed data padded to an even length. Buttons,
// check boxes and radio buttons become controls of the dialog's window ('CNTL' resources for resource
// controls); static and edit texts get text handles of their own; icons hold an 'ICON' (or else a
// 'cicn') and pictures a 'PICT' of the id their data gives. Item lists and templates are outside
// input: a list is used as far as its items are whole, and its count is set to what was kept.
//
// One TextEdit record serves the edit text items: it edits the current one, and its text goes back
// into that item's handle after every edit through the Dialog Manager and before the item's text or
// handle is read. Static texts show ^0..^3 replaced by the parameter texts.
//
// Modality without a person: ModalDialog reads the mouse and keyboard from the Event Manager (the
// desktop's, the input script's or posted events); when no input can arrive any more, it answers the
// default item. Alerts answer at once from a scripted queue (or their stage's default item) unless they
// are shown as dialogs (macshim::SetAlertsAsDialogs, which the display back end turns on).
//
// Procedures: a user item's procedure is called (with the dialog and the item number, the dialog's
// port current) only when it is a native procedure registered with RegisterUserItemProc, such as the
// bridge's trampolines through which the object code's procedures run; any other address is never
// called as native code. Filter procedures of ModalDialog and the alerts are never called: they would
// be object-code addresses.
//
// Every call takes only dialogs it made and has not disposed of: any other pointer is ignored (a getter
// answers nil or 0).
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/events/Events.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/windows/Windows.h"

typedef WindowPtr DialogPtr;
typedef DialogPtr DialogRef;
typedef SInt16 DialogItemIndex;
typedef SInt16 DialogItemIndexZeroBased;
typedef SInt16 DialogItemType;

// A user item's drawing procedure.
typedef void (*UserItemProcPtr)(DialogPtr theDialog, DialogItemIndex itemNo);
typedef UserItemProcPtr UserItemUPP;
typedef Boolean (*ModalFilterProcPtr)(DialogPtr theDialog, EventRecord* theEvent, DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;

#pragma pack(push, 2)
struct DialogRecord {
  WindowRecord window;
  GuestHandle items;
  GuestPtr<GuestPtr<TERec>> textH;
  SInt16 editField;  // zero-based; -1: no edit text item
  SInt16 editOpen;
  SInt16 aDefItem;   // the item Return and Enter answer in ModalDialog
};
// An alert template ('ALRT').
struct AlertTemplate {
  Rect boundsRect;  // global
  SInt16 itemsID;
  UInt16 stages;    // stage 1 in the low four bits: the sound count (0..3), drawn (4), item 2 the default (8)
};
// A dialog template ('DLOG'), before its title.
struct DialogTemplate {
  Rect boundsRect;  // global
  SInt16 procID;
  Boolean visible;
  Boolean filler1;
  Boolean goAwayFlag;
  Boolean filler2;
  SInt32 refCon;
  SInt16 itemsID;
  // the title, length-prefixed
};
#pragma pack(pop)
static_assert(sizeof(DialogRecord) == 170 && offsetof(DialogRecord, items) == 156);
static_assert(offsetof(DialogRecord, textH) == 160 && offsetof(DialogRecord, editField) == 164);
static_assert(offsetof(DialogRecord, aDefItem) == 168);
static_assert(sizeof(AlertTemplate) == 12 && sizeof(DialogTemplate) == 20);
typedef DialogRecord* DialogPeek;

// Item types; a disabled item adds itemDisable.
enum : DialogItemType {
  userItem = 0,
  ctrlItem = 4,
  btnCtrl = 0,
  chkCtrl = 1,
  radCtrl = 2,
  resCtrl = 3,
  statText = 8,
  editText = 16,
  iconItem = 32,
  picItem = 64,
  itemDisable = 128,
  kButtonDialogItem = ctrlItem + btnCtrl,
  kCheckBoxDialogItem = ctrlItem + chkCtrl,
  kRadioButtonDialogItem = ctrlItem + radCtrl,
  kResourceControlDialogItem = ctrlItem + resCtrl,
  kStaticTextDialogItem = statText,
  kEditTextDialogItem = editText,
  kIconDialogItem = iconItem,
  kPictureDialogItem = picItem,
  kUserDialogItem = userItem,
};
enum : DialogItemIndex { ok = 1, cancel = 2, kAlertStdAlertOKButton = 1, kAlertStdAlertCancelButton = 2 };
// The icons of the three kinds of alert ('ICON' ids).
enum : SInt16 { kStopIcon = 0, kNoteIcon = 1, kCautionIcon = 2 };

// ---- Dialogs ----
// A dialog from 'DLOG' resource `dialogID` and the 'DITL' it names (copied: the resource stays as it
// is). `dStorage` nil: the record comes from the arena; otherwise it is the caller's 170 bytes. `behind`
// (WindowPtr)-1 puts it in front. Nil when a resource is missing or damaged.
DialogPtr GetNewDialog(SInt16 dialogID, void* dStorage, WindowPtr behind);
// A dialog with the item list `items`, which becomes the dialog's (DisposeDialog disposes of it).
DialogPtr NewDialog(void* dStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                    WindowPtr behind, Boolean goAwayFlag, SInt32 refCon, Handle items);
// The window, its controls, the item list and the handles the Dialog Manager made for the items.
void DisposeDialog(DialogPtr theDialog);

// ---- Items ----
// Item numbers count from 1. An item the dialog does not have gives type 0, a nil handle and an empty
// rectangle; any out-parameter may be nil.
void GetDialogItem(DialogPtr theDialog, DialogItemIndex itemNo, DialogItemType* itemType,
                   GuestHandle* item, Rect* box);
void SetDialogItem(DialogPtr theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item,
                   const Rect* box);
// The text of a static or edit text item's handle (at most 255 characters).
void GetDialogItemText(Handle item, Str255 text);
// Replaces the text and redraws the item that holds the handle.
void SetDialogItemText(Handle item, ConstStr255Param text);
// Makes an edit text item the current one and selects strtSel..endSel of its text.
void SelectDialogItemText(DialogPtr theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel);
// The first item whose rectangle holds the local point, less one; -1 for none.
DialogItemIndexZeroBased FindDialogItem(DialogPtr theDialog, Point thePt);

// ---- Drawing and events ----
// Draws every item in the dialog's port (user items through their registered procedures).
void DrawDialog(DialogPtr theDialog);
// Whether the event belongs to a dialog: its activate or update event, a mouse-down in the content of
// the front window when that is a dialog, and any other event while the front window is a dialog.
Boolean IsDialogEvent(const EventRecord* theEvent);
// Handles a dialog event: updates and activation, clicks in items (controls tracked, edit texts clicked
// into), keys typed into the current edit text item (Tab moves to the next one), the caret's blinking
// on null events. True, with the dialog and the item, when an enabled item was hit.
Boolean DialogSelect(const EventRecord* theEvent, GuestPtr<GrafPort>* theDialog, DialogItemIndex* itemHit);
// Handles events for the front dialog until an enabled item is hit and answers it; Return or Enter
// answer the default item. Events for other windows wait for the application. When no input is left
// that could come (no display, no input script pending) it answers the default item.
void ModalDialog(ModalFilterUPP filterProc, DialogItemIndex* itemHit);

// ---- Alerts ----
// Sets the four texts that replace ^0..^3 in alert and dialog items. A nil text clears that parameter.
void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3);
// The alert of 'ALRT' resource `alertID` at its next stage: the same alert again goes one stage further
// (up to the fourth), another alert starts at the first. The stage beeps its sound count; a stage that
// is not drawn answers -1 at once. The answer is the item hit, or the stage's default item. Without an
// 'ALRT' the alert shows the parameter texts with an OK button, default item 1.
SInt16 Alert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 StopAlert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 NoteAlert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 CautionAlert(SInt16 alertID, ModalFilterUPP filterProc);

// ---- Accessors ----
WindowPtr GetDialogWindow(DialogPtr dialog);
TEHandle GetDialogTextEditHandle(DialogPtr dialog);
// The current edit text item's number; 0 for none.
DialogItemIndex GetDialogKeyboardFocusItem(DialogPtr dialog);
CGrafPtr GetDialogPort(DialogPtr dialog);
// The dialog that is this window; nil for a window that is no dialog.
DialogPtr GetDialogFromWindow(WindowPtr window);

namespace macshim {
// Whether the Dialog Manager made this dialog and has not disposed of it.
bool IsLiveDialog(const void* dialog);
// Makes a native user item procedure callable by the Dialog Manager (for the whole run).
void RegisterUserItemProc(UserItemProcPtr proc);
// Whether an alert without a queued answer is made as a dialog, drawn and answered through ModalDialog
// from the mouse and keyboard. Off at start; the display back end turns it on while its window is open.
void SetAlertsAsDialogs(bool on);
}  // namespace macshim
