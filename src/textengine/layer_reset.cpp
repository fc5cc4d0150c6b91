#include "textengine/layer_reset.h"

#include "textengine/failure.h"

namespace textengine {
void ResetLayer() { ResetTextEngine(); }
}  // namespace textengine
