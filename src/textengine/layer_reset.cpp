#include "textengine/layer_reset.h"

#include "textengine/core/failure.h"
#include "textengine/core/procedures.h"
#include "textengine/drawing/device.h"

namespace textengine {
void ResetLayer() {
  ResetTextEngine();
  ResetEngineProcedures();
  ResetDeviceLayer();
}
}  // namespace textengine
