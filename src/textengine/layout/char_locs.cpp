/*
 * Measures text into horizontal positions and keeps the results for two blocks per document. A
 * block's first request takes a cache entry and measures the whole block; later requests reuse it
 * as long as the entry's begin still matches. After an edit the cached arrays are opened or closed
 * at the edit and the tail is shifted, or the entry is dropped when it cannot be patched, so that
 * the next request measures afresh. Positions of one justified or scaled piece are measured
 * separately into a new ref and never enter the cache.
 */
#include "textengine/layout/char_locs.h"

#include <algorithm>

#include "macshim/fonts/QuickDrawText.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

// Divided by the point size to give a chunk length: 12 points allows 32500 / 12 = 2708 characters,
// while 3 points would give 10833 and is held to kLargestChunk.
constexpr int32_t kChunkBudget = 32500;
constexpr int32_t kLargestPosition = 65535;  // measuring keeps positions in 16 bits
constexpr uint32_t kNotFirstByte = kTypeLastByte | kTypeMiddleByte;

// Both conditions are needed: without the document attribute, text styled hidden is measured at
// its normal width.
bool Hidden(const StylerDocument* doc, const StyleInfo* style) {
  return (doc->attributes & kAttrHideHidden) && style->styles[kHidden];
}

// Rounds a 16.16 value up, so 1.5 (0x18000) becomes 2. A zero or negative extra counts as 0, which
// keeps the widest-character estimate from coming out too small.
int32_t WholePixelsUp(int32_t fixed) { return fixed > 0 ? (fixed + 0xFFFF) >> 16 : 0; }

// Measures characters [from, from + count) of the block's text into positions from + 1 .. from + count
// (position `from` holds the start) and their types, chunk by chunk, each chunk in one style.
void MeasureRange(StylerDocument* doc, Textblock* block, uint8_t* text, int32_t from, int32_t count,
                  int32_t* positions, int16_t* types) {
  if (count <= 0) return;
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, block->begin + from);
  sxUseMeasurePort(doc);
  const int32_t end = from + count;
  int16_t chunk_number = 0;
  for (int32_t at = from; at < end;) {
    MoveStyleWalk(doc, &walk, block->begin + at);
    StyleInfo* style = walk.cur_style.get();
    // Must come before the chunk size is computed, because sxMeasureChunk reads the metrics of the
    // font now current in the port.
    StyleProc<kStyleInstallProc>(style)(doc, &walk.work_style, walk.cur_font.get(), nullptr, 0);
    const int32_t run_left = WalkRunEnd(&walk) - (block->begin + at);
    // A chunk stops at the end of the style run, the range or the measuring limit, whichever comes
    // first. The run length counts as at least 1, so the loop advances even if the walk reports an
    // empty run.
    const int32_t n = std::min({end - at, std::max(run_left, 1), sxMeasureChunk(doc, style)});
    const bool last = at + n == end;
    if (Hidden(doc, style)) {
      sxZeroWidthLocs(positions + at, types + at, n);
    } else {
      // Measuring continues from positions[at], which the previous chunk wrote as its end. The
      // final chunk is numbered -1 whatever its place in the sequence.
      StyleProc<kStyleMeasureProc>(style)(doc, &walk, text + at, n, 0, positions + at, types + at, 0,
                                          block->begin + at, 0, last ? int16_t(-1) : chunk_number);
    }
    chunk_number++;
    at += n;
  }
  sxEndMeasurePort(doc);
  sxEndStyleWalk(doc, &walk);
}

// Matches on the block's begin alone; an emptied entry has begin -1 and is passed over.
CharLocCache* EntryOf(StylerDocument* doc, const Textblock* block) {
  for (CharLocCache& entry : doc->char_loc_cache)
    if (entry.begin >= 0 && entry.begin == block->begin) return &entry;
  return nullptr;
}

}  // namespace

int32_t sxMeasureChunk(StylerDocument* doc, const StyleInfo* style) {
  int32_t size = sxMeasureSize(doc, style);
  if (size < 3) size = 10;
  int32_t chunk = std::min(kLargestChunk, kChunkBudget / size);
  ::FontInfo metrics{};
  GetFontInfo(&metrics);
  // Adds both extras to the widest glyph, an upper bound for any character. With a bound of 40
  // pixels the chunk is at most 65535 / 40 = 1638 characters.
  const int32_t widest = metrics.widMax + WholePixelsUp(style->space_extra) + WholePixelsUp(style->char_extra);
  if (widest > 0) chunk = std::min(chunk, kLargestPosition / widest);
  return std::max(chunk, int32_t(1));
}

