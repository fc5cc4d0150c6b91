#include "runtime/layer_reset.h"

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "runtime/progress_cursor.h"
#include "runtime/string_lists.h"

namespace runtime {
// The placeholders' one-time traces, the progress cursor's frame and step counter, the resource
// cache's last type and id, and the machine's own calls back in the seam.
void ResetLayer() {
  ResetPlaceholderTraces();
  ResetProgress();
  ResetStringLists();
  UseMachineCalls();
}
}  // namespace runtime
