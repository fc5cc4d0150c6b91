#include "services/layer_reset.h"

#include "services/host_utilities.h"

namespace services {
void ResetLayer() { ResetHostUtilities(); }
}  // namespace services
