/*
 * Inserts and deletes text. The public calls wrap InsertOf, InsertPendingKeysOf and DeleteOf in an
 * edit call, and these cut the work into steps that stay within one text block. sxInsertBytes puts
 * a piece into a block and sxDeleteInBlock takes a range out of one; both move the stored offsets
 * through sxShiftOffsets, mark lines invalid and, given an update record, lay the block out. Typed
 * keys may wait in the key buffer, and other edits put them in first. Edits that split or merge
 * blocks try to run under a journal.
 */
#include "textengine/editing/insertion.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/selection.h"
#include "textengine/editing/typing.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/record_index.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

Textblock* BlockAt(StylerDocument* doc, int32_t index) {
  // The pointer goes stale when the block list moves, so keep the list in use, or fetch the block
  // again, around calls that can resize it.
  return reinterpret_cast<Textblock*>(*doc->textblocks.get() + kMemoryHeaderSize) + index;
}
int32_t NumBlocks(StylerDocument* doc) { return GetMemorySize(doc->textblocks.get()); }

// Laying a block out rewrites its lines and can mark the next block's first line invalid: under a
// journal both are kept first.
void KeepLinesForLayout(StylerDocument* doc, int32_t index) {
  if (!JournalOpen()) return;
  for (int32_t k = index; k < std::min(index + 2, NumBlocks(doc)); k++) JournalKeep(BlockAt(doc, k)->lines.get());
}

uint8_t Control(const StylerDocument* doc, int which) { return uint8_t(doc->globals->control_chars[which]); }

// The largest piece that goes into a block at once.
int32_t PieceLimit(const StylerDocument* doc) {
  // A max_block_size of zero or less, or of half of kMaxTextblockBytes or more, gives that half; a
  // smaller positive one is taken as it is.
  const int32_t limit = doc->globals->max_block_size;
  return limit > 0 && limit < kMaxTextblockBytes / 2 ? limit : kMaxTextblockBytes / 2;
}

bool Active(const StylerDocument* doc) { return !(doc->attributes & kAttrInactive); }

// The terminator's index in a block's line list, or -1 for none.
int32_t Terminator(const LineStart* records, int32_t size) {
  for (int32_t k = 0; k < size; k++)
    if (records[k].line_flags == kLineTerminator) return k;
  return -1;
}

void FlushKeys(StylerRef ref) { sxInsertPendingKeys(ref); }

// An edit at the start of block index changes how a last line of the block before, running on into it,
// ends: that line is wrapped again.
void InvalidateRunOnInto(StylerDocument* doc, int32_t index) {
  if (index <= 0) return;
  Textblock* previous = BlockAt(doc, index - 1);
  // An empty range at the block's end makes sxInvalidateLines go back from the last line to the
  // one flagged LINE_START and mark from there on.
  if (previous->block_flags & TB_CONTINUES) sxInvalidateLines(doc, previous, previous->end, 0);
}

// The length of the block holding offset.
int32_t BlockLengthAt(StylerDocument* doc, int32_t offset) {
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 0);
  const int32_t length = block->end - block->begin;
  UnuseMemory(doc->textblocks.get());
  return length;
}

// Takes one use off the record that a dropped run named. The count stops at 0, and an index past
// the table is ignored.
void ReleaseUseOf(MemoryRef table, bool styles, uint16_t index) {
  const int32_t n = GetMemorySize(table);
  if (index >= n) return;
  char* base = *table + kMemoryHeaderSize;
  if (styles) {
    StyleInfo& style = reinterpret_cast<StyleInfo*>(base)[index];
    style.use_count = std::max(0, style.use_count - 1);
  } else {
    ParInfo& par = reinterpret_cast<ParInfo*>(base)[index];
    par.use_count = std::max(0, par.use_count - 1);
  }
  sxNoteUseLowered(table, index);  // the clean-up's look at unused records takes it in
}

// Drops the runs (never run 0 nor the terminator) whose offsets pass `inside`.
template <class Inside>
void DropRuns(MemoryRef runs, MemoryRef table, bool styles, Inside inside) {
  // Goes from the back, so that a deletion does not move the runs still to be looked at. With 5
  // entries, indexes 3, 2 and 1 are tried.
  for (int32_t i = GetMemorySize(runs) - 2; i >= 1; i--) {
    StyleRun run;
    GetMemoryRecord(runs, i, &run);
    if (run.offset == 0 || !inside(run.offset)) continue;
    ReleaseUseOf(table, styles, run.index);
    DeleteMemory(runs, i, 1);
  }
}

}  // namespace

// ---- the highlight around an edit ----

void sxTurnOffHilite(StylerDocument* doc) { sxCaretVerb(doc, kCaretHide); }
void sxHideHiliteForEdit(StylerDocument* doc) { sxCaretVerb(doc, kCaretHideForEdit); }

// ---- offsets ----

void sxShiftRunsOf(StylerDocument* doc, int32_t p, int32_t n, int16_t style_move, int16_t par_move) {
  sxShiftRuns(doc->style_runs.get(), p, n, style_move);
  sxShiftRuns(doc->par_runs.get(), p, n, par_move);
}

