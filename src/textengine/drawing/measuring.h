// The standard measure proc: the positions (and measure types) of a piece of text in one style, and
// the case transforms, small-capital runs and scaled-width slop it works with.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

void sxStandardMeasureProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t slop,
                           int32_t* positions, int16_t* types, int16_t draw_order, int32_t doc_offset,
                           int16_t scaled_mode, int16_t keep_last);
// The document's case scratch (sub-ref 15) holding the text in the style's case, or nil when the
// style changes no case.
MemoryRef sxCaseTransformText(StylerDocument* doc, const StyleInfo* style, const uint8_t* text, int32_t length);
void sxTransformCase(const uint8_t* text, int32_t length, uint8_t* out, int16_t upper);
// The number of leading characters of one case class (lower-case letters 0x200000, or not).
int32_t sxSmallCapsRun(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t offset, int32_t length,
                       int32_t* class_out);
int32_t sxScaledWidthSlop(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t* scaled_it);

}  // namespace textengine
