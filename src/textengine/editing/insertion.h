// Text in and out of documents: sxInsert (typed keys or data, at the selection or at an offset, typed
// keys possibly buffered), sxInsertPendingKeys and sxDelete, and the primitives under them that keep
// every offset-bearing structure in step with the text: text blocks, style and paragraph runs,
// selection points, the range list, the character-location cache and the line lists.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"
#include "textengine/layout/block_layout.h"

namespace textengine {

// Insertion modes.
enum : int16_t { kInsertKeysAsked = 0, kInsertKeysBuffered = 1, kInsertData = 2, kInsertKeysNow = 3 };

// Document attributes used by editing.
constexpr int32_t kAttrLineBreakStops = 0x00000002;  // the caret never stops before a line break
constexpr int32_t kAttrSmartQuotes = 0x00000800;
constexpr int32_t kAttr2NoTyping = 0x00040000;
constexpr int32_t kNormaliseAfterBytes = 256;

// The null character's index among the globals' control characters.
constexpr int kNullChar = 13;

int16_t sxInsert(StylerRef ref, const void* data, int32_t length, int32_t position, int16_t insert_mode,
                 int16_t modifiers, int16_t draw_mode);
int16_t sxInsertPendingKeys(StylerRef ref);
void sxDelete(StylerRef ref, const SelectPair* delete_range, int16_t draw_mode);

// ---- on the document record ----
int16_t InsertOf(StylerDocument* doc, const uint8_t* data, int32_t length, int32_t position, int16_t insert_mode,
                 int16_t modifiers, int16_t draw_mode);
int16_t InsertPendingKeysOf(StylerDocument* doc);
// count_change 0: the caller raised the change counter for this call.
void DeleteOf(StylerDocument* doc, const SelectPair* delete_range, int16_t draw_mode);

// Inserts length bytes at offset (a data piece led by the null character loses its null bytes) and
// answers the first offset whose line changed; *inserted (when given) receives the bytes that went in.
int32_t sxInsertBytes(StylerDocument* doc, const void* data, int32_t length, int32_t offset, UpdateInfo* update,
                      int16_t insert_mode, int32_t* inserted = nullptr);
// The same in pieces of at most the block size, the blocks normalised between pieces (also under
// attributes2 0x1000 when a block would pass the largest block); answers the bytes that went in.
int32_t sxInsertInPieces(StylerDocument* doc, const uint8_t* data, int32_t length, int32_t offset, int16_t insert_mode);
// Deletes from begin to *end within the block holding begin (clipping *end to it).
// A block left empty, or holding only its head before a later block (which it is then merged into),
// is merged away by normalising, never the document's only block: see sxBlockEmptied.
int32_t sxDeleteInBlock(StylerDocument* doc, int32_t begin, int32_t* end, UpdateInfo* update);
// Block index holds the edit at p of n characters (n < 0: a deletion of -n characters from p).
void sxShiftOffsets(StylerDocument* doc, int32_t block_index, int32_t p, int32_t n, int16_t style_move_at_p,
                    int16_t par_move_at_p);
int32_t sxInvalidateLines(StylerDocument* doc, Textblock* block, int32_t offset, int32_t n);
void sxShiftLineOffsets(StylerDocument* doc, Textblock* block, int32_t p, int32_t n);
void sxCanDrawInPlace(StylerDocument* doc, UpdateInfo* update, int32_t offset, int32_t count);
void sxLayOutRunOn(StylerDocument* doc, int32_t block_index, UpdateInfo* update);
void sxCheckTextEndsWithBreak(StylerDocument* doc);
void sxDropStyleRuns(StylerDocument* doc, int32_t begin, int32_t end);
void sxDropParRuns(StylerDocument* doc, int32_t begin, int32_t end, int16_t whole_pars);
void sxDeleteParRunsAt(StylerDocument* doc, int32_t offset);
// Whether a deletion leaves its block to be merged away: now empty, or only its head is left before a
// later block; never with one block.
bool sxBlockEmptied(bool now_empty, bool only_head_before_later, int32_t num_blocks);
// Whether deleting [begin, end) takes a block to its end, so that blocks are merged afterwards.
bool sxDeletionMergesBlocks(StylerDocument* doc, int32_t begin, int32_t end);

// The highlight around an edit: the caret off (for good, or for the edit only).
void sxTurnOffHilite(StylerDocument* doc);
void sxHideHiliteForEdit(StylerDocument* doc);

}  // namespace textengine
