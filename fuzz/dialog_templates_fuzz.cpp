// Dialog and alert templates ('DLOG', 'ALRT') from resource files. The first byte picks the kind; the
// rest is the template, whose item list is a plain one of our own.
#include "target_support.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartInput();
  const char* items = "resource 'DITL' 128 { items { button 10 10 30 80 \"OK\" statictext 40 10 60 200 \"^0\" } }\n";
  const bool alert = data[0] & 1;
  if (fuzz::OpenWithResource(alert ? 'ALRT' : 'DLOG', 128, data + 1, size - 1, items) <= 0) return 0;
  if (alert) {
    macshim::QueueAlertAnswer(1);
    Alert(128, nullptr);
    return 0;
  }
  DialogPtr d = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  if (!d) return 0;
  DrawDialog(d);
  DisposeDialog(d);
  return 0;
}
