// Drags, their items and flavors, and what the handlers read of them.
#include <algorithm>
#include <cstring>
#include <map>

#include "macshim/drag/DragInternal.h"

using namespace macshim::drag;

namespace {

// Every live drag by its reference; the calls here find their drag in it through FindDrag. A map
// node stays put while other drags come and go, so a DragState pointer holds until its own drag is
// erased.
std::map<DragRef, DragState> drags;
// The reference handed out last. It is raised before use, so the first drag gets 1.
DragRef lastRef = 0;

// The pointer goes into the drag's item vector, so adding an item can invalidate it. A null drag
// gives null.
Item* FindItem(DragState* drag, DragItemRef ref) {
  if (!drag) return nullptr;
  auto found = std::find_if(drag->items.begin(), drag->items.end(), [&](const Item& item) { return item.ref == ref; });
  return found == drag->items.end() ? nullptr : &*found;
}

Flavor* FindFlavor(Item* item, FlavorType type) {
  if (!item) return nullptr;
  auto found = std::find_if(item->flavors.begin(), item->flavors.end(), [&](const Flavor& f) { return f.type == type; });
  return found == item->flavors.end() ? nullptr : &*found;
}

// The status of looking up a drag, an item and a flavor, in that order.
OSErr Lookup(DragRef ref, DragItemRef itemRef, FlavorType type, Item** item, Flavor** flavor) {
  DragState* drag = FindDrag(ref);
  if (!drag) return badDragRefErr;
  *item = FindItem(drag, itemRef);
  if (!*item) return badDragItemErr;
  // A null `flavor` means the caller wants only the item; `type` is then ignored, and such callers
  // pass 0.
  if (flavor) {
    *flavor = FindFlavor(*item, type);
    if (!*flavor) return badDragFlavorErr;
  }
  return noErr;
}

}  // namespace

namespace macshim::drag {

DragState* FindDrag(DragRef ref) {
  auto found = drags.find(ref);
  return found == drags.end() ? nullptr : &found->second;
}

// References are small numbers that never come back, so a stale one is refused.
DragRef NewDragState(bool fromOutside) {
  const DragRef ref = ++lastRef;
  DragState& drag = drags[ref];
  drag.ref = ref;
  drag.fromOutside = fromOutside;
  return ref;
}

// Numbering starts again too, so the first drag after a reset is 1 once more.
void ResetDrags() {
  drags.clear();
  ResetHiliteLog();
  lastRef = 0;
}

}  // namespace macshim::drag

OSErr NewDrag(DragRef* theDrag) {
  if (!theDrag) return paramErr;
  *theDrag = NewDragState(false);
  return noErr;
}

// Erasing frees the items and flavors with the drag and leaves pointers from FindDrag dangling,
// which is why code that runs handlers looks the drag up again afterwards. A second disposal finds
// nothing and answers badDragRefErr.
OSErr DisposeDrag(DragRef theDrag) { return drags.erase(theDrag) ? OSErr(noErr) : OSErr(badDragRefErr); }

OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
                        Size dataSize, FlavorFlags theFlags) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  if (dataSize < 0) return paramErr;
  Item* item = FindItem(drag, theItemRef);
  // An unknown item reference creates the item, with empty bounds; this is the one call that adds
  // items to a drag.
  if (!item) item = &drag->items.emplace_back(Item{theItemRef, Rect{0, 0, 0, 0}, {}});
  // A type the item already has keeps its data and flags; SetDragItemFlavorData is the way to
  // change the bytes.
  if (FindFlavor(item, theType)) return duplicateFlavorErr;
  Flavor flavor{theType, theFlags, {}};
  // With a null pointer the flavor is listed but holds no bytes, whatever `dataSize` says, and can
  // be filled later.
  if (dataPtr) flavor.data.assign(static_cast<const char*>(dataPtr), size_t(dataSize));
  item->flavors.push_back(std::move(flavor));
  return noErr;
}

// Writes into an existing flavor at an offset, growing the data as needed but never shrinking it.
OSErr SetDragItemFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
                            Size dataSize, UInt32 dataOffset) {
  Item* item;
  Flavor* flavor;
  if (OSErr status = Lookup(theDrag, theItemRef, theType, &item, &flavor)) return status;
  // The negative test comes first so that the widening casts see only real sizes. Adding in 64
  // bits keeps a large offset from wrapping past the limit.
  if (dataSize < 0 || (dataSize > 0 && !dataPtr) || UInt64(dataOffset) + UInt64(dataSize) > 0x7FFFFFFFu)
    return paramErr;
  const size_t end = size_t(dataOffset) + size_t(dataSize);
  // A gap is filled with zero bytes: with 4 bytes held, writing 2 at offset 6 gives 8 bytes, of
  // which 4 and 5 are zero. A size of 0 still extends the data to the offset.
  if (flavor->data.size() < end) flavor->data.resize(end);
  if (dataSize > 0) std::memcpy(&flavor->data[dataOffset], dataPtr, size_t(dataSize));
  return noErr;
}

