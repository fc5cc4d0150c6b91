#include "textengine/layer_reset.h"

#include "textengine/core/failure.h"

namespace textengine {
void ResetLayer() { ResetTextEngine(); }
}  // namespace textengine
