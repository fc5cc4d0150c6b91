// Documents: creation under a memory id of their own, disposal (normal, and after a failure), and the
// accessors of document-wide settings.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Engine state bits of `attributes` that a caller's value never changes.
constexpr int32_t kEngineAttributeBits = 0x00010000 | 0x00020000 | 0x00040000 | 0x00200000 | 0x00800000 |
                                         0x04000000 | 0x20000000;
constexpr int32_t kAttrCallerLayout = 0x40000000;  // also sets 0x00000003
// Reason codes handed to the style and paragraph procedures when a new document gets its first
// records, and to the embed procedures too at disposal.
constexpr int16_t kReasonNewDocument = 14;
constexpr int16_t kReasonDisposal = 11;

// Port 0 means the current port and -1 the globals' default device, which is then shared; any
// other value is the port itself. The shapes are copied, and null gives an empty area. Answers
// null after a failure.
StylerRef sxNew(StylerGlobals* globals, int32_t port, Shape vis_area, Shape page_area, Shape exclude_area,
                int32_t attributes);
StylerRef sxNewShell(StylerGlobals* globals);
StylerRef sxDuplicate(StylerRef ref);
void sxDispose(StylerRef ref);
void sxFailureDispose(StylerRef ref);

void sxSetAuthor(StylerRef ref, int32_t author);
int32_t sxGetAuthor(StylerRef ref);
// Answers 1 when the id was stored and 0 when a different lock id stands.
int16_t sxSetLockID(StylerRef ref, int32_t id);
int32_t sxGetLockID(StylerRef ref);
int32_t sxTextSize(StylerRef ref);
int32_t sxGetAttributes(StylerRef ref);
// Answers 1 when the stored attributes differ afterwards, otherwise 0.
int16_t sxSetAttributes(StylerRef ref, int32_t value);
void sxGetDocInfo(StylerRef ref, DocInfo* out);
void sxSetDocInfo(StylerRef ref, const DocInfo* info, int16_t invalidate, int16_t draw_mode);
int32_t sxGetChangeCtr(StylerRef ref);
void sxSetChangeCtr(StylerRef ref, int32_t value);
// The document closes this device later, so the caller must not.
void sxSetDefaultDevice(StylerRef ref, const StylerDevice* device);
void sxGetDefaultDevice(StylerRef ref, StylerDevice* out);
void sxInitSameDevice(StylerRef ref, StylerDevice* out);
void sxSetHooks(StylerRef ref, const StylerHooks* hooks, int16_t invalidate);
void sxGetHooks(StylerRef ref, StylerHooks* out);
void sxSetOrigin(StylerRef ref, const LongPoint* origin);
void sxGetOrigin(StylerRef ref, LongPoint* out);
StylerGlobals* sxGetGlobals(StylerRef ref);
void sxSetPageColor(StylerRef ref, const void* color8);
void sxGetPageColor(StylerRef ref, void* color8);
void sxSetAreas(StylerRef ref, Shape vis, Shape page, Shape exclude);
void sxGetAreas(StylerRef ref, Shape vis, Shape page, Shape exclude);
// These three hand out the document's own shape, not a copy.
Shape sxGetVisArea(StylerRef ref);
Shape sxGetPageArea(StylerRef ref);
Shape sxGetExcludeArea(StylerRef ref);
void sxInvalShapes(StylerRef ref, int16_t page_changed, int16_t vis_changed);
void sxGrowVisArea(StylerRef ref, const LongPoint* top_left, const LongPoint* bot_right);
void sxOffsetAreas(StylerRef ref, int32_t h, int32_t v, int16_t page, int16_t vis, int16_t exclude);
void sxErasePageArea(StylerRef ref, Shape vis_area);
// Ids run from -16 to 4095, and others are ignored. Null empties the slot.
void sxSetExtraStruct(StylerRef ref, MemoryRef extra, int32_t id);
MemoryRef sxGetExtraStruct(StylerRef ref, int32_t id);
// Does not reserve the id: the same answer comes back until sxSetExtraStruct fills that slot.
int32_t sxExtraUniqueID(StylerRef ref);
void sxSetScaling(StylerRef ref, const ScaleFactor* scale, int16_t draw_mode);
void sxGetScaling(StylerRef ref, ScaleFactor* out);
int32_t sxTotalTextHeight(StylerRef ref, int16_t paginate);

}  // namespace textengine
