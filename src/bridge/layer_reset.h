// The bridge's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace bridge {
void ResetLayer();
}  // namespace bridge
