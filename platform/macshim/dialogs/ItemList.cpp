// Item lists: reading a list as far as it is whole, making what each item holds (controls, text handles,
// icons, pictures) and giving it back, and the one TextEdit record that edits the current edit text item.
//
// An entry: the handle (4 bytes), the rectangle (8), the type (1), the data's length (1), the data,
// and a pad byte after data of odd length. The list starts with the number of entries less one.
#include <algorithm>
#include <cstring>

#include "macshim/controls/Controls.h"
#include "macshim/dialogs/DialogsInternal.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"

namespace macshim::dialogs {
namespace {

// Turns the packed bytes of an item list into live items and keeps the entries' handle fields
// current. ReadItemList must run first: it records where each whole entry starts, and Item uses
// those offsets for the lookups that follow. MakeItems then stores what it creates in the entries,
// and DisposeItems undoes that and drops the list itself. One TextEdit record moves among the edit
// texts, with StoreEditText saving its text into the item it leaves. NewItemList and AppendItem
// build the same layout in code.
constexpr SInt16 kMaxItems = 0x7FFF;

// The resource id an icon, picture or resource control item names in its data (which follows the entry
// in the list).
bool DataID(const DialogState& state, DialogItemIndex n, SInt16* id) {
  const ItemEntry* entry = Item(state, n);
  if (!entry || entry->length < 2) return false;
  std::memcpy(id, DataOf(*entry), 2);
  return true;
}

void SetCell(DialogState& state, DialogItemIndex n, const void* handle) {
  if (ItemEntry* entry = Item(state, n)) entry->handle = GuestHandle::FromBits(GuestAddress(handle));
}

// Item n must exist, because the entry is dereferenced unchecked. The copy holds the 14 header
// bytes without the data behind them, so the title is read from the list itself.
ControlHandle MakeControl(DialogState& state, DialogItemIndex n) {
  const ItemEntry entry = *Item(state, n);
  const UInt8 kind = KindOf(entry);
  if (kind == ctrlItem + resCtrl) {
    SInt16 id;
    if (!DataID(state, n, &id)) return nullptr;
    ControlHandle control = GetNewControl(id, AsDialog(state));
    // The item's rectangle in the list overrides the one the control resource brings.
    if (control) SetControlBounds(control, &entry.box);
    return control;
  }
  Str255 title;
  title[0] = entry.length;
  std::memcpy(title + 1, DataOf(*Item(state, n)), entry.length);
  // The kind's distance from ctrlItem serves as the control's procedure id, so ctrlItem itself
  // gives 0 and the next kind gives 1.
  return NewControl(AsDialog(state), &entry.box, title, true, 0, 0, 1, SInt16(kind - ctrlItem), 0);
}

Handle MakeText(DialogState& state, DialogItemIndex n) {
  const UInt8 length = Item(state, n)->length;
  Handle text = NewHandle(length);
  // The entry is looked up again after the allocation, so no pointer into the list is held while
  // memory may move.
  if (text && length) std::memcpy(*text, DataOf(*Item(state, n)), length);
  return text;
}

// The port of the dialog current while the record is made, so that it draws there.
TEHandle MakeEditRecord(DialogState& state, const Rect& box) {
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(AsDialog(state));
  TEHandle te = TENew(&box, &box);
  MacSetPort(saved.get());
  return te;
}

}  // namespace

// Walks the entries from offset 2 and stops at the first one that runs past the handle's end. An
// entry at 2 with 5 data bytes ends at 21, and its pad byte puts the next one at 22.
bool ReadItemList(Handle items, std::vector<Size>* offsets) {
  offsets->clear();
  if (!items || !IsValidHandle(items) || !*items) return false;
  const Size size = GetHandleSize(items);
  if (size < 2) return false;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(items->get());
  SInt16 lastIndex;
  std::memcpy(&lastIndex, bytes, 2);
  Size at = 2;
  // The cap keeps the number of entries within SInt16, since a last index of 0x7FFF would
  // otherwise mean 32768 items.
  for (int i = 0; i <= lastIndex && i < kMaxItems; ++i) {
    if (at + Size(sizeof(ItemEntry)) > size) break;
    // The length byte follows the handle (4), the rectangle (8) and the type (1), hence 13.
    const Size length = bytes[at + 13];
    // The pad byte is left out of this test, so a last entry of odd length counts as whole even
    // when the list ends without its pad.
    if (at + Size(sizeof(ItemEntry)) + length > size) break;
    offsets->push_back(at);
    at += Size(sizeof(ItemEntry)) + length + (length & 1);
  }
  // Stored as the count less one, so a list with no whole entry gets -1.
  const SInt16 kept = SInt16(offsets->size() - 1);
  std::memcpy(items->get(), &kept, 2);
  return true;
}

SInt16 ItemCount(const DialogState& state) { return SInt16(state.offsets.size()); }

ItemEntry* Item(const DialogState& state, DialogItemIndex n) {
  if (n < 1 || n > ItemCount(state)) return nullptr;
  Handle items = state.record->items.get();
  if (!items || !IsValidHandle(items) || !*items) return nullptr;
  const Size at = state.offsets[size_t(n - 1)];
  // The size is checked on each call because the offsets were taken earlier and the handle may
  // have shrunk since.
  if (at + Size(sizeof(ItemEntry)) > GetHandleSize(items)) return nullptr;
  return reinterpret_cast<ItemEntry*>(items->get() + at);
}

// Needs the offsets from ReadItemList and a record whose editField is negative. The vectors are
// sized to the count first, so index n - 1 is valid for each item.
void MakeItems(DialogState& state) {
  const SInt16 count = ItemCount(state);
  state.madeText.assign(size_t(count), nullptr);
  state.madeIcons.assign(size_t(count), nullptr);
  DialogPeek d = state.record;
  for (DialogItemIndex n = 1; n <= count; ++n) {
    const ItemEntry entry = *Item(state, n);
    const UInt8 kind = KindOf(entry);
    SInt16 id = 0;
    if (IsControlKind(kind)) {
      SetCell(state, n, MakeControl(state, n));
    } else if (IsTextKind(kind)) {
      Handle text = MakeText(state, n);
      state.madeText[size_t(n - 1)] = text;
      SetCell(state, n, text);
      // The first edit text gets the TextEdit record and becomes current. If the record can't be
      // made, editField stays negative and the next edit text tries again.
      if (kind == editText && d->editField < 0) {
        TEHandle te = MakeEditRecord(state, entry.box);
        if (!te) continue;
        d->textH = te;
        d->editField = SInt16(n - 1);
        TESetText(*text, GetHandleSize(text), te);
      }
    } else if (kind == iconItem && DataID(state, n, &id)) {
      Handle icon = GetResource(FourCharCode("ICON"), id);
      // A plain icon comes from the resource and is not listed for disposal. The colour icon is
      // the fallback, and it is kept in madeIcons so that DisposeItems can give it back.
      if (!icon) {
        CIconHandle color = GetCIcon(id);
        state.madeIcons[size_t(n - 1)] = color;
        icon = reinterpret_cast<Handle>(color);
      }
      SetCell(state, n, icon);
    } else if (kind == picItem && DataID(state, n, &id)) {
      SetCell(state, n, GetPicture(id));
    } else {
      // Icon and picture items with fewer than 2 data bytes also end here, with a nil handle.
      SetCell(state, n, nullptr);  // user items start without a procedure
    }
  }
}

// Frees from madeText and madeIcons, not from the list's entries, so a handle that other code put
// into an entry is not freed here. Clearing the offsets makes Item answer nil from then on.
void DisposeItems(DialogState& state) {
  for (Handle text : state.madeText) DisposeHandle(text);
  for (CIconHandle icon : state.madeIcons) DisposeCIcon(icon);
  state.madeText.clear();
  state.madeIcons.clear();
  DialogPeek d = state.record;
  TEDispose(d->textH.get());
  d->textH = nullptr;
  d->editField = -1;
  DisposeHandle(d->items.get());
  d->items = nullptr;
  state.offsets.clear();
}

bool FindItemWithHandle(Handle handle, DialogState** state, DialogItemIndex* n) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(handle);
  if (!handle || address >= kGuestWindowEnd) return false;  // no item holds what lies outside the window
  // An entry keeps a handle as 4 bytes, so the comparison is done on that form; the range test
  // above keeps a larger address from being cut down to a false match.
  const uint32_t bits = uint32_t(address);
  for (DialogState* candidate : Dialogs()) {
    for (DialogItemIndex i = 1; i <= ItemCount(*candidate); ++i) {
      const ItemEntry* entry = Item(*candidate, i);
      if (entry && entry->handle.bits() == bits && IsTextKind(KindOf(*entry))) {
        *state = candidate;
        *n = i;
        return true;
      }
    }
  }
  return false;
}

