// Merge fields: style runs whose style matches a pattern are replaced with text their style's merge
// proc supplies, and can later be put back. While a merge is in force the document keeps a copy of
// the unmerged text of every merged run (merge_copy) with, attached, the list of the merged runs'
// ranges as they stand in the document.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The extra structure of merge_copy that holds the merged runs' ranges.
constexpr int32_t kMergeRangesExtra = -16;
// attributes: a merge is in force.
constexpr int32_t kAttrMerged = 0x00400000;

int16_t sxMergeText(StylerRef ref, StyleInfo* match, StyleInfo* mask, StyleInfo* and_mask, int32_t ref_con,
                    int16_t draw_mode);
void sxRestoreMerge(StylerRef ref, int16_t revert, int16_t draw_mode);

}  // namespace textengine
