#include "bridge/layer_reset.h"

#include "bridge/callbacks/callback_bodies.h"
#include "bridge/traps/trap_table.h"
#include "bridge/textengine/styler_table.h"

namespace bridge {
// The one-time traces of the traps, the no-op stop switch, and the callbacks' own state.
void ResetLayer() {
  ResetBridge();
  ResetCallbackBodies();
  ResetStylerCalls();
}
}  // namespace bridge