void sxZeroWidthLocs(int32_t* positions, int16_t* types, int32_t count) {
  for (int32_t i = 1; i <= count; i++) positions[i] = positions[0];
  if (types) std::fill(types, types + count, int16_t(0));
}

// Nothing is measured here. Unless only_look is set, a miss returns an entry already labelled with
// the block's range although its arrays still hold old contents, so the caller must fill them
// before anyone else looks.
MemoryRef sxGetCharLocs(StylerDocument* doc, Textblock* block, int16_t* entry_index, MemoryRef* types,
                        int16_t only_look) {
  int16_t found = -1;
  for (int16_t i = 0; i < 2; i++)
    if (doc->char_loc_cache[i].begin >= 0 && doc->char_loc_cache[i].begin == block->begin) found = i;
  if (found < 0) {
    if (only_look) return nullptr;
    const CharLocCache* c = doc->char_loc_cache;
    if (c[0].begin < 0) found = 0;
    else if (c[1].begin < 0) found = 1;
    else {
      // Distances are taken in 64 bits so the subtraction cannot overflow. For a block at 5000
      // with entries at 4000 and 9000, the distances are 1000 and 4000 and entry 1 is replaced; on
      // a tie entry 0 goes.
      const int64_t d0 = std::abs(int64_t(c[0].begin) - block->begin), d1 = std::abs(int64_t(c[1].begin) - block->begin);
      found = d1 > d0 ? 1 : 0;
    }
    doc->char_loc_cache[found].begin = block->begin;
    doc->char_loc_cache[found].end = block->end;
  }
  if (entry_index) *entry_index = found;
  if (types) *types = doc->char_loc_cache[found].types.get();
  return doc->char_loc_cache[found].positions.get();
}

int32_t* sxBlockCharLocs(StylerDocument* doc, Textblock* block, MemoryRef* locs_out, MemoryRef* types_out) {
  MemoryRef types_ref = nullptr;
  MemoryRef locs = sxGetCharLocs(doc, block, nullptr, &types_ref, 1);
  const int32_t length = block->end - block->begin;
  if (!locs) {
    int16_t entry = 0;
    locs = sxGetCharLocs(doc, block, &entry, &types_ref, 0);
    // Emptied first, so that a failure while measuring leaves no half-filled entry behind.
    doc->char_loc_cache[entry].begin = -1;
    Hook<kTextblockProc>(doc)(doc, block);
    SetMemorySize(locs, length + 1);
    SetMemorySize(types_ref, length + 1);
    int32_t* positions = static_cast<int32_t*>(UseMemory(locs));
    int16_t* types = static_cast<int16_t*>(UseMemory(types_ref));
    positions[0] = 0;
    // The arrays have one record more than the block has characters, and measuring does not type
    // that last one. Zero lets callers read types[length] without meeting a stale value.
    types[length] = 0;
    MemoryRef text_ref = block->text.get();
    MeasureRange(doc, block, static_cast<uint8_t*>(UseMemory(text_ref)), 0, length, positions, types);
    UnuseMemory(text_ref);
    UnuseMemory(types_ref);
    UnuseMemory(locs);
    // The entry becomes findable again only now that both arrays are complete.
    doc->char_loc_cache[entry].begin = block->begin;
    doc->char_loc_cache[entry].end = block->end;
  }
  if (locs_out) *locs_out = locs;
  if (types_out) {
    *types_out = types_ref;
    UseMemory(types_ref);
  }
  return static_cast<int32_t*>(UseMemory(locs));
}

