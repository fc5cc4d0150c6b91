// Character locations: the horizontal position of every character of a text block and its type,
// measured once per block and kept in the document's two-entry cache (char_loc_cache), updated in
// place after insertions and deletions. Positions are block-relative, unscaled and unscrolled: record
// k is the left edge of character k, record 0 is 0, and there is one record more than characters.
// Also per-piece measuring with justification and scaling, and two small line-list queries.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// A style is measured at most this many characters at a time.
constexpr int32_t kLargestChunk = 4096;

// Characters of style measured in one call, with the style installed in the current port: 32500 / its
// size in points (10 under 3 points), at most 4096, and few enough that the widest character with the
// space and character extras keeps every 16-bit position below 65536.
int32_t sxMeasureChunk(StylerDocument* doc, const StyleInfo* style);
// Hidden text: count characters at the width 0 of the position before them, typed 0.
void sxZeroWidthLocs(int32_t* positions, int16_t* types, int32_t count);

// The cache entry of block (its positions; its types through types), or, when none and not only_look,
// an entry taken for it (an empty one, else the one farther from the block) for the caller to fill.
MemoryRef sxGetCharLocs(StylerDocument* doc, Textblock* block, int16_t* entry_index, MemoryRef* types,
                        int16_t only_look);
// The block's positions, measured when not cached, with locs_out (and types_out) in use: the caller
// unuses them.
int32_t* sxBlockCharLocs(StylerDocument* doc, Textblock* block, MemoryRef* locs_out, MemoryRef* types_out);
// A new ref of count + 1 positions of a piece's first count characters, measured with the piece's
// justification extra (and the document's scale under scale_verb); trailing blanks of a justified or
// right-to-left line's last piece are dropped. The caller disposes it.
MemoryRef sxBuildCharLocs(StylerDocument* doc, Textblock* block, LineStart* piece, int16_t count, int16_t extra,
                          int16_t scale_verb);
// Keep a cached entry of block in step with an edit already made to its text (block-relative).
void sxInsertCharLocs(StylerDocument* doc, Textblock* block, int16_t offset, int16_t count);
void sxDeleteCharLocs(StylerDocument* doc, Textblock* block, int16_t offset, int16_t count);
void sxInvalCharLocs(StylerDocument* doc);

// Moves record_index back to its line's first piece and answers the line's piece count, with the
// block-relative offsets where the line and the next begin.
int16_t sxLineRecordRange(StylerDocument* doc, Textblock* block, int16_t* record_index, int16_t* line_begin,
                          int16_t* next_line_begin);
// The largest descent + leading among the styles of the pieces of piece's line.
int32_t sxLineMaxDescent(Textblock* block, LineStart* piece, StyleWalk* walk);

}  // namespace textengine
