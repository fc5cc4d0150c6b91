// The host services' state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace services {
void ResetLayer();
}  // namespace services
