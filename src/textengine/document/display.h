// Drawing a whole document: its text and then its pages, with a device, a visible area or a page area
// in place of its own for the one call.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

void sxDisplay(StylerRef ref, StylerDevice* target, Shape vis_area, Shape wrap_area, LongPoint* offset_extra,
               int16_t draw_mode);

}  // namespace textengine
