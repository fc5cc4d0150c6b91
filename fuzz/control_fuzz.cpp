// Control templates ('CNTL') from resource files: a control made in a window and drawn.
#include "target_support.h"
#include "macshim/controls/Controls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (fuzz::OpenWithResource('CNTL', 128, data, size) <= 0) return 0;
  WindowPtr window = fuzz::DocumentWindow();
  ControlHandle control = GetNewControl(128, window);
  if (!control) return 0;
  Draw1Control(control);
  DisposeControl(control);
  return 0;
}