std::string HandleText(Handle text) {
  if (!text || !IsValidHandle(text) || !*text) return std::string();
  return std::string(text->get(), size_t(GetHandleSize(text)));
}

// The bytes must not lie in the handle's own block, which the resize may move. When the resize
// fails nothing is copied.
void SetHandleText(Handle text, const void* bytes, Size length) {
  if (!text || !IsValidHandle(text)) return;
  SetHandleSize(text, length);
  if (MemError() == noErr && length > 0) std::memcpy(*text, bytes, size_t(length));
}

// ---- The current edit text item ----------------------------------------------------------------------------

TEHandle EditRecord(const DialogState& state) { return state.record->textH.get(); }

// editField counts from 0 and item numbers from 1, so a field of 2 is item 3. A field outside the
// list, or no record, gives 0.
DialogItemIndex EditItem(const DialogState& state) {
  const SInt16 field = state.record->editField;
  if (field < 0 || field >= ItemCount(state) || !EditRecord(state)) return 0;
  return DialogItemIndex(field + 1);
}

void StoreEditText(DialogState& state) {
  const DialogItemIndex n = EditItem(state);
  const ItemEntry* entry = Item(state, n);
  if (!entry) return;
  Handle text = entry->handle.get();
  TEHandle te = EditRecord(state);
  Handle edited = TEGetText(te);
  if (!edited || !IsValidHandle(edited) || text == edited) return;
  // Copied into a string before the item's handle is resized, and cut to teLength, with a negative
  // length taken as 0.
  const std::string bytes = HandleText(edited).substr(0, size_t(std::max<SInt16>(te->get()->teLength, 0)));
  SetHandleText(text, bytes.data(), Size(bytes.size()));
}

