#include "services/layer_reset.h"

#include "services/file_dialogs.h"
#include "services/host_utilities.h"
#include "services/pending_calls.h"

namespace services {
void ResetLayer() {
  ResetHostUtilities();
  ResetFileDialogs();
  ResetShellOpen();
  ResetPendingCalls();
}
}  // namespace services
