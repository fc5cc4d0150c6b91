#include "runtime/layer_reset.h"

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "runtime/progress_cursor.h"

namespace runtime {
// The placeholders' one-time traces, the progress cursor's frame and step counter, and the machine's
// own calls back in the seam.
void ResetLayer() {
  ResetPlaceholderTraces();
  ResetProgress();
  UseMachineCalls();
}
}  // namespace runtime
