#include "services/layer_reset.h"

#include "services/host_utilities.h"
#include "services/movies.h"
#include "services/pending_calls.h"

namespace services {
void ResetLayer() {
  ResetHostUtilities();
  ResetMovies();
  ResetPendingCalls();
}
}  // namespace services
