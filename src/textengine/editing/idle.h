// The standard idle proc (hook slot 11): on each blink of the caret, the text of inverted styles is
// painted again, so that it blinks with the engine's blink phase.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Idle verbs: 1 when the blink interval has passed, 2 otherwise.
enum : int16_t { kIdleBlink = 1, kIdleQuiet = 2 };

// attributes2: an inactive document still blinks its inverted text.
constexpr int32_t kAttr2BlinkWhenInactive = 0x00010000;

void sxStandardIdleProc(StylerDocument* doc, int16_t verb);

}  // namespace textengine