// Moves the document's stored offsets after n bytes went in at p, or, with n negative, after -n
// bytes from p on went out. Both callers change the text and text_size first, so the hook at the
// end finds the new length. Line offsets inside the edited block are not touched here;
// sxShiftLineOffsets moves those.
void sxShiftOffsets(StylerDocument* doc, int32_t block_index, int32_t p, int32_t n, int16_t style_move_at_p,
                    int16_t par_move_at_p) {
  MemoryRef blocks = doc->textblocks.get();
  Textblock* b = static_cast<Textblock*>(UseMemory(blocks));
  const int32_t count = GetMemorySize(blocks);
  const int32_t edited_begin = b[block_index].begin, old_end = b[block_index].end;
  // The edited block changes only its end, while later blocks move whole: 5 bytes into the first
  // of 0 to 100 and 100 to 180 give 0 to 105 and 105 to 185.
  b[block_index].end += n;
  for (int32_t i = block_index + 1; i < count; i++) {
    b[i].begin += n;
    b[i].end += n;
  }
  UnuseMemory(blocks);
  // The edited block's own entry is left to the sxInsertCharLocs and sxDeleteCharLocs calls made
  // beside this one. The test against edited_begin matters when the block was empty, since its old
  // end then equals its begin.
  for (CharLocCache& entry : doc->char_loc_cache)
    if (entry.begin >= 0 && entry.begin != edited_begin && entry.begin >= old_end) {
      entry.begin += n;
      entry.end += n;
    }
  sxShiftRunsOf(doc, p, n, style_move_at_p, par_move_at_p);
  // A deletion brings the offsets inside the deleted text to its begin.
  auto moved = [p, n](int32_t offset) {
    // Inserting 3 bytes at 10 turns offset 10 into 13 and leaves 9 alone.
    if (n >= 0) return offset >= p ? offset + n : offset;
    // Deleting 4 bytes from 10 on turns 12 into 10 and 20 into 16.
    return offset > p ? std::max(offset + n, p) : offset;
  };
  if (MemoryRef points = doc->select_list.get()) {
    SelectPoint* s = static_cast<SelectPoint*>(UseMemory(points));
    for (int32_t i = 0, m = GetMemorySize(points); i < m; i++) {
      s[i].select_flags |= SELECT_STALE;
      s[i].offset = moved(s[i].offset);
    }
    UnuseMemory(points);
  }
  if (MemoryRef pairs = doc->pair_list.get()) {
    SelectPair* r = static_cast<SelectPair*>(UseMemory(pairs));
    for (int32_t i = 0, m = GetMemorySize(pairs); i < m; i++) {
      // A pair 4 to 10 becomes 4 to 13 when 3 bytes go in at 4 or at 10, so text added at either
      // edge joins the pair. A pair 5 to 10 with the bytes put in at 4 moves to 8 to 13.
      if (n < 0) {
        r[i].begin = moved(r[i].begin);
        r[i].end = moved(r[i].end);
      } else if (r[i].begin > p) {  // wholly after the insertion: moves
        r[i].begin += n;
        r[i].end += n;
      } else if (r[i].end >= p) {  // holds it: grows
        r[i].end += n;
      }
    }
    UnuseMemory(pairs);
  }
  doc->caret_memory = LongPoint{0, 0};
  Hook<kOffsetsShiftedProc>(doc)(doc, p, n);
}

// Marks the lines an edit touches for wrapping again and returns the text offset of the first. The
// line offsets must still cover the range given: an insertion calls this after shifting them,
// while a deletion calls it before the text goes, with the end of the doomed range and a negative
// n.
int32_t sxInvalidateLines(StylerDocument* doc, Textblock* block, int32_t offset, int32_t n) {
  MemoryRef lines = block->lines.get();
  JournalKeep(lines);
  // With no layout to keep, flagging the block is enough, and the new layout starts at its begin.
  if (!(block->block_flags & TB_LAID_OUT) || !lines) {
    block->block_flags |= kNewBlockFlags;
    return block->begin;
  }
  LineStart* rec = static_cast<LineStart*>(UseMemory(lines));
  const int32_t t = Terminator(rec, GetMemorySize(lines));
  block->block_flags |= kNewBlockFlags;
  if (t <= 0) {
    UnuseMemory(lines);
    block->block_flags &= uint16_t(~TB_LAID_OUT);
    return block->begin;
  }
  const int32_t rel = offset - block->begin;
  // In a block beginning at 100, 5 bytes inserted at 120 give the range 20 to 25, and 5 bytes
  // deleted up to 120 give 15 to 20.
  const int32_t es = n >= 0 ? rel : rel + n, ee = n >= 0 ? rel + n : rel;
  int32_t k = 0;
  while (k + 1 < t && rec[k + 1].offset <= es) k++;
  // An edit inside a line goes back to the nearest line flagged LINE_START, as earlier lines may
  // wrap differently now. An edit exactly at a line's start begins with that line.
  if (rec[k].offset != es)
    while (k > 0 && !(rec[k].line_flags & LINE_START)) k--;
  const int32_t first = k;
  int32_t i = k;
  // The body runs before the test, so one line is marked even when the range is empty.
  do {
    rec[i].line_flags &= uint16_t(~LINE_VALID);
    i++;
  } while (i < t && rec[i].offset < ee);
  // A change of wrapping can ripple down, so marking goes on through the line flagged LINE_END.
  while (i < t && !(rec[i - 1].line_flags & LINE_END)) {
    rec[i].line_flags &= uint16_t(~LINE_VALID);
    i++;
  }
  // Here the deleted text ended with the break itself, so what followed it now joins the text
  // before, and the rest of the block's lines are marked as well.
  if (n < 0 && i < t && rec[i].offset == ee && (rec[i - 1].line_flags & (LINE_ENDS_PAR | LINE_ENDS_LINE_BREAK)))
    for (; i < t; i++) rec[i].line_flags &= uint16_t(~LINE_VALID);
  const int32_t result = block->begin + rec[first].offset;
  UnuseMemory(lines);
  // Each line was marked, so nothing of the old layout can be used again.
  if (first == 0 && i >= t) block->block_flags &= uint16_t(~TB_LAID_OUT);
  return result;
}