void FocusEditItem(DialogState& state, DialogItemIndex n) {
  ItemEntry* entry = Item(state, n);
  TEHandle te = EditRecord(state);
  if (!entry || KindOf(*entry) != editText || !te) return;
  const DialogItemIndex old = EditItem(state);
  // Choosing the current item again changes nothing, so its selection and unsaved typing stay as
  // they are.
  if (old == n) return;
  // Must come before the record gets the new text and before editField changes, or the old item's
  // typing would be lost or land in item n.
  StoreEditText(state);
  TEDeactivate(te);
  const std::string text = HandleText(entry->handle.get());
  const Rect box = entry->box;
  TERec* record = te->get();
  record->destRect = box;
  record->viewRect = box;
  TESetText(text.data(), Size(text.size()), te);
  state.record->editField = SInt16(n - 1);
  TESetSelect(0, kMaxTextEditLength, te);
  // Both items are drawn only after editField names n, so drawing sees the new current item.
  if (old) DrawItem(state, old);
  DrawItem(state, n);
  MatchEditActivation(state);
}

void MatchEditActivation(DialogState& state) {
  TEHandle te = EditRecord(state);
  if (!te || !EditItem(state)) return;
  if (state.record->window.hilited && state.record->window.visible)
    TEActivate(te);
  else
    TEDeactivate(te);
}

#pragma pack(push, 2)
// The 2-byte packing puts the data right behind the 14-byte entry. 256 bytes hold the longest
// data, 255, and its pad.
struct BuiltItem {
  ItemEntry entry;
  UInt8 data[256];
};
#pragma pack(pop)

void AppendItem(Handle items, const Rect& box, UInt8 type, const std::string& data) {
  // Zeroed, so the handle starts nil and the pad byte is 0.
  BuiltItem item{};
  item.entry.box = box;
  item.entry.type = type;
  item.entry.length = UInt8(std::min<size_t>(data.size(), 255));
  std::memcpy(item.data, data.data(), item.entry.length);
  // Five data bytes make 14 + 5 + 1 = 20 bytes, which keeps the next entry on an even offset.
  const Size bytes = Size(sizeof(ItemEntry)) + item.entry.length + (item.entry.length & 1);
  // On failure the count is left alone, so it still matches the entries.
  if (PtrAndHand(&item, items, bytes) != noErr) return;
  SInt16 count;
  std::memcpy(&count, items->get(), 2);
  ++count;
  std::memcpy(items->get(), &count, 2);
}

// The count starts at -1, and the first AppendItem brings it to 0, which means one entry.
Handle NewItemList() {
  const SInt16 none = -1;
  Handle items = NewHandle(2);
  if (items) std::memcpy(items->get(), &none, 2);
  return items;
}

}  // namespace macshim::dialogs
