// The standard justify procedure (hook slot 2): paragraph spacing above and below a built line, line
// spacing, and the alignment of a line segment's pieces inside the segment: centred, flush right, or
// fully justified, the slack spread over the pieces after the last tab in 16.16 fixed point, each
// piece's share kept in its piece_extra.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

struct LineInfo;

// ParInfo::justification
enum : int16_t { kJustifyLeft = 0, kJustifyCentre = 1, kJustifyRight = 2, kJustifyFull = 3 };

// A justification extra as piece_extra holds it: v > 0 as v, v <= 0 as -v with 0x4000; magnitudes
// past 13 bits are cut to 0x1FFF.
int16_t sxEncodeExtra(int32_t v);
// The justification extra of a piece back: magnitude with the 0x4000 sign; 0 for a tab reference or
// 0xA000 bits.
int32_t sxDecodeExtra(int16_t piece_extra);

void sxStandardJustifyProc(StylerDocument* doc, LineInfo* info, LineStart* first, int16_t num_pieces,
                           Rectangle* segment, ParInfo* par);

}  // namespace textengine
