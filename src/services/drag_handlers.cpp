#include "services/drag_handlers.h"

#include <algorithm>
#include <cstring>

#include "guest/GuestPtr.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "services/host_utilities.h"
#include "vm/machine_state.h"
#include "vm/nested_runs.h"
#include "vm/shared_variables.h"

namespace services {

DragFlavorTypeList DragFlavorTypes;
uint8_t DragAccepted = 0;
Rect LastDragRect = {0, 0, 0, 0};

void ResetDragHandlers() {
  DragFlavorTypes = {};
  DragAccepted = 0;
  LastDragRect = {0, 0, 0, 0};
}

}  // namespace services

using namespace services;

namespace {

constexpr Size kUnknownFlavorSize = 500;  // what a flavor's size stays when the size call leaves it

// A hook is called only when the object code has a stack, a hook table and something in the slot.
bool HookFilled(uint32_t slot) {
  const uint32_t table = vm::GetShared32(vm::kVMHookTableAddress);
  return vm::SP != 0 && table != 0 && vm::Read32(table + 4 * slot) != 0;
}

// The drag mouse in the window's local coordinates; the current port is the same afterwards.
Point LocalDragMouse(WindowPtr window, DragRef drag) {
  Point mouse{0, 0};
  GetDragMouse(drag, &mouse, nullptr);
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  SetPortWindowPort(window);
  GlobalToLocal(&mouse);
  MacSetPort(saved.get());
  return mouse;
}

// Calls `visit(itemNumber, item, type)` for each flavor of each item of the drag, in their orders; items
// are numbered from 1. A flavor the Drag Manager cannot name is passed over.
template <class F>
void ForEachFlavor(DragRef drag, F&& visit) {
  UInt16 items = 0;
  CountDragItems(drag, &items);
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item;
    UInt16 flavors = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr || CountDragItemFlavors(drag, item, &flavors) != noErr)
      continue;
    for (UInt16 f = 1; f <= flavors; ++f) {
      FlavorType type;
      if (GetFlavorType(drag, item, f, &type) == noErr) visit(i, item, type);
    }
  }
}

void CollectFlavorTypes(DragRef drag) {
  DragFlavorTypeList& list = DragFlavorTypes;
  list.count = 0;
  ForEachFlavor(drag, [&](uint32_t, DragItemRef, FlavorType type) {
    uint32_t* end = list.types + list.count;
    if (std::find(list.types, end, type) == end && list.count < kMostDragFlavorTypes) list.types[list.count++] = type;
  });
}

// Hook 28: the address of the rectangle to highlight, or 0 to refuse.
uint32_t AskDropQuery(WindowPtr window, Point mouse) {
  if (!HookFilled(kDropQueryHook)) return 0;
  uint32_t point;
  std::memcpy(&point, &mouse, 4);  // a Point's bytes as they lie: vertical, then horizontal
  vm::Push32(0);                   // the result slot
  vm::Push32(GuestAddress(window));
  vm::Push32(point);
  vm::Push32(GuestAddress(DragFlavorTypes.types));
  vm::Push32(DragFlavorTypes.count);
  vm::CallVMHook(kDropQueryHook);
  return vm::Pop32();
}

void HideHighlight(DragRef drag) {
  if (!DragAccepted) return;
  HideDragHilite(drag);
  DragAccepted = 0;
}

void TrackInWindow(WindowPtr window, DragRef drag) {
  const Point mouse = LocalDragMouse(window, drag);
  CollectFlavorTypes(drag);
  const uint32_t answer = AskDropQuery(window, mouse);
  if (answer == 0) return HideHighlight(drag);
  Rect rect;
  std::memcpy(&rect, vm::HostPtr(answer), sizeof rect);
  if (DragAccepted && std::memcmp(&rect, &LastDragRect, sizeof rect) == 0) return;
  HideHighlight(drag);
  RgnHandle region = NewRgn();
  RectRgn(region, &rect);
  ShowDragHilite(drag, region, true);
  DisposeRgn(region);
  LastDragRect = rect;
  DragAccepted = 1;
}

void PutLittleEndian32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}

// Appends one flavor's record to the bundle: true when it is all there, false (bundle as before) when the
// flavor could not be read or memory ran out.
bool AppendFlavorRecord(Handle bundle, DragRef drag, DragItemRef item, uint32_t itemNumber, FlavorType type) {
  Size size = kUnknownFlavorSize;
  if (GetFlavorDataSize(drag, item, type, &size) != noErr || size < 0) return false;
  Ptr block = NewPtrClear(size);
  if (MemError() != noErr || !block) return false;
  bool complete = GetFlavorData(drag, item, type, block, &size, 0) == noErr;
  const Size before = GetHandleSize(bundle);
  if (complete) {
    uint8_t header[sizeof(DragFlavorRecordHeader)];
    PutLittleEndian32(header, itemNumber);
    PutLittleEndian32(header + 4, type);
    PutLittleEndian32(header + 8, uint32_t(size));
    const uint8_t pad = 0;
    auto append = [&](const void* bytes, Size count) {
      return PtrAndHand(bytes, bundle, count) == noErr && MemError() == noErr;
    };
    complete = append(header, sizeof header) && append(block, size) && (size % 2 == 0 || append(&pad, 1));
    if (!complete) SetHandleSize(bundle, before);
  }
  DisposePtr(block);
  return complete;
}

}  // namespace

OSErr InstallDragHandlers() {
  if (OSErr status = InstallTrackingHandler(DragTrackingHandler, nullptr, nullptr)) return status;
  return InstallReceiveHandler(DragReceiveHandler, nullptr, nullptr);
}

OSErr DragTrackingHandler(DragTrackingMessage message, WindowPtr window, void*, DragRef drag) {
  switch (message) {
    case kDragTrackingEnterWindow: DragAccepted = 0; break;
    case kDragTrackingInWindow: TrackInWindow(window, drag); break;
    case kDragTrackingLeaveWindow: HideHighlight(drag); break;
    default: break;
  }
  return noErr;
}

OSErr DragReceiveHandler(WindowPtr, void*, DragRef drag) {
  if (!DragAccepted) return dragNotAcceptedErr;
  if (!HookFilled(kDropHook)) {
    DebugTrace("DragReceiveHandler: hook 29 is empty; the drop is refused");
    return dragNotAcceptedErr;
  }
  Handle bundle = NewHandleClear(4);
  if (!bundle) return memFullErr;
  uint32_t records = 0;
  ForEachFlavor(drag, [&](uint32_t itemNumber, DragItemRef item, FlavorType type) {
    if (AppendFlavorRecord(bundle, drag, item, itemNumber, type)) ++records;
  });
  PutLittleEndian32(reinterpret_cast<uint8_t*>(bundle->get()), records);
  vm::Push32(GuestAddress(bundle));
  vm::CallVMHook(kDropHook);
  return noErr;
}
