// The host's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace host {
void ResetLayer();
}  // namespace host
