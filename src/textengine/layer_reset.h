// The text engine's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace textengine {
void ResetLayer();
}  // namespace textengine
