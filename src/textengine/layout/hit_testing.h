// Hit testing in its first form: a document point to a selection point (the standard point proc of hook
// slot 12) by the visual line whose rectangle holds the point's v and then the character boundary nearest
// to its h in the block's cached positions; and a window point to the page-area part that holds it. Hidden
// text and growing test rectangles over the gaps between lines are not looked at yet.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// point_flags
constexpr int16_t kPointWholeChars = 0x0002;  // the boundary at or left of the point, not the nearest

// Hook slot 12: fills out for point (document coordinates). A point above the text goes to the first
// line, one below it to the last; out's offset is a character boundary, never inside a multibyte character.
void sxStandardPointProc(StylerDocument* doc, LongPoint* point, int16_t point_flags, SelectPoint* out);

// The document point under a window point: unscaled by the view scale, plus the scroll and offset_extra,
// minus the device origin.
void sxWindowToDocPoint(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra, LongPoint* out);

// The number (from 1) of the page-area part holding a window point, its repetition taken into account; 0
// for none. view (when given) gains 0x10 for a point in the gap between two repetitions.
int16_t sxPtInContainerPart(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra,
                            int16_t* view);

}  // namespace textengine
