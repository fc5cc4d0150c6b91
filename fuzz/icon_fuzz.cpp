// Icons from resource files: 'ICON' and 'ICN#' plotted by id, 'cicn' read and plotted. The first byte
// picks the type.
#include "target_support.h"
#include "macshim/quickdraw/Icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartInput();
  static const ResType kTypes[] = {'ICON', 'ICN#', 'cicn'};
  const ResType type = kTypes[data[0] % 3];
  if (fuzz::OpenWithResource(type, 128, data + 1, size - 1) <= 0) return 0;
  fuzz::DocumentWindow();
  static Rect box;
  box = Rect{10, 10, 42, 42};
  if (type == 'cicn') {
    CIconHandle icon = GetCIcon(128);
    if (!icon) return 0;
    PlotCIcon(&box, icon);
    DisposeCIcon(icon);
  } else {
    PlotIconID(&box, kAlignNone, kTransformNone, 128);
  }
  return 0;
}
