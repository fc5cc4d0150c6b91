#include "services/layer_reset.h"

#include "services/host_utilities.h"
#include "services/pending_calls.h"

namespace services {
void ResetLayer() {
  ResetHostUtilities();
  ResetPendingCalls();
}
}  // namespace services
