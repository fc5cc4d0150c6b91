// Containers and exclusions: the rectangles of the page area that text flows through in order, and the
// rectangles of the exclusion area that lines flow around, each with an application long (refcon)
// kept in a list beside it. Positions are 1-based: container or exclusion k is record k of its shape
// (record 0 is the bounds); an insert at p puts the new rectangle after rectangle p (0 in front).
// A position outside 1..count (0..count for an insert) changes nothing; getters answer 0 or an empty
// rectangle. The last container is never removed, so the page area always has one.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

int16_t sxNumContainers(StylerRef ref);
void sxGetContainer(StylerRef ref, int16_t position, int16_t include_scroll, int16_t include_scale, Rectangle* out);
int16_t sxPtInContainer(StylerRef ref, const LongPoint* point, const LongPoint* inset_extra);
void sxInsertContainer(StylerRef ref, const Rectangle* rect, int16_t position, int32_t refcon, int16_t draw_mode);
void sxRemoveContainer(StylerRef ref, int16_t position, int16_t draw_mode);
void sxReplaceContainer(StylerRef ref, const Rectangle* rect, int16_t position, int16_t draw_mode);
void sxSwapContainers(StylerRef ref, int16_t position1, int16_t position2, int16_t draw_mode);
int32_t sxGetContainerRefCon(StylerRef ref, int16_t position);
void sxSetContainerRefCon(StylerRef ref, int16_t position, int32_t refcon);
int16_t sxCharToContainer(StylerRef ref, int32_t offset);
int32_t sxContainerToChar(StylerRef ref, int16_t position);

int16_t sxNumExclusions(StylerRef ref);
void sxGetExclusion(StylerRef ref, int16_t position, int16_t include_scroll, int16_t include_scale, Rectangle* out);
int16_t sxPtInExclusion(StylerRef ref, const LongPoint* point, const LongPoint* inset_extra);
void sxInsertExclusion(StylerRef ref, const Rectangle* rect, int16_t position, int32_t refcon, int16_t draw_mode);
void sxRemoveExclusion(StylerRef ref, int16_t position, int16_t draw_mode);
void sxReplaceExclusion(StylerRef ref, const Rectangle* rect, int16_t position, int16_t draw_mode);
void sxSwapExclusions(StylerRef ref, int16_t position1, int16_t position2, int16_t draw_mode);
int32_t sxGetExclusionRefCon(StylerRef ref, int16_t position);
void sxSetExclusionRefCon(StylerRef ref, int16_t position, int32_t refcon);
void sxInsertExclusionShape(StylerRef ref, int16_t position, Shape shape, int16_t draw_mode);

// Where a change of container c (1-based) takes effect: the offset from which the text is re-laid.
int32_t sxContainerTextStart(StylerDocument* doc, int32_t container);
// The same for an exclusion rectangle.
int32_t sxExclusionTextStart(StylerDocument* doc, const Rectangle* rect);
// Locates a selection point (its offset and line-end flag are the input): its line record and caret.
void sxLocateSelectPoint(StylerDocument* doc, SelectPoint* point);
// Locates a point before its location is used: when it is stale, or when its line_index lies past the
// line records of its block (the lines were built again since), which is then never indexed.
void sxLocateIfStale(StylerDocument* doc, SelectPoint* point);

}  // namespace textengine