// Moves the starts of the lines after p, an offset within the block, by n. After a deletion, a
// start that lay in the removed text comes to p, and a line whose start meets the one before it is
// marked invalid, so that the starts do not fall out of order. Starts 0, 10, 20 and 30 with 15
// bytes removed at 8 become 0, 8, 8 and 15, the third line being invalid.
void sxShiftLineOffsets(StylerDocument* doc, Textblock* block, int32_t p, int32_t n) {
  MemoryRef lines = block->lines.get();
  if (!lines || n == 0) return;
  JournalKeep(lines);
  LineStart* rec = static_cast<LineStart*>(UseMemory(lines));
  const int32_t t = Terminator(rec, GetMemorySize(lines));
  for (int32_t k = 0; k < t; k++) {
    if (rec[k].offset <= p) continue;
    int32_t v = rec[k].offset + n;
    if (n < 0) {
      v = std::max(v, p);
      if (k > 0 && v <= rec[k - 1].offset) {
        v = rec[k - 1].offset;
        rec[k].line_flags &= uint16_t(~LINE_VALID);
      }
    }
    rec[k].offset = uint16_t(v);
  }
  if (t >= 0) rec[t].offset = uint16_t(std::max<int32_t>(rec[t].offset + n, 0));
  if (n < 0 && t > 0) {
    const ParInfo* par = UseParagraphAt(doc, block->begin + p);
    const bool keep_together = par->par_flags & 0x0403;
    UnuseMemory(doc->pars.get());
    // Lines kept together are wrapped again as a whole.
    if (keep_together)
      for (int32_t k = 0; k < t; k++) rec[k].line_flags &= uint16_t(~LINE_VALID);
  }
  UnuseMemory(lines);
}

// Decides whether InsertOf may paint the new text with kDrawTransparent instead of kDrawBanded.
// That takes a one-line update without a tab piece, no scaling, a direction that is not negative,
// a plain style outside the non-Roman scripts, justification 0 and nothing visible after the text
// on its line. One condition that does not hold leaves kUpdateDrawInPlace off.
void sxCanDrawInPlace(StylerDocument* doc, UpdateInfo* update, int32_t offset, int32_t count) {
  if (!(update->flags & kUpdateOneLine)) {
    update->flags &= ~kUpdateDrawInPlace;
    return;
  }
  // Read first, because the next line cuts the flags down to kUpdateOneLine.
  const bool tab = update->flags & kUpdateTabPiece;
  update->flags = kUpdateOneLine;
  if (tab || doc->scale.scale != 0 || doc->direction < 0) return;
  MemoryRef styles = doc->styles.get();
  StyleInfo style;
  GetMemoryRecord(styles, std::min<int32_t>(sxStyleIndexAt(doc, offset), GetMemorySize(styles) - 1), &style);
  if (style.relative_super_sub || (style.class_bits & kClassScriptNonRoman)) return;
  for (int16_t slot : style.styles)
    if (slot) return;
  const ParInfo* par = UseParagraphAt(doc, offset);
  const bool left = par->justification == 0;
  UnuseMemory(doc->pars.get());
  if (!left) return;
  update->flags |= kUpdateDrawInPlace;
  // Only blanks (and control characters, which are not drawn) may follow on the line.
  for (int32_t o = offset + count; o < update->end && o < doc->text_size; o++)
    if (sxTextByteAt(doc, o) > ' ') {
      update->flags &= ~kUpdateDrawInPlace;
      break;
    }
}

