// What the Drag Manager's files share: the drags and their items.
#pragma once
#include <string>
#include <vector>

#include "macshim/drag/Drag.h"

namespace macshim::drag {

struct Flavor {
  FlavorType type;
  FlavorFlags flags;
  std::string data;
  OSErr dataFailure = noErr;  // a test's injected answer of GetFlavorData
};

struct Item {
  DragItemRef ref;
  Rect bounds;
  std::vector<Flavor> flavors;
};

// The drop highlight shown in a port: the pixels it covers (local coordinates) with what lay beneath.
struct HiddenPixel {
  int32_t h, v;
  UInt32 beneath;
};
struct Hilite {
  GrafPtr port = nullptr;
  Rect box{};
  std::vector<HiddenPixel> pixels;
};

struct DragState {
  DragRef ref = 0;
  std::vector<Item> items;
  bool fromOutside = false;  // files from the desktop
  WindowPtr sourceWindow = nullptr;
  DragAttributes attributes = 0;
  SInt16 modifiers = 0, downModifiers = 0, upModifiers = 0;
  Point mouse = {0, 0};
  WindowPtr window = nullptr;  // the window the drag is over
  Hilite hilite;
};

// The live drag of that reference, or nil.
DragState* FindDrag(DragRef ref);
DragRef NewDragState(bool fromOutside);
void ResetDrags();
// Puts back the pixels beneath the drag's highlight, if one is shown.
void RemoveHilite(DragState& drag);
void ResetHiliteLog();

}  // namespace macshim::drag
