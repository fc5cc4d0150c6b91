// Dialog item lists ('DITL') from resource files: a dialog made from them, drawn and disposed of.
#include "target_support.h"
#include "macshim/dialogs/Dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  const char* dialog = "resource 'DLOG' 128 { dialog 40 40 240 340 proc 1 visible 1 goaway 0 refcon 0 ditl 128 "
                       "title \"Fuzz\" }\n";
  if (fuzz::OpenWithResource('DITL', 128, data, size, dialog) <= 0) return 0;
  DialogPtr d = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  if (!d) return 0;
  DrawDialog(d);
  DisposeDialog(d);
  return 0;
}
