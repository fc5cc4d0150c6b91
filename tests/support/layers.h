// The one reset a fixture calls in its SetUp and TearDown: every library back to the program's start.
#pragma once

namespace test {

// Each library's ResetLayer, the highest layer first, so that a layer still hands back what it holds of
// the layers below before they start over.
void ResetLayers();

}  // namespace test
