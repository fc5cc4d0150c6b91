// The text of a document as a list of text blocks: finding the block of an offset, exposing blocks and
// raw text, and normalising the list (merging empty or marked blocks, splitting long ones).
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// In-block offsets are 16-bit: no block may hold more, whatever the break-block hook says.
constexpr int32_t kMaxTextblockBytes = 32000;

// The block holding offset (the next block at a boundary, the last one at the text end), with the
// document's block list left locked: the caller unlocks it.
Textblock* sxLocateTextblock(StylerDocument* doc, int32_t offset, int16_t* index, int16_t lay_out, int16_t call_hook);
int32_t sxNumTextblocks(StylerRef ref);
// The index of the block in list whose begin is offset, -1 when there is none. Where empty blocks share
// that begin with the block after them, the last of them: the one that holds the text there.
int32_t sxBlockBeginningAt(MemoryRef list, int32_t offset);
int32_t sxGetTextblock(StylerRef ref, int32_t offset, Textblock* out, int16_t lay_out);
uint8_t* sxExamineText(StylerRef ref, int32_t offset, MemoryRef* text_ref, int32_t* length);
void sxPaginateNow(StylerRef ref, int32_t paginate_to, int16_t guess);
int16_t sxNormaliseTextblocks(StylerDocument* doc);
int32_t sxScanCharType(StylerDocument* doc, Textblock* block, StyleWalk* walker, int32_t start, int32_t count,
                       int32_t mask);

}  // namespace textengine
