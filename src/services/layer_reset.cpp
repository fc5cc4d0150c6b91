#include "services/layer_reset.h"

#include "services/drag_handlers.h"
#include "services/drawing_switches.h"
#include "services/file_dialogs.h"
#include "services/host_utilities.h"
#include "services/pending_calls.h"

namespace services {
void ResetLayer() {
  ResetHostUtilities();
  ResetFileDialogs();
  ResetShellOpen();
  ResetPendingCalls();
  ResetDragHandlers();
  PicturesDisabled = 0;
}
}  // namespace services
