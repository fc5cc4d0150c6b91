// The arithmetic of repeating pages: a page area that repeats downward (info flag 0x1) or sideways
// (0x2) with a gap, so that container n of repetition k lies k page steps from container n.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The part index (from 0) of container, and in repeat_offset (when given) the offset of its repetition.
int16_t sxPageRepeatOffset(StylerDocument* doc, int32_t container, LongPoint* repeat_offset);
// The rectangle of container (from 0), moved to its repetition; empty past the page area's parts.
Rectangle sxRepeatedContainerRect(StylerDocument* doc, int32_t container);

// The repetition (page number from 0) holding point; its offset, the page step of the direction in use
// (the other 0) and the lowest point the pages reach. unscroll moves the page area by the scroll first.
// A point before the first page lies on page 0 with a zero offset.
int16_t PageOfPoint(StylerDocument* doc, const LongPoint* point, LongPoint* repeat_offset, int32_t* page_width,
                    int32_t* page_height, int32_t* max_bottom, int16_t unscroll);
int16_t sxPageOfPoint(StylerRef ref, const LongPoint* point, LongPoint* repeat_offset, int32_t* page_width,
                      int32_t* page_height, int32_t* max_bottom, int16_t unscroll);

// The part index (from 0) of the first container that meets rect — with repeating pages a container of
// the repetition holding rect's top-left — or 0 when none does; in out the page number of that
// repetition (without repeating pages the part index), in repeat_offset the repetition's offset.
int16_t sxContainerOfRect(StylerDocument* doc, const Rectangle* rect, int16_t* out, LongPoint* repeat_offset);

// True when the document's page area repeats.
inline bool PagesRepeat(const StylerDocument* doc) { return (doc->doc_info.info_flags & kInfoRepeating) != 0; }

}  // namespace textengine