// Lays out the next block as well when the layout reached this block's end, its last line runs on
// and the next block is pending. The update then covers both blocks, and its flags are cleared,
// which also rules out drawing in place. The caller must hold the block list in use, since next
// points into it during the layout.
void sxLayOutRunOn(StylerDocument* doc, int32_t block_index, UpdateInfo* update) {
  if (block_index + 1 >= NumBlocks(doc)) return;
  Textblock* block = BlockAt(doc, block_index);
  Textblock* next = block + 1;
  if (update->end < block->end || !(block->block_flags & TB_CONTINUES) || !(next->block_flags & kPendingBlockFlags))
    return;
  UpdateInfo more{};
  KeepLinesForLayout(doc, block_index + 1);
  sxLayOutTextblock(doc, next, &more, 1);
  update->end = std::max(update->end, more.end);
  update->num_lines = int16_t(update->num_lines + more.num_lines);
  update->num_pieces = int16_t(update->num_pieces + more.num_pieces);
  update->flags = 0;
}

void sxCheckTextEndsWithBreak(StylerDocument* doc) {
  // An empty text counts as not ending with a break. sxInsertBytes uses the attribute when it
  // decides whether a paragraph run at the text's end moves.
  const bool ends = doc->text_size > 0 && sxTextByteAt(doc, doc->text_size - 1) == Control(doc, kParBreakChar);
  if (ends) doc->attributes |= kAttrTextEndsWithBreak;
  else doc->attributes &= ~kAttrTextEndsWithBreak;
}

void sxDropStyleRuns(StylerDocument* doc, int32_t begin, int32_t end) {
  MemoryRef runs = doc->style_runs.get();
  // Two entries are run 0 and the terminator, and DropRuns removes neither.
  if (GetMemorySize(runs) <= 2) return;
  DropRuns(runs, doc->styles.get(), true, [=](int32_t o) { return o >= begin && o < end; });
}

void sxDropParRuns(StylerDocument* doc, int32_t begin, int32_t end, int16_t whole_pars) {
  MemoryRef runs = doc->par_runs.get();
  if (GetMemorySize(runs) <= 2) return;
  // When whole paragraphs go, the run at end belongs to the paragraph after them and stays.
  // Otherwise the paragraph at begin survives and takes in what follows, so its run stays and the
  // one at end goes. Deleting 10 to 30 drops runs at 10 to 29 in the first case and at 11 to 30 in
  // the second.
  if (whole_pars) DropRuns(runs, doc->pars.get(), false, [=](int32_t o) { return o >= begin && o < end; });
  else DropRuns(runs, doc->pars.get(), false, [=](int32_t o) { return o > begin && o <= end; });
}

// Drops a paragraph run at offset when the boundary hook says that its paragraph begins elsewhere.
// After a deletion joined two paragraphs, a run left at 40 goes if the joined paragraph begins at
// 25.
void sxDeleteParRunsAt(StylerDocument* doc, int32_t offset) {
  MemoryRef runs = doc->par_runs.get();
  DropRuns(runs, doc->pars.get(), false, [&](int32_t o) {
    if (o != offset) return false;
    int32_t first = o;
    Hook<kParBoundaryProc>(doc)(doc, o, &first, nullptr);
    return first != o;
  });
}

// ---- inserting ----