MemoryRef sxBuildCharLocs(StylerDocument* doc, Textblock* block, LineStart* piece, int16_t count, int16_t extra,
                          int16_t scale_verb) {
  MemoryRef out = nullptr;
  const int32_t length = block->end - block->begin;
  // Limits the request to the text left in the block after the piece's start. A negative or
  // exhausted count becomes 0, and the result still has its one starting record.
  count = int16_t(std::clamp<int32_t>(count, 0, std::max(0, length - piece->offset)));
  UnderDocumentID(doc, [&] { out = sxAllocateNewRef(doc->globals->mem_globals.get(), 4, count + 1, 0, 1); });
  Hook<kTextblockProc>(doc)(doc, block);
  StyleWalk walk;
  const int32_t start = block->begin + piece->offset;
  sxSetStyleWalk(doc, &walk, start);
  StyleInfo* style = walk.cur_style.get();
  sxUseMeasurePort(doc);
  StyleProc<kStyleInstallProc>(style)(doc, &walk.work_style, walk.cur_font.get(), nullptr, 0);
  MemoryRef text_ref = block->text.get();
  uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref)) + piece->offset;
  int32_t measured = count;
  // Reads the record after the piece, so piece must point into the block's line list and not at a
  // lone copy. The block's last line, followed by the terminator, keeps its trailing blanks.
  const bool ends_line = (piece->line_flags & LINE_END) && !(piece->line_flags & LINE_ENDS_PAR) &&
                         piece[1].line_flags != kLineTerminator;
  if (ends_line) {
    const ParInfo* par = UseParagraphAt(doc, start);
    const bool spread = par->justification != 0 || (style->class_bits & kClassScriptRightToLeft);
    UnuseMemory(doc->pars.get());
    if (spread) {
      // Steps back a whole character at a time, two bytes in a two-byte style, as long as the
      // character type is blank. Ten one-byte characters ending in two blanks leave 8 to measure.
      StyleCharTypeProc* char_type = StyleProc<kStyleCharTypeProc>(style);
      const int32_t bytes = style->char_bytes + 1;
      while (measured >= bytes &&
             (char_type(doc, &walk, text, start + measured - bytes, 0, count, measured - bytes, kTypeBlank) & kTypeBlank))
        measured -= bytes;
    }
  }
  int32_t* positions = static_cast<int32_t*>(UseMemory(out));
  if (Hidden(doc, style)) {
    sxZeroWidthLocs(positions, nullptr, measured);
  } else if (measured > 0) {
    const int16_t verb = doc->scale.scale ? scale_verb : int16_t(0);
    StyleProc<kStyleMeasureProc>(style)(doc, &walk, text, measured, extra, positions, nullptr, 0, start, verb, -1);
  }
  // Dropped blanks still need positions, since callers index up to count; they all take the end of
  // the last measured character and so have no width.
  for (int32_t i = measured + 1; i <= count; i++) positions[i] = positions[measured];
  UnuseMemory(out);
  UnuseMemory(text_ref);
  sxEndMeasurePort(doc);
  sxEndStyleWalk(doc, &walk);
  return out;
}

void sxInsertCharLocs(StylerDocument* doc, Textblock* block, int16_t offset, int16_t count) {
  CharLocCache* entry = EntryOf(doc, block);
  if (!entry || count <= 0) return;
  MemoryRef locs = entry->positions.get(), types_ref = entry->types.get();
  const int32_t cached = GetMemorySize(locs) - 1;
  if (offset < 0 || offset > cached) {
    entry->begin = entry->end = -1;
    return;
  }
  MemoryRef text_ref = block->text.get();
  uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref));
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, block->begin + offset);
  const int32_t length = block->end - block->begin;
  const int32_t first_type = StyleProc<kStyleCharTypeProc>(walk.cur_style.get())(
      doc, &walk, text, block->begin + offset, 0, length, offset, kNotFirstByte);
  sxEndStyleWalk(doc, &walk);
  // If the character at the edit now types as a middle or last byte, the insertion joined bytes
  // into one character with text before it. The positions around it can then no longer be patched,
  // and the entry is dropped.
  if (first_type & kNotFirstByte) {
    UnuseMemory(text_ref);
    entry->begin = entry->end = -1;
    return;
  }
  // Position offset is the left edge where the new text starts and stays put, so the gap opens one
  // record later. Types belong to characters and open at offset itself.
  InsertMemory(locs, offset + 1, count);
  UnuseMemory(locs);
  InsertMemory(types_ref, offset, count);
  UnuseMemory(types_ref);
  entry->end += count;
  int32_t* positions = static_cast<int32_t*>(UseMemory(locs));
  int16_t* types = static_cast<int16_t*>(UseMemory(types_ref));
  const int32_t old_at = positions[offset];
  MeasureRange(doc, block, text, offset, count, positions, types);
  // Moves the tail by the width of the new text. Inserting a 7-pixel character at offset 1 of 0,
  // 10, 20, 30 measures 17 for its end, and the old 20 and 30 become 27 and 37.
  const int32_t shift = positions[offset + count] - old_at;
  for (int32_t i = offset + count + 1, n = cached + count; i <= n; i++) positions[i] += shift;
  UnuseMemory(types_ref);
  UnuseMemory(locs);
  UnuseMemory(text_ref);
}

