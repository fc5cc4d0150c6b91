// The machine's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace vm {
void ResetLayer();
}  // namespace vm