int32_t sxInsertBytes(StylerDocument* doc, const void* data, int32_t length, int32_t offset, UpdateInfo* update,
                      int16_t insert_mode, int32_t* inserted) {
  if (inserted) *inserted = 0;
  if (length <= 0) return offset;
  // sxInsertInPieces calls back with pieces within the limit, so the recursion ends there. Where
  // lines changed is not known afterwards, so update covers the whole text, and its line count of
  // -1 makes InsertOf paint without a known end.
  if (length > PieceLimit(doc)) {
    const int32_t in = sxInsertInPieces(doc, static_cast<const uint8_t*>(data), length, offset, insert_mode);
    if (inserted) *inserted = in;
    if (update) *update = UpdateInfo{0, 0, doc->text_size, -1, -1};
    return 0;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint8_t null_char = Control(doc, kNullChar);
  // A piece led by the null character loses its null bytes, and only those.
  const bool strip = bytes[0] == null_char;
  // With N for the null character, the piece N a N b keeps 2 bytes, while a N b keeps all 3. A
  // piece of nulls alone keeps none, and the text then stays as it is.
  const int32_t kept = strip ? int32_t(length - std::count(bytes, bytes + length, null_char)) : length;
  if (inserted) *inserted = kept;
  // No block may pass the largest block the 16-bit in-block offsets allow.
  if (kept > 0 && BlockLengthAt(doc, offset) + kept > kMaxTextblockBytes) {
    // Tidying the blocks is a change in itself, so it is counted before it starts; a failure after
    // it must not be taken for one that changed nothing.
    NoteEditChange();
    sxNormaliseTextblocks(doc);
  }
  int16_t index = 0;
  // Looked up only now, because the tidy-up above can change which block holds offset.
  Textblock* block = sxLocateTextblock(doc, offset, &index, 0, 0);
  const int32_t old_length = block->end - block->begin;
  const int32_t rel = offset - block->begin;
  bool sync_style = false;
  if (kept > 0) {
    // Everything that can fail first.
    EnsureRoom(block->text.get(), kept);
    EnsureRoom(doc->style_runs.get(), kStyleRunRoomNeeded);
    // sxInsertCharLocs runs when the text is already in, so the caches of this block get their
    // room beforehand too.
    for (CharLocCache& entry : doc->char_loc_cache)
      if (entry.begin == block->begin && entry.begin >= 0) {
        EnsureRoom(entry.positions.get(), kept);
        EnsureRoom(entry.types.get(), kept);
      }
    // A block's text is not among the things BeginJournaledEdit keeps, so it is kept here, just
    // before it changes.
    JournalKeep(block->text.get());
    NoteEditChange();
    doc->edit_bytes += length;
    uint8_t* at = static_cast<uint8_t*>(InsertMemory(block->text.get(), rel, kept));
    if (strip) std::remove_copy(bytes, bytes + length, at, null_char);
    else std::memcpy(at, bytes, size_t(kept));
    UnuseMemory(block->text.get());
    doc->text_size += kept;
    const bool at_text_end = offset + kept == doc->text_size;
    // A style run starting at offset is told to move past the new text, so the text first takes
    // the style before it. A paragraph run there moves only at the end of a text that does not end
    // with a break; kAttrTextEndsWithBreak still describes the text before this insertion, as it
    // is refreshed further down.
    sxShiftOffsets(doc, index, offset, kept, 1, at_text_end && !(doc->attributes & kAttrTextEndsWithBreak));
    if (doc->insert_style < 0 || doc->insert_style >= GetMemorySize(doc->styles.get())) doc->insert_style = 0;
    // The new bytes now have the style of the byte before them, so the runs need a change only
    // when insert_style differs from it.
    if (sxStyleIndexAt(doc, offset > 0 ? offset - 1 : 0) != uint16_t(doc->insert_style)) {
      sxChangeStyleRuns(doc, offset, offset + kept, uint16_t(doc->insert_style));
      sync_style = true;
    }
    sxInsertCharLocs(doc, block, int16_t(rel), int16_t(kept));
    if (rel == 0) InvalidateRunOnInto(doc, index);
    if (old_length == 0) block->block_flags &= uint16_t(~TB_LAID_OUT);
    else if (block->block_flags & TB_LAID_OUT) sxShiftLineOffsets(doc, block, rel, kept);
    doc->attributes |= kAttrChanged;
  }
  int32_t result = sxInvalidateLines(doc, block, offset, kept);
  // Without an update record the lines stay marked for a later layout, which spares laying the
  // block out after each piece of a long insertion.
  if (update) {
    KeepLinesForLayout(doc, index);
    sxLayOutTextblock(doc, block, update, 1);
    sxLayOutRunOn(doc, index, update);
    result = update->begin;
    sxCanDrawInPlace(doc, update, offset, kept);
  }
  UnuseMemory(doc->textblocks.get());
  if (kept > 0 && offset + kept == doc->text_size) sxCheckTextEndsWithBreak(doc);
  if (sync_style) sxSyncInsertionStyle(doc);
  return result;
}

// Inserts data in pieces of at most PieceLimit bytes and returns how many bytes went in. That can
// be fewer than length, since a piece led by the null character is stripped, so the source
// advances by the piece and the position by what was kept. With a limit of 1000, 2500 bytes go in
// as 1000, 1000 and 500.
int32_t sxInsertInPieces(StylerDocument* doc, const uint8_t* data, int32_t length, int32_t offset, int16_t insert_mode) {
  // Blocks are split between the pieces, after the first has gone in: a failure undoes all of it.
  const bool journaled = length > PieceLimit(doc) && BeginJournaledEdit(doc);
  const int32_t piece = PieceLimit(doc);
  int32_t done = 0, at = offset, total = 0;
  while (done < length) {
    const int32_t n = std::min(piece, length - done);
    int32_t in = 0;
    sxInsertBytes(doc, data + done, n, at, nullptr, insert_mode, &in);
    at += in;
    total += in;
    done += n;
    if (done >= length) break;
    const bool no_normalise = doc->attributes2 & kAttr2NoTidyUp;
    // Even with kAttr2NoTidyUp set, the blocks are normalised when the next piece would push this
    // one past the largest size.
    if (!no_normalise || BlockLengthAt(doc, at) + piece > kMaxTextblockBytes) sxNormaliseTextblocks(doc);
  }
  EndJournaledEdit(journaled);
  return total;
}

int16_t InsertPendingKeysOf(StylerDocument* doc) {
  const int16_t mode = doc->pending_key_mode;
  if (mode == 0) return 0;
  MemoryRef buffer = doc->key_buffer.get();
  const int32_t n = GetMemorySize(buffer);
  // Cleared before InsertOf, which calls this function again: the inner call finds mode 0 and
  // returns, instead of inserting the same keys a second time.
  doc->pending_key_mode = 0;
  if (n == 0) return 0;
  // The buffer stays in use until InsertOf returns, because keys points into it.
  const uint8_t* keys = static_cast<const uint8_t*>(UseMemory(buffer));
  const int16_t result = InsertOf(doc, keys, n, -1, kInsertKeysNow, 0, mode);
  UnuseMemory(buffer);
  SetMemorySize(buffer, 0);
  return result;
}

// Text in a mode other than the three key modes goes in at once, at position or, for -1, in place
// of the selection. Keys are either added to the key buffer or handed to sxInsertKeys. The result
// is nonzero when drawing was asked for here or by a flush of waiting keys; keys that are only
// buffered give 0.
int16_t InsertOf(StylerDocument* doc, const uint8_t* data, int32_t length, int32_t position, int16_t insert_mode,
                 int16_t modifiers, int16_t draw_mode) {
  if (length <= 0 || !data) return 0;
  const bool keys = insert_mode == kInsertKeysAsked || insert_mode == kInsertKeysBuffered || insert_mode == kInsertKeysNow;
  if (!keys) {
    // Keys typed earlier go in ahead of this text. If that counts a change, BeginJournaledEdit
    // below opens no journal.
    int16_t result = int16_t(InsertPendingKeysOf(doc) | (draw_mode != 0));
    if (draw_mode != 0 && Active(doc)) sxTurnOffHilite(doc);
    // Normalising after the text went in can fail, and so can laying the block out in draw mode 1: that,
    // the pieces of a long insertion and the selection it replaces are undone together.
    const bool journaled = BeginJournaledEdit(doc);
    sxClearLineEnd(doc);
    RaiseChangeCounter(doc);
    int32_t offset;
    if (position == -1) {
      // With the journal open, DeleteOf's own try to open one is refused, so its deletion belongs
      // to this edit and comes back if the insertion fails.
      if (sxHasSelectedRange(doc)) DeleteOf(doc, nullptr, 0);
      offset = sxSelectionStart(doc);
    } else {
      offset = sxClampOffset(doc, position);
    }
    int16_t mode = draw_mode;
    // Text longer than a block takes the path that only marks lines, and is painted from the start
    // of the text instead of from an update record.
    if (mode == kDrawDefault && length > doc->globals->max_block_size) mode = kDrawBanded;
    int32_t begin = 0, end = -1;
    if (mode == kDrawDefault) {
      UpdateInfo update{};
      sxInsertBytes(doc, data, length, offset, &update, insert_mode);
      begin = update.begin;
      end = update.num_lines < 0 ? -1 : update.end;
      mode = int16_t((update.flags & kUpdateDrawInPlace) ? kDrawTransparent : kDrawBanded);
    } else {
      if (length > doc->globals->max_block_size) sxInvalCharLocs(doc);
      sxInsertInPieces(doc, data, length, offset, insert_mode);
      // Puts the count over the threshold, so that the tidy-up below runs now unless
      // kAttr2NoTidyUp is set.
      doc->edit_bytes = kNormaliseAfterBytes + 1;
    }
    if (doc->edit_bytes > kNormaliseAfterBytes && !(doc->attributes2 & kAttr2NoTidyUp) && sxNormaliseTextblocks(doc))
      begin = 0;
    // Closed before painting, so that a failure while drawing does not take the text out again.
    EndJournaledEdit(journaled);
    if (draw_mode != 0) sxPaintDocument(doc, nullptr, begin, end, nullptr, nullptr, mode, 1);
    return result;
  }
  // These attributes refuse typing only; text given in the other insert modes has been handled
  // above.
  if ((doc->attributes & (kAttrReadOnly | kAttrInactive)) || (doc->attributes2 & kAttr2NoTyping)) return 0;
  int16_t mode = insert_mode;
  if (mode != kInsertKeysNow) {
    // While keys are waiting, new ones join them, which keeps the typing order; otherwise the hook
    // picks the mode.
    if (mode == kInsertKeysAsked) mode = doc->pending_key_mode ? int16_t(kInsertKeysBuffered) : Hook<kInsertQueryProc>(doc)(doc);
    // An edit key must act at once. Any mode but kInsertKeysBuffered takes the data past the
    // branch below, to sxInsertKeys.
    if (mode == kInsertKeysBuffered && sxHasEditKey(doc, data, length)) mode = kInsertKeysAsked;
  }
  if (mode == kInsertKeysBuffered && draw_mode != 0 && modifiers == 0) {
    // The append can fail, so it comes before the change is counted.
    uint8_t* at = static_cast<uint8_t*>(AppendMemory(doc->key_buffer.get(), length, 0));
    NoteEditChange();
    std::memcpy(at, data, size_t(length));
    UnuseMemory(doc->key_buffer.get());
    int16_t result = 0;
    if (doc->pending_key_mode == 0) {
      doc->pending_key_mode = draw_mode;
      gFlushPendingKeys = &FlushKeys;
    } else if (insert_mode == kInsertKeysAsked && Hook<kInsertQueryProc>(doc)(doc) == 0) {
      // The hook no longer wants the keys held, so the whole buffer goes in, the new keys last.
      result = InsertPendingKeysOf(doc);
    }
    return result;
  }
  int16_t result = InsertPendingKeysOf(doc);
  if (!(modifiers & EXTEND_SELECTION)) sxHideHiliteForEdit(doc);
  if (position != -1) sxCollapseSelection(doc, sxClampOffset(doc, position));
  sxInsertKeys(doc, data, length, modifiers, draw_mode);
  return int16_t(result | (draw_mode != 0));
}

// ---- deleting ----

bool sxBlockEmptied(bool now_empty, bool only_head_before_later, int32_t num_blocks) {
  return num_blocks > 1 && (now_empty || only_head_before_later);
}

// Tells from a range alone whether sxDeleteInBlock would merge its first block away. The range
// must reach that block's end and either start at its begin or leave a later block to take the
// head. With blocks 0 to 100 and 100 to 180, deleting 60 to 100 or 100 to 180 merges, and deleting
// 120 to 180 does not.
bool sxDeletionMergesBlocks(StylerDocument* doc, int32_t begin, int32_t end) {
  int16_t index = 0;
  const Textblock* block = sxLocateTextblock(doc, begin, &index, 0, 0);
  const bool merges = end > begin && NumBlocks(doc) > 1 && end >= block->end &&
                      (begin == block->begin || index + 1 < NumBlocks(doc));
  UnuseMemory(doc->textblocks.get());
  return merges;
}

// Deletes from a to *e, but not past the end of the block holding a. *e is cut to that end, and
// the caller goes on with the rest: for 80 to 150 in a block ending at 100, 20 bytes go and *e
// becomes 100. Returns the first offset affected, or a when there was nothing to delete.
int32_t sxDeleteInBlock(StylerDocument* doc, int32_t a, int32_t* e, UpdateInfo* update) {
  int16_t index = 0;
  Textblock* block = sxLocateTextblock(doc, a, &index, 0, 0);
  MemoryRef blocks = doc->textblocks.get();
  if (*e > block->end) *e = block->end;
  const int32_t count = *e - a;
  if (count <= 0 || a < block->begin) {
    UnuseMemory(blocks);
    return a;
  }
  // sxSetRunIndexesAt may have to add a run to each table after the text is gone, so the room is
  // made before the first change.
  EnsureRoom(doc->style_runs.get(), 1);
  EnsureRoom(doc->par_runs.get(), 1);
  // Whole paragraphs go with their paragraph runs.
  const uint8_t par_break = Control(doc, kParBreakChar);
  int32_t par_first = a;
  Hook<kParBoundaryProc>(doc)(doc, a, &par_first, nullptr);
  // Tested while the text is still there: the range must begin a paragraph and end with a break or
  // at the text's end. sxDropParRuns needs the answer to choose which run survives.
  const bool whole = par_first == a && (sxTextByteAt(doc, *e - 1) == par_break || *e == doc->text_size);
  NoteEditChange();
  int32_t result = sxInvalidateLines(doc, block, *e, -count);
  if (a == block->begin) InvalidateRunOnInto(doc, index);
  sxCallEmbedProcs(doc, 0, 0, a, count, 13, 0, 0, 0);
  uint16_t style = 0, par = 0;
  // What holds at *e is noted before the runs go and set again at a after the shift, so that the
  // text behind the deletion keeps its style and paragraph.
  sxRunIndexesAt(doc, *e, &style, &par, 1);
  // Text inserted next takes the style of the first deleted byte.
  doc->insert_style = int16_t(sxStyleIndexAt(doc, a));
  doc->attributes |= kAttrChanged;
  sxDropStyleRuns(doc, a, *e);
  sxDropParRuns(doc, a, *e, whole);
  const int32_t rel = a - block->begin;
  const int32_t old_length = block->end - block->begin;
  const int32_t num_blocks = NumBlocks(doc);
  JournalKeep(block->text.get());
  DeleteMemory(block->text.get(), rel, count);
  doc->text_size -= count;
  // sxBlockEmptied: a block left empty, or holding only its head before a later block, goes (the head
  // merged into that block); never the only block.
  const bool emptied = sxBlockEmptied(count == old_length, *e == block->end && index + 1 < num_blocks, num_blocks);
  if (!emptied) sxDeleteCharLocs(doc, block, int16_t(rel), int16_t(count));
  sxShiftOffsets(doc, index, a, -count, 0, 0);
  sxSetRunIndexesAt(doc, style, par, a);
  sxNormalizeRuns(doc, 1, 1);
  sxDeleteParRunsAt(doc, a);
  sxCheckTextEndsWithBreak(doc);
  block = BlockAt(doc, index);
  if (emptied) {
    for (CharLocCache& entry : doc->char_loc_cache)
      if (entry.begin == block->begin) EmptyCharLocCache(entry);
    block->block_flags = uint16_t((block->block_flags & ~TB_LAID_OUT) | kNewBlockFlags);
    // A head that is left is flagged for sxNormaliseTextblocks to merge: deleting 60 to 100 from a
    // block 0 to 100 leaves 0 to 60 to join the block after it.
    if (block->end > block->begin) block->block_flags |= TB_MERGE;
    result = block->begin;
    if (update) *update = UpdateInfo{0, result, doc->text_size, -1, -1};
    // Let go before the tidy-up, which can remove records from the list; block must not be used
    // after this.
    UnuseMemory(blocks);
    sxNormaliseTextblocks(doc);
  } else {
    if (block->end == block->begin) block->block_flags = uint16_t((block->block_flags & ~TB_LAID_OUT) | kNewBlockFlags);
    else if (block->block_flags & TB_LAID_OUT) sxShiftLineOffsets(doc, block, rel, -count);
    if (update) {
      sxLayOutTextblock(doc, block, update, 1);
      sxLayOutRunOn(doc, index, update);
      result = update->begin;
    }
    UnuseMemory(blocks);
  }
  sxCheckInsertionStyle(doc);
  return result;
}

// Deletes the given ranges, or the selection when delete_range is null, and leaves an empty
// selection where the first range began. Waiting keys go in before the ranges are worked out, so
// the ranges are taken on the text that includes them.
void DeleteOf(StylerDocument* doc, const SelectPair* delete_range, int16_t draw_mode) {
  InsertPendingKeysOf(doc);
  if (draw_mode == kDrawDefault) draw_mode = kDrawBanded;
  MemoryRef list = sxSelectionRanges(doc, delete_range, 0, 0);
  if (!list) return;  // nothing to delete: not counted as a change
  bool any = false;
  const SelectPair* given = static_cast<const SelectPair*>(UseMemory(list));
  for (int32_t k = 0, n = GetMemorySize(list); k < n && !any; k++) any = given[k].end > given[k].begin;
  UnuseMemory(list);
  if (!any) {  // only empty ranges (a pair past the text is clamped to one): nothing changes
    DisposeMemory(list);
    return;
  }
  RaiseChangeCounter(doc);
  sxHideHiliteForEdit(doc);
  // Blocks emptied or cut down to their head are merged away after the text went: a failure there, or
  // in a later range, undoes the whole deletion.
  const bool journaled = BeginJournaledEdit(doc);
  // Counts only when no journal of this call is open; without one, a failure from here on keeps
  // what has been deleted so far.
  NoteEditChange();
  MemoryRef points = doc->select_list.get();
  if (GetMemorySize(points) > 2) SetMemorySize(points, 2);
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  p[0].select_flags |= SELECT_STALE;
  // The selection shrinks to its first point before any text goes, so sxShiftOffsets has no old
  // range to move.
  p[1] = p[0];
  UnuseMemory(points);
  doc->caret_memory = LongPoint{0, 0};
  doc->num_selections = 0;
  const SelectPair* ranges = static_cast<const SelectPair*>(UseMemory(list));
  const int32_t n = GetMemorySize(list);
  // Saved because the list is disposed of before the selection is set.
  const int32_t first_begin = ranges[0].begin;
  int32_t removed_before = 0;
  for (int32_t k = 0; k < n; k++) {
    // The ranges hold offsets in the text before the deletion and must come in rising order
    // without overlap. After 5 to 10 is gone, 20 to 25 is found at 15 to 20.
    const int32_t b = ranges[k].begin - removed_before;
    int32_t e = ranges[k].end - removed_before;
    // One turn for each block the range crosses. What follows the removed bytes moves down to b,
    // so b stays and only e shrinks.
    while (e > b) {
      int32_t block_end = e;
      sxDeleteInBlock(doc, b, &block_end, nullptr);
      const int32_t removed = block_end - b;
      // Without progress the loop would not end.
      if (removed <= 0) break;
      e -= removed;
      removed_before += removed;
    }
  }
  UnuseMemory(list);
  DisposeMemory(list);
  p = static_cast<SelectPoint*>(UseMemory(points));
  p[0].offset = p[1].offset = std::clamp(first_begin, 0, doc->text_size);
  p[0].select_flags = p[1].select_flags = SELECT_STALE;
  UnuseMemory(points);
  EndJournaledEdit(journaled);
  if (draw_mode != 0) sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, draw_mode, 1);
}

