// The Drag Manager stand-in: drags with their items, flavors and bounds, TrackDrag following the mouse
// over the windows with the tracking handlers and ending in the receive handler of the window it is
// dropped on, and files dropped from the desktop.
//
// The mouse comes from the Event Manager, as in the Window Manager's tracking: a display back end or the
// input script moves it and lets the button go, so headless runs and tests script a drop with the input
// script. TrackDrag called with the button already up is userCanceledErr and calls no handler.
//
// Handlers are native procedures (the host's and the bridge's); a handler installed for nil serves every
// window after that window's own handlers. A disposed window's handlers go with it.
//
// Files dropped from the desktop: a display back end calls macshim::DeliverDroppedFiles with the paths.
// The window under the drop gets them as a drag of file items (flavor 'hfs ') through its handlers; when
// no handler of that window takes them, they reach the application as an 'odoc' Apple event.
//
// Honest limits: no drag outline or zoom animation is drawn; promised flavors (added without data) are
// never asked for, they stay empty until SetDragItemFlavorData fills them; there is no Finder to take a
// drop outside the program's windows.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/events/Events.h"
#include "macshim/files/Files.h"
#include "macshim/windows/Windows.h"

typedef UInt32 DragReference;
typedef DragReference DragRef;  // a number, as the object code keeps it in 4 bytes
typedef UInt32 DragItemRef;
typedef OSType FlavorType;
typedef UInt32 FlavorFlags;
typedef UInt32 DragAttributes;
typedef SInt16 DragTrackingMessage;
typedef SInt16 ZoomAcceleration;

enum : OSErr {
  userCanceledErr = -128,
  badDragRefErr = -1850,
  badDragItemErr = -1851,
  badDragFlavorErr = -1852,
  duplicateFlavorErr = -1853,
  cantGetFlavorErr = -1854,
  duplicateHandlerErr = -1855,
  handlerNotFoundErr = -1856,
  dragNotAcceptedErr = -1857,
};

enum : DragTrackingMessage {
  kDragTrackingEnterHandler = 1,
  kDragTrackingEnterWindow = 2,
  kDragTrackingInWindow = 3,
  kDragTrackingLeaveWindow = 4,
  kDragTrackingLeaveHandler = 5,
};

enum : DragAttributes {
  kDragHasLeftSenderWindow = 1 << 0,
  kDragInsideSenderApplication = 1 << 1,
  kDragInsideSenderWindow = 1 << 2,
};

constexpr FlavorType flavorTypeHFS = FourCharCode("hfs ");

#pragma pack(push, 2)
// The flavor of a file item.
struct HFSFlavor {
  OSType fileType;
  OSType fileCreator;
  UInt16 fdFlags;
  FSSpec fileSpec;
};
#pragma pack(pop)
static_assert(sizeof(HFSFlavor) == 272 && offsetof(HFSFlavor, fileSpec) == 10);

typedef OSErr (*DragTrackingHandlerProcPtr)(DragTrackingMessage message, WindowPtr theWindow, void* handlerRefCon,
                                            DragRef theDrag);
typedef DragTrackingHandlerProcPtr DragTrackingHandlerUPP;
typedef OSErr (*DragReceiveHandlerProcPtr)(WindowPtr theWindow, void* handlerRefCon, DragRef theDrag);
typedef DragReceiveHandlerProcPtr DragReceiveHandlerUPP;

// ---- Drags ----
OSErr NewDrag(DragRef* theDrag);
OSErr DisposeDrag(DragRef theDrag);
// Adds the flavor to the item, making the item when it is new. Nil data promises the flavor: it stays
// empty until SetDragItemFlavorData.
OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
                        Size dataSize, FlavorFlags theFlags);
// Writes the data at the offset into the flavor, which grows to hold it.
OSErr SetDragItemFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
                            Size dataSize, UInt32 dataOffset);
OSErr SetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, const Rect* itemBounds);
OSErr GetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, Rect* itemBounds);
// Follows the mouse until the button goes up and hands the drag to the receive handlers of the window
// under it: noErr when one took it; dragNotAcceptedErr when none did or no window is there. The region
// (the outline to drag) is not drawn.
OSErr TrackDrag(DragRef theDrag, const EventRecord* theEvent, RgnHandle theRegion);

// ---- What the handlers read ----
OSErr CountDragItems(DragRef theDrag, UInt16* numItems);
OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 index, DragItemRef* theItemRef);  // index from 1
OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors);
OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 index, FlavorType* theType);
OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags);
OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize);
// At most *dataSize bytes from the offset; *dataSize becomes the count copied.
OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr, Size* dataSize,
                    UInt32 dataOffset);
OSErr GetDragAttributes(DragRef theDrag, DragAttributes* flags);
OSErr GetDragModifiers(DragRef theDrag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers);
OSErr GetDragMouse(DragRef theDrag, Point* mouse, Point* globalPinnedMouse);  // global

// ---- The drop highlight ----
// Frames the region (local coordinates of the window the drag is over, else of the current port) with
// a 2-pixel ring in the port's highlight colour, inside the region or, for `inside` false, around it.
// The pixels beneath are kept and put back by HideDragHilite; a drag shows one highlight at a time, so
// a second call moves it.
OSErr ShowDragHilite(DragRef theDrag, RgnHandle hiliteFrame, Boolean inside);
OSErr HideDragHilite(DragRef theDrag);

// ---- Handlers ----
OSErr InstallTrackingHandler(DragTrackingHandlerUPP trackingHandler, WindowPtr theWindow, void* handlerRefCon);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP receiveHandler, WindowPtr theWindow, void* handlerRefCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP trackingHandler, WindowPtr theWindow);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP receiveHandler, WindowPtr theWindow);

// ---- Mouse movement and zooming ----
// True once the mouse, with the button down, has moved more than a few pixels from the point; false
// when the button goes up first.
Boolean WaitMouseMoved(Point initialMouse);
// Nothing is drawn; paramErr for a nil rectangle or more than 25 steps.
OSErr ZoomRects(const Rect* fromRect, const Rect* toRect, SInt16 zoomSteps, ZoomAcceleration acceleration);

namespace macshim {

// Files dropped from the desktop at a global point (nil: where the mouse is). The paths that name
// files become items of flavor 'hfs '; the window there gets them through its handlers, or the
// application through an 'odoc' event. noErr when either took them; fnfErr when no path names a file.
OSErr DeliverDroppedFiles(const std::vector<std::string>& paths, const Point* where = nullptr);

// Test control: GetFlavorData of that flavor answers `status` from now on (noErr: works again).
OSErr SetFlavorDataFailure(DragRef drag, DragItemRef item, FlavorType type, OSErr status);
// What ShowDragHilite and HideDragHilite did since the reset: each shown ring's bounding box, and the
// hides that put pixels back.
struct DragHiliteCall {
  bool shown;
  Rect box;
};
const std::vector<DragHiliteCall>& DragHiliteCalls();

// Back to the start: no drag, no handler.
void ResetDrag();

}  // namespace macshim
