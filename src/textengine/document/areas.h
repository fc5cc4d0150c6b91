// Document-level routines the other layers share: the page and vis areas as rectangles, the document
// bounds and text height, offset clamping, the container proc for one container or a run of them, and
// the walks over style records that call their procedures.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Container proc verbs.
enum : int16_t { kContainerBegin = 0, kContainerEnd = 1, kContainerEraseVerb = 2, kContainerHilite = 3 };

void sxAreaBounds(StylerRef ref, Rectangle* page_bounds, Rectangle* vis_bounds);
void sxSetAreaBounds(StylerRef ref, const Rectangle* page_bounds, const Rectangle* vis_bounds);
void sxComputeDocBounds(StylerDocument* doc);
void sxComputeTextHeight(StylerDocument* doc, int16_t lay_out);
// -1: the selection start; other negatives 0; past the text its size.
int32_t sxClampOffset(StylerDocument* doc, int32_t offset);
int32_t sxGetStylerRefID(StylerRef ref);
void sxSyncViewScale(StylerDocument* doc);
int16_t sxCallContainerProc(StylerDocument* doc, int16_t container_index, const LongPoint* extra, int16_t verb,
                            ScaleFactor* scale, int32_t* refcon);
// from and to: (container index, vertical position) pairs.
void sxEraseContainerRange(StylerDocument* doc, ScaleFactor* scale, LongPoint* offset, const int32_t* from,
                           const int32_t* to);
// Erases every part of shape (scaled and moved), clipped to vis_bounds (nil: the shape's bounds), through
// the document's container proc on its own device.
void sxEraseShape(StylerRef ref, Shape shape, ScaleFactor* scale, LongPoint* offset_extra, Rectangle* vis_bounds);
void sxCallEmbedProcs(StylerDocument* doc, int32_t a, int16_t b, int32_t offset, int32_t length, int16_t verb,
                      int16_t f, int16_t g, int16_t h);
void sxDisposeStyleRecords(StylerDocument* doc, StylerGlobals* globals, int16_t reason, MemoryRef styles,
                           MemoryRef pars);
int16_t sxCopyShortString(const char* src, char* dst, int16_t length);
int16_t sxCountCharInBlock(const Textblock* block, int16_t byte);

}  // namespace textengine