// ---- the calls ----

int16_t sxInsert(StylerRef ref, const void* data, int32_t length, int32_t position, int16_t insert_mode,
                 int16_t modifiers, int16_t draw_mode) {
  if (length <= 0 || !data) return 0;
  // No flush is asked for on entry, because InsertOf puts waiting keys in itself, inside this
  // call's failure frame.
  return int16_t(RunEditCall(ref, false, 0, [&](StylerDocument* doc) {
    return int32_t(InsertOf(doc, static_cast<const uint8_t*>(data), length, position, insert_mode, modifiers, draw_mode));
  }));
}

// FlushKeys also comes here, through the gFlushPendingKeys pointer that InsertOf sets when the
// first keys start to wait.
int16_t sxInsertPendingKeys(StylerRef ref) {
  return int16_t(RunEditCall(ref, false, 0, [](StylerDocument* doc) { return int32_t(InsertPendingKeysOf(doc)); }));
}

void sxDelete(StylerRef ref, const SelectPair* delete_range, int16_t draw_mode) {
  // RunEditCall needs a value from its body, so the body returns a 0 that is dropped here.
  RunEditCall(ref, false, 0, [&](StylerDocument* doc) {
    DeleteOf(doc, delete_range, draw_mode);
    return 0;
  });
}

}  // namespace textengine