void sxDeleteCharLocs(StylerDocument* doc, Textblock* block, int16_t offset, int16_t count) {
  CharLocCache* entry = EntryOf(doc, block);
  if (!entry || count <= 0) return;
  MemoryRef locs = entry->positions.get(), types_ref = entry->types.get();
  const int32_t cached = GetMemorySize(locs) - 1;
  if (offset < 0 || offset + count > cached) {
    entry->begin = entry->end = -1;
    return;
  }
  const int32_t remembered = static_cast<int32_t*>(UseMemory(locs))[offset];
  UnuseMemory(locs);
  DeleteMemory(locs, offset, count);
  DeleteMemory(types_ref, offset, count);
  entry->end -= count;
  int32_t* positions = static_cast<int32_t*>(UseMemory(locs));
  // After the removal, record offset holds the left edge of the first character kept behind the
  // gap. Deleting character 1 from 0, 10, 17, 27 leaves 0, 17, 27; the shift is 17 - 10 = 7,
  // giving 0, 10, 20.
  const int32_t shift = positions[offset] - remembered;
  for (int32_t i = offset, n = cached - count; i <= n; i++) positions[i] -= shift;
  UnuseMemory(locs);
}

void sxInvalCharLocs(StylerDocument* doc) {
  // Resets just the ranges; the position and type refs stay allocated and are resized when an
  // entry is next filled.
  for (CharLocCache& entry : doc->char_loc_cache) entry.begin = entry.end = -1;
}

int16_t sxLineRecordRange(StylerDocument*, Textblock* block, int16_t* record_index, int16_t* line_begin,
                          int16_t* next_line_begin) {
  MemoryRef lines_ref = block->lines.get();
  const LineStart* lines = static_cast<const LineStart*>(UseMemory(lines_ref));
  const int32_t count = GetMemorySize(lines_ref), length = block->end - block->begin;
  int32_t i = std::clamp<int32_t>(*record_index, 0, std::max(count - 1, 0));
  int16_t pieces = 1;
  int32_t next = 0;
  // The terminator, or a record at the end of the block's text, counts as a line of one piece
  // whose begin and next begin are equal.
  if (lines[i].line_flags == kLineTerminator || lines[i].offset >= length) {
    next = lines[i].offset;
  } else {
    while (i > 0 && !(lines[i].line_flags & LINE_START)) i--;
    int32_t last = i;
    while (last + 1 < count && !(lines[last].line_flags & LINE_END) &&
           lines[last + 1].line_flags != kLineTerminator)
      last++;
    pieces = int16_t(last - i + 1);
    next = last + 1 < count ? lines[last + 1].offset : length;
  }
  *record_index = int16_t(i);
  if (line_begin) *line_begin = int16_t(lines[i].offset);
  if (next_line_begin) *next_line_begin = int16_t(next);
  UnuseMemory(lines_ref);
  return pieces;
}

int32_t sxLineMaxDescent(Textblock* block, LineStart* piece, StyleWalk* walk) {
  // The line's first piece is the nearest one back with LINE_START (the list's first record at most).
  MemoryRef lines_ref = block->lines.get();
  const LineStart* lines = static_cast<const LineStart*>(UseMemory(lines_ref));
  const LineStart* first = piece;
  while (first > lines && !(first->line_flags & LINE_START)) first--;
  // Starting from 0 keeps the answer from going negative when leading is negative. Each piece is
  // judged by the style at its first character, and the walk stops at the line's end or the
  // terminator.
  int32_t largest = 0;
  for (const LineStart* p = first; p->line_flags != kLineTerminator; p++) {
    int32_t run_begin = 0, run_end = 0;
    const StyleInfo* style = WalkStyleAt(walk, block->begin + p->offset, &run_begin, &run_end);
    largest = std::max(largest, int32_t(style->descent) + style->leading);
    if (p->line_flags & LINE_END) break;
  }
  UnuseMemory(lines_ref);
  return largest;
}

}  // namespace textengine
