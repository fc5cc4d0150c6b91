// The assembler's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace assembler {
void ResetLayer();
}  // namespace assembler
