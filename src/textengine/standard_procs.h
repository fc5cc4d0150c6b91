// The engine's standard procedures, one per slot of the document hooks, the style procedures and the
// paragraph procedures, as sxSetStandardProcs stores them. The small ones are here; each of the others
// lives with the code it belongs to and is declared in that folder's header. Until that code is built,
// standard_procs.cpp gives the slot a first form that does the least the slot's callers accept.
#pragma once
#include "textengine/core/hooks.h"

namespace textengine {

// Procedures that do nothing or answer at once.
void sxStandardLineHook(StylerDocument*, LineInfo*, int16_t verb);
int32_t sxStandardPieceLimitProc(StylerDocument*, LineInfo*, uint8_t* text, LineStart* piece, int32_t piece_start,
                                 int32_t length);  // the length unchanged
void sxStandardTextblockProc(StylerDocument*, Textblock*);
void sxStandardScrollNotifyProc(StylerDocument*, int32_t h, int32_t v, int16_t draw_mode);
void sxStandardScrollDrawNotifyProc(StylerDocument*, Shape exposed, LongPoint* scroll, int16_t verb);
void sxStandardDrawPageProc(StylerDocument*, Rectangle* containers, int16_t num_containers, int32_t page_number,
                            LongPoint* offset, int16_t draw_mode, int16_t page_index);
void sxStandardOffscreenProc(StylerDocument*, int16_t verb, StylerDevice*, Rectangle* target, LongPoint* adjust);
void sxStandardWaitProc(StylerDocument*, int16_t verb, int32_t done, int32_t total);
void sxStandardUndoProc(StylerDocument*, int16_t verb, MemoryRef undo);
void sxStandardOffsetsShiftedProc(StylerDocument*, int32_t offset, int32_t amount);
void sxStandardDragNotifyProc(StylerDocument*, int16_t verb, int16_t modifiers, int16_t result, SelectPoint* first,
                              SelectPoint* second);
void sxStandardPageMarginsProc(StylerDocument*, int32_t page_number, int32_t margins[4]);  // leaves them
int32_t sxStandardCharInfoFilterProc(StylerDocument*, uint8_t* text, int16_t char_bytes, StyleInfo*, FontInfo*,
                                     int32_t bits);  // bits unchanged
int32_t sxStandardUnusedHook();                      // 0
int16_t sxStandardInsertQueryProc(StylerDocument*);  // 0: typed keys go in at once

int32_t sxStandardMergeProc(StylerDocument*, StyleInfo*, uint8_t* text, int16_t length, MemoryRef replacement,
                            int32_t refcon);  // 0: no replacement text
void sxStandardDuplicateStyleProc(StylerDocument* source, StylerDocument*, int16_t reason, MemoryRef table,
                                  StyleInfo*);
// Typing never produces invisible text: under attribute 0x40 a hidden insertion style is made visible.
int16_t sxStandardInsertCheckProc(StylerDocument*, StyleInfo*, int32_t caret_offset);

int32_t sxStandardNotifyProc(void* target, int16_t verb);  // nothing

// Fills the three native tables of standard procedures (hooks.h) and the globals' slots.
void StoreStandardProcs(StylerGlobals* globals);

}  // namespace textengine
