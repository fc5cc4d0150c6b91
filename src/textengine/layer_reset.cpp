/*
 * Runs five resets in a fixed sequence, the engine's first and document access last, keeping no
 * state of its own.
 */
#include "textengine/layer_reset.h"

#include "textengine/core/failure.h"
#include "textengine/core/procedures.h"
#include "textengine/document/document_access.h"
#include "textengine/drawing/blink.h"
#include "textengine/drawing/device.h"

namespace textengine {
void ResetLayer() {
  ResetTextEngine();
  ResetEngineProcedures();
  ResetDeviceLayer();
  ResetBlinkState();
  ResetDocumentAccess();
}
}  // namespace textengine
