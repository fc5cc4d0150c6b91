#pragma once

namespace display {
// Closes the window and forgets the last drop.
void ResetLayer();
}  // namespace display
