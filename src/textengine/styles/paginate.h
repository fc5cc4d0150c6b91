// The standard paginate procedure (hook slot 25), called after each block's layout. With repeating
// pages it keeps together the lines of paragraphs marked so, and keeps at least the document's limits
// of a split paragraph's lines after and before a container change, by forcing a break before the
// paragraph and laying the blocks out again; otherwise it measures how much text runs past the page
// area (overflow_size).
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

struct UpdateInfo;

// attributes2: overflow is measured.
constexpr int32_t kAttr2MeasureOverflow = 0x00002000;
// paginate_break when no break is forced.
constexpr int32_t kNoPaginateBreak = -1;

void sxStandardPaginateProc(StylerDocument* doc, Textblock* block, UpdateInfo* update, int32_t a, int32_t b,
                            int16_t how);

// The re-layouts the paginate proc made since the counter was last reset.
int32_t sxPaginateRelayouts();
void sxResetPaginateRelayouts();

}  // namespace textengine
