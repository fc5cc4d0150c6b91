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
};

struct Item {
  DragItemRef ref;
  Rect bounds;
  std::vector<Flavor> flavors;
};

struct DragState {
  DragRef ref = 0;
  std::vector<Item> items;
  bool fromOutside = false;  // files from the desktop
  WindowPtr sourceWindow = nullptr;
  DragAttributes attributes = 0;
  SInt16 modifiers = 0, downModifiers = 0, upModifiers = 0;
  Point mouse = {0, 0};
};

// The live drag of that reference, or nil.
DragState* FindDrag(DragRef ref);
DragRef NewDragState(bool fromOutside);
void ResetDrags();

}  // namespace macshim::drag
