// The run-time library's state back to the program's start, for tests: every part of this layer.
#pragma once

namespace runtime {
void ResetLayer();
}  // namespace runtime
