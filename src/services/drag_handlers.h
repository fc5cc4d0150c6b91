// Drag and drop on behalf of the object code: one tracking and one receive handler for every window.
// While a drag moves over a window, hook 28 asks the object code where it may be dropped and the host
// draws the highlight; a drop hands the drag's data to hook 29 in a DragFlavorBundle.
#pragma once
#include <cstdint>

#include "macshim/drag/Drag.h"

namespace services {

constexpr uint32_t kDropQueryHook = 28;
constexpr uint32_t kDropHook = 29;
constexpr uint32_t kMostDragFlavorTypes = 39;

// The distinct flavor types of the drag's items in the order first met, rebuilt at each step in a
// window; the object code reads them at this address.
struct DragFlavorTypeList {
  uint32_t types[kMostDragFlavorTypes];
  uint32_t count;
};
extern DragFlavorTypeList DragFlavorTypes;
// A highlight is shown and a drop would be taken; the rectangle highlighted last.
extern uint8_t DragAccepted;
extern Rect LastDragRect;

// DragFlavorBundle, the handle hook 29 receives (the object code owns it from then on), little-endian:
// a 32-bit record count, then per flavor a header and its data padded to an even size.
struct DragFlavorRecordHeader {
  uint32_t item;  // counted from 1 in the drag's item order
  uint32_t type;
  uint32_t size;  // of the data before padding
};
static_assert(sizeof(DragFlavorRecordHeader) == 12);

void ResetDragHandlers();

}  // namespace services

// Installs the handlers below for every window: the first failing status (the receive handler is then
// not installed), else noErr.
OSErr InstallDragHandlers();
// Enter window clears the acceptance; in window asks hook 28 and shows, moves or hides the highlight;
// leave window hides it. Always noErr.
OSErr DragTrackingHandler(DragTrackingMessage message, WindowPtr window, void* refCon, DragRef drag);
// dragNotAcceptedErr unless a highlight is shown and hook 29 is there; else noErr once the bundle is
// handed over (memFullErr when not even its count could be had).
OSErr DragReceiveHandler(WindowPtr window, void* refCon, DragRef drag);
