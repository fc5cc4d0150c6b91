// The drag traps, with WaitMouseMoved and ZoomRects: wrappers of the Drag Manager. TrackDrag writes its
// status into the slot its caller reserved, so a drop nobody took is not seen as a success.
#include "bridge/traps/trap_table.h"
#include "macshim/drag/Drag.h"

DEFINE_WRAPPER_TRAP(NewDrag, ::NewDrag)
DEFINE_WRAPPER_TRAP(DisposeDrag, ::DisposeDrag)
DEFINE_WRAPPER_TRAP(AddDragItemFlavor, ::AddDragItemFlavor)
DEFINE_WRAPPER_TRAP(SetDragItemFlavorData, ::SetDragItemFlavorData)
void traps::TrackDrag() { bridge::Wrap<traps::frames::TrackDrag, &::TrackDrag>(); }
DEFINE_WRAPPER_TRAP(GetDragModifiers, ::GetDragModifiers)
DEFINE_WRAPPER_TRAP(WaitMouseMoved, ::WaitMouseMoved)
DEFINE_WRAPPER_TRAP(ZoomRects, ::ZoomRects)
DEFINE_WRAPPER_TRAP(SetDragItemBounds, ::SetDragItemBounds)
DEFINE_WRAPPER_TRAP(GetDragItemBounds, ::GetDragItemBounds)