// The item must already exist, made by AddDragItemFlavor. A bad drag or item is reported ahead of
// a null rectangle.
OSErr SetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, const Rect* itemBounds) {
  Item* item;
  if (OSErr status = Lookup(theDrag, theItemRef, 0, &item, nullptr)) return status;
  if (!itemBounds) return paramErr;
  item->bounds = *itemBounds;
  return noErr;
}

OSErr GetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, Rect* itemBounds) {
  Item* item;
  if (OSErr status = Lookup(theDrag, theItemRef, 0, &item, nullptr)) return status;
  if (!itemBounds) return paramErr;
  *itemBounds = item->bounds;
  return noErr;
}

// The count is optional: with a null pointer the call only checks the reference.
OSErr CountDragItems(DragRef theDrag, UInt16* numItems) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  if (numItems) *numItems = UInt16(drag->items.size());
  return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 index, DragItemRef* theItemRef) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  // Indexes count from 1 in the order the items were added, so 0 is refused and 3 items answer to
  // 1 through 3.
  if (index < 1 || index > drag->items.size()) return badDragItemErr;
  if (theItemRef) *theItemRef = drag->items[index - 1].ref;
  return noErr;
}

OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors) {
  Item* item;
  if (OSErr status = Lookup(theDrag, theItemRef, 0, &item, nullptr)) return status;
  if (numFlavors) *numFlavors = UInt16(item->flavors.size());
  return noErr;
}

OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 index, FlavorType* theType) {
  Item* item;
  if (OSErr status = Lookup(theDrag, theItemRef, 0, &item, nullptr)) return status;
  // Flavors too are numbered from 1, in the order they were added to the item.
  if (index < 1 || index > item->flavors.size()) return badDragFlavorErr;
  if (theType) *theType = item->flavors[index - 1].type;
  return noErr;
}

OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags) {
  Item* item;
  Flavor* flavor;
  if (OSErr status = Lookup(theDrag, theItemRef, theType, &item, &flavor)) return status;
  if (theFlags) *theFlags = flavor->flags;
  return noErr;
}

// A failure set by SetFlavorDataFailure does not show here; the size is still answered.
OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize) {
  Item* item;
  Flavor* flavor;
  if (OSErr status = Lookup(theDrag, theItemRef, theType, &item, &flavor)) return status;
  if (dataSize) *dataSize = Size(flavor->data.size());
  return noErr;
}

// Copies what fits from the offset on; `dataSize` is the buffer's size going in and the bytes
// copied coming out.
OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr, Size* dataSize,
                    UInt32 dataOffset) {
  Item* item;
  Flavor* flavor;
  if (OSErr status = Lookup(theDrag, theItemRef, theType, &item, &flavor)) return status;
  // The injected failure comes before the argument checks and leaves `dataSize` and the buffer
  // untouched.
  if (flavor->dataFailure != noErr) return flavor->dataFailure;
  if (!dataSize || *dataSize < 0 || (*dataSize > 0 && !dataPtr)) return paramErr;
  // This keeps the unsigned subtraction below from wrapping. An offset exactly at the end passes
  // and yields 0 bytes with noErr.
  if (dataOffset > flavor->data.size()) return cantGetFlavorErr;
  // With 10 bytes held, offset 8 and room for 4, the count is 2.
  const size_t count = std::min(size_t(*dataSize), flavor->data.size() - dataOffset);
  if (count > 0) std::memcpy(dataPtr, flavor->data.data() + dataOffset, count);
  *dataSize = Size(count);
  return noErr;
}

// Tracker::Move refreshes the attributes before it calls the handlers, so a tracking handler reads
// those of the current move. They stay 0 for files from the desktop.
OSErr GetDragAttributes(DragRef theDrag, DragAttributes* flags) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  if (flags) *flags = drag->attributes;
  return noErr;
}

// The three values are stored at different times: the current ones at each move, the mouse-down
// ones when TrackDrag starts, and the mouse-up ones just before the receive handlers are asked.
OSErr GetDragModifiers(DragRef theDrag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  if (modifiers) *modifiers = drag->modifiers;
  if (mouseDownModifiers) *mouseDownModifiers = drag->downModifiers;
  if (mouseUpModifiers) *mouseUpModifiers = drag->upModifiers;
  return noErr;
}

// Both outputs get the same global point, the one stored by the latest move, or 0,0 before the
// first.
OSErr GetDragMouse(DragRef theDrag, Point* mouse, Point* globalPinnedMouse) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  if (mouse) *mouse = drag->mouse;
  if (globalPinnedMouse) *globalPinnedMouse = drag->mouse;
  return noErr;
}

// The status stays with the flavor for each later GetFlavorData call; passing noErr makes the data
// readable again.
OSErr macshim::SetFlavorDataFailure(DragRef drag, DragItemRef itemRef, FlavorType type, OSErr status) {
  Item* item;
  Flavor* flavor;
  if (OSErr found = Lookup(drag, itemRef, type, &item, &flavor)) return found;
  flavor->dataFailure = status;
  return noErr;
}
