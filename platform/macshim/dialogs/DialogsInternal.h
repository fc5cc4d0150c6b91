// What the Dialog Manager's files share: the host-side state of each dialog, the item list's entries,
// the current edit text item, drawing items, and the alerts' way into modal dialogs.
#pragma once
#include <string>
#include <vector>

#include "macshim/dialogs/Dialogs.h"
#include "macshim/quickdraw/Icons.h"

namespace macshim::dialogs {

// One entry of an item list, as it lies in the list (2-byte aligned).
#pragma pack(push, 2)
struct ItemEntry {
  GuestHandle handle;  // a user item: its procedure
  Rect box;
  UInt8 type;          // the kind, plus itemDisable
  UInt8 length;        // of the data that follows
};
#pragma pack(pop)
static_assert(sizeof(ItemEntry) == 14);

constexpr UInt8 kKindMask = 0x7F;
constexpr SInt16 kSystemFontSize = 12;
constexpr SInt16 kNoAlertIcon = -1;

struct DialogState {
  DialogPeek record = nullptr;
  bool ownsStorage = false;
  bool alert = false;              // draws the outline of its default button
  SInt16 alertIcon = kNoAlertIcon; // an alert's icon, drawn at the top left
  std::vector<Size> offsets;       // each item's entry in the list
  std::vector<Handle> madeText;    // per item: the text handle the Dialog Manager made, or nil
  std::vector<CIconHandle> madeIcons;  // per item: the colour icon it made, or nil
};

std::vector<DialogState*>& Dialogs();
// The state of a dialog the Dialog Manager made; nil for any other pointer.
DialogState* Find(const void* dialog);
inline DialogPtr AsDialog(const DialogState& state) { return reinterpret_cast<DialogPtr>(state.record); }

// ---- The item list (ItemList.cpp) ----
// The entries of a list that are whole, as offsets; the list's count is set to match. False for a
// handle that is no list at all.
bool ReadItemList(Handle items, std::vector<Size>* offsets);
SInt16 ItemCount(const DialogState& state);
// Item n (1-based) in the list; nil outside the list. Good until the list's handle is resized.
ItemEntry* Item(const DialogState& state, DialogItemIndex n);
inline UInt8 KindOf(const ItemEntry& entry) { return entry.type & kKindMask; }
inline bool Enabled(const ItemEntry& entry) { return !(entry.type & itemDisable); }
inline bool IsControlKind(UInt8 kind) { return kind >= ctrlItem && kind <= ctrlItem + resCtrl; }
inline bool IsTextKind(UInt8 kind) { return kind == statText || kind == editText; }
inline const UInt8* DataOf(const ItemEntry& entry) { return reinterpret_cast<const UInt8*>(&entry + 1); }
// Makes each item's control, text handle, icon or picture, and the TextEdit record for the edit texts.
void MakeItems(DialogState& state);
// Gives back what MakeItems made (controls go with the window).
void DisposeItems(DialogState& state);
// An empty item list, and an item added at its end (its data cut to 255 bytes), for lists built in code.
Handle NewItemList();
void AppendItem(Handle items, const Rect& box, UInt8 type, const std::string& data);
// The item of some live dialog that holds this handle.
bool FindItemWithHandle(Handle handle, DialogState** state, DialogItemIndex* n);

// Text handles.
std::string HandleText(Handle text);
void SetHandleText(Handle text, const void* bytes, Size length);
// ^0..^3 replaced by the parameter texts.
std::string Substitute(const std::string& pattern);
std::string ParameterText(int n);

// ---- The current edit text item (ItemList.cpp) ----
TEHandle EditRecord(const DialogState& state);
// The item number of the current edit text item, 0 for none.
DialogItemIndex EditItem(const DialogState& state);
// Copies the TextEdit record's text into the current item's handle.
void StoreEditText(DialogState& state);
// Makes item n (an edit text) the current one, its whole text selected, and redraws both items.
void FocusEditItem(DialogState& state, DialogItemIndex n);
// The record shows its selection while the dialog's window is the active one.
void MatchEditActivation(DialogState& state);

// ---- Drawing (DialogDrawing.cpp) ----
void DrawItem(DialogState& state, DialogItemIndex n);
// The dialog's update region drawn and emptied, when it has one.
void UpdateDialog(DialogState& state);
// Whether a native procedure is registered as a user item procedure.
bool IsUserItemProc(uint32_t bits);

// ---- Events (DialogEvents.cpp) ----
// The item the default answers: aDefItem when the dialog has it, else 1, else 0.
DialogItemIndex DefaultItem(const DialogState& state);

void ResetAlerts();

}  // namespace macshim::dialogs
