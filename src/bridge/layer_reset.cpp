#include "bridge/layer_reset.h"

#include "bridge/callback_table.h"
#include "bridge/trap_table.h"

namespace bridge {
// The one-time traces of traps and callbacks, and the no-op stop switch.
void ResetLayer() {
  ResetBridge();
  ResetCallbackTraces();
}
}  // namespace bridge
