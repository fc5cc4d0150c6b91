#include "vm/layer_reset.h"

#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"

namespace vm {
// The machine's state and shared variables, the native dispatch tables (back to their recording
// handlers) and the crash-log writer.
void ResetLayer() {
  ResetMachine();
  ResetNativeDispatch();
  SetCrashLogWriter(nullptr);
}
}  // namespace vm
