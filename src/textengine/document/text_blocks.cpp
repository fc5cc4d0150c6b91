/*
 * Keeps a document's text as an ordered list of blocks, each covering the offsets from begin up to
 * end with its own text and lines. Lookups search the block ends and hand out pointers that hold
 * only while the list is locked, so a lookup has to be paired with an unlock. The normalising pass
 * walks the list once, drops empty blocks, merges marked ones, splits long ones and marks what
 * follows for repositioning. The character-location cache is keyed by a block's begin, so moving,
 * cutting or removing a block also has to empty or trim its entry.
 */
#include "textengine/document/text_blocks.h"

#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/edit_journal.h"
#include "textengine/document/invalidation.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

// Returns a copy of the record: a change to it reaches the list only through PutBlock, and the
// copy stays good while records are inserted or deleted.
Textblock GetBlock(MemoryRef blocks, int32_t i) {
  Textblock b;
  GetMemoryRecord(blocks, i, &b);
  return b;
}
void PutBlock(MemoryRef blocks, int32_t i, const Textblock& b) {
  std::memcpy(UseMemoryRecordAt(blocks, i, 0, 1), &b, sizeof b);
  UnuseMemory(blocks);
}

// The character-location cache entry of the block that begins at begin, or nil.
CharLocCache* CacheOf(StylerDocument* doc, int32_t begin) {
  for (CharLocCache& entry : doc->char_loc_cache)
    if (entry.begin == begin) return &entry;
  return nullptr;
}
void EmptyCacheOf(StylerDocument* doc, int32_t begin) {
  if (CharLocCache* entry = CacheOf(doc, begin)) EmptyCharLocCache(*entry);
}

// Calls the text-block hook on block i of the list.
void BlockHook(StylerDocument* doc, MemoryRef blocks, int32_t i) {
  Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(blocks, i, 0, 1));
  Hook<kTextblockProc>(doc)(doc, b);
  UnuseMemory(blocks);
}

// Merges block i (with text) into block i + 1.
void MergeIntoNext(StylerDocument* doc, MemoryRef blocks, int32_t i) {
  // The hooks get both records in place before these are copied, so whatever a hook stores in a
  // record is carried into the copies.
  BlockHook(doc, blocks, i);
  BlockHook(doc, blocks, i + 1);
  Textblock b = GetBlock(blocks, i), next = GetBlock(blocks, i + 1);
  const int32_t length = b.end - b.begin;
  // The next block grows backwards over this one: 0..10 and 10..25 leave 0..25. Block i keeps its
  // record here; the caller removes it afterwards.
  next.begin = b.begin;
  sxUnionRect(&b.bounds, &next.bounds, &next.bounds);
  MemoryRef text = next.text.get();
  JournalKeep(text);
  uint8_t* at = static_cast<uint8_t*>(InsertMemory(text, 0, length));
  const uint8_t* from = static_cast<const uint8_t*>(UseMemory(b.text.get()));
  std::memcpy(at, from, size_t(length));
  UnuseMemory(b.text.get());
  UnuseMemory(text);
  next.block_flags = kNewBlockFlags;
  // The next block's cache entry is still filed under its old begin, which is b.end. The one filed
  // under b.begin is emptied by RemoveBlock.
  EmptyCacheOf(doc, b.end);
  PutBlock(blocks, i + 1, next);
}

void RemoveBlock(StylerDocument* doc, MemoryRef blocks, int32_t i) {
  Textblock b = GetBlock(blocks, i);
  EmptyCacheOf(doc, b.begin);
  // Under an edit's journal the refs go only once the edit has gone through.
  JournalDispose(b.lines.get());
  JournalDispose(b.text.get());
  JournalDispose(b.extra_ref.get());
  DeleteMemory(blocks, i, 1);
}

// Where to split block i: the hook's answer, kept within the largest block the offsets allow.
int32_t SplitPoint(StylerDocument* doc, MemoryRef blocks, int32_t i, int32_t length) {
  Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(blocks, i, 0, 1));
  int32_t split = Hook<kBreakBlockProc>(doc)(doc, b);
  UnuseMemory(blocks);
  // 0 stands for no split, and an answer outside the block counts as that.
  if (split < 0 || split >= length) split = 0;
  // A block over 32000 bytes cannot stay whole. For 40000 bytes, an answer of 0 or 35000 is
  // dropped and the standard proc is asked, on a copy of the record; if that also gives 0 or more
  // than 32000, the cut falls at 32000.
  if (length > kMaxTextblockBytes && (split == 0 || split > kMaxTextblockBytes)) {
    Textblock forced = GetBlock(blocks, i);
    split = sxStandardBreakBlockProc(doc, &forced);
    if (split == 0 || split > kMaxTextblockBytes) split = kMaxTextblockBytes;
  }
  return split;
}

void SplitBlock(StylerDocument* doc, MemoryRef blocks, int32_t i, int32_t split) {
  Textblock b = GetBlock(blocks, i);
  const int32_t length = b.end - b.begin;
  // Everything the new block needs is made before the old one is cut: a failure on the way leaves the
  // text whole in the old block.
  MemoryRef rest = nullptr;
  UnderDocumentID(doc, [&] { rest = sxAllocateNewRef(Mem(doc), 1, length - split, 32, 0); });
  const uint8_t* text = static_cast<const uint8_t*>(UseMemory(b.text.get()));
  std::memcpy(UseMemory(rest), text + split, size_t(length - split));
  UnuseMemory(rest);
  UnuseMemory(b.text.get());
  Textblock made;
  sxInitTextblock(doc, b.begin + split, rest, &made);
  // The new block starts with no height, at the bottom edge of the old one.
  made.bounds.top = made.bounds.bottom = b.bounds.bottom;
  InsertMemory(blocks, i + 1, 1);
  UnuseMemory(blocks);
  sxFlagSelectionStale(doc);
  // The bytes before the cut stay as they were, so the cache entry is trimmed to the new end
  // rather than emptied.
  if (CharLocCache* entry = CacheOf(doc, b.begin)) entry->end = b.begin + split;
  // The tail is already copied, so the old text can be cut: a block 100..400 split at 120 leaves
  // 100..220 here and 220..400 in the new block.
  JournalKeep(b.text.get());
  SetMemorySize(b.text.get(), split);
  b.end = b.begin + split;
  b.block_flags = kNewBlockFlags;
  PutBlock(blocks, i, b);
  PutBlock(blocks, i + 1, made);
}

}  // namespace

// The list must hold at least one block. With ends 10, 25 and 40, offset 10 gives index 1 and
// offset 40 gives index 2. An empty block is passed over unless it is the last, since its end does
// not lie beyond its begin.
Textblock* sxLocateTextblock(StylerDocument* doc, int32_t offset, int16_t* index, int16_t lay_out, int16_t call_hook) {
  MemoryRef blocks = doc->textblocks.get();
  Textblock* first = static_cast<Textblock*>(UseMemory(blocks));
  int32_t n = GetMemorySize(blocks);
  // The first block whose end lies beyond offset; the last when none does.
  int32_t low = 0, high = n - 1;
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    if (first[mid].end > offset)
      high = mid;
    else
      low = mid + 1;
  }
  if (index) *index = int16_t(low);
  Textblock* block = first + low;
  if (call_hook) Hook<kTextblockProc>(doc)(doc, block);
  if (lay_out) sxLayOutTextblock(doc, block, nullptr, 0);
  return block;
}

int32_t sxBlockBeginningAt(MemoryRef list, int32_t offset) {
  const Textblock* blocks = static_cast<const Textblock*>(UseMemory(list));
  // The scan does not stop at the first match, as a later block with the same begin has to win.
  int32_t found = -1;
  for (int32_t i = 0, n = GetMemorySize(list); i < n; i++)
    if (blocks[i].begin == offset) found = i;
  UnuseMemory(list);
  return found;
}

int32_t sxNumTextblocks(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  int32_t n = GetMemorySize(doc->textblocks.get());
  UnuseDocument(ref);
  return n;
}

// The copy in out still holds the document's own refs. lay_out also decides whether the hook is
// called. An answer of 0 means either the first block or no document, in which case out is
// untouched.
int32_t sxGetTextblock(StylerRef ref, int32_t offset, Textblock* out, int16_t lay_out) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  int16_t index = 0;
  Textblock* block = sxLocateTextblock(doc, sxClampOffset(doc, offset), &index, lay_out, lay_out);
  std::memcpy(out, block, sizeof *out);
  UnuseMemory(doc->textblocks.get());
  UnuseDocument(ref);
  return index;
}

// Returns the address of the byte at offset with the block's text left locked, so the caller
// unlocks *text_ref when done. At the text end, or without a document, it returns nil and sets
// neither output. length counts to the end of this block only: offset 30 in a block 10..50 gives
// 20.
uint8_t* sxExamineText(StylerRef ref, int32_t offset, MemoryRef* text_ref, int32_t* length) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return nullptr;
  offset = sxClampOffset(doc, offset);
  uint8_t* at = nullptr;
  if (offset < doc->text_size) {
    Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 1);
    MemoryRef text = block->text.get();
    *text_ref = text;
    if (length) *length = block->end - offset;
    at = static_cast<uint8_t*>(UseMemory(text)) + (offset - block->begin);
    UnuseMemory(doc->textblocks.get());
  }
  UnuseDocument(ref);
  return at;
}

void sxPaginateNow(StylerRef ref, int32_t paginate_to, int16_t guess) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  int16_t index = 0;
  sxLocateTextblock(doc, sxClampOffset(doc, paginate_to), &index, 0, 1);
  // This lock comes on top of the one sxLocateTextblock left, hence the two unlocks below. The
  // walk back stops at the nearest block marked for rebuilding or repositioning, or at the first
  // block, and layout starts there.
  Textblock* first = static_cast<Textblock*>(UseMemory(doc->textblocks.get()));
  while (index > 0 && !(first[index].block_flags & (TB_REBUILD | TB_REPOSITION))) index--;
  sxLayOutTextblock(doc, first + index, nullptr, int16_t(!guess));
  UnuseMemory(doc->textblocks.get());
  UnuseMemory(doc->textblocks.get());
  UnuseDocument(ref);
}

int16_t sxNormaliseTextblocks(StylerDocument* doc) {
  MemoryRef blocks = doc->textblocks.get();
  JournalKeep(blocks);
  const int32_t limit = doc->globals->max_block_size;
  bool changed = false;
  int32_t n = GetMemorySize(blocks);
  for (int32_t i = 0; i < n;) {
    Textblock b = GetBlock(blocks, i);
    const int32_t length = b.end - b.begin;
    const bool last = i == n - 1;
    if (changed) {
      b.block_flags |= TB_REPOSITION;
      PutBlock(blocks, i, b);
    }
    // After a merge or removal i stays put, so the block that slides into its place is examined in
    // turn; one made too long by a merge is then considered for splitting.
    if (((b.block_flags & TB_MERGE) && !last) || length == 0) {
      // A document without text keeps one empty block, which sxLocateTextblock relies on.
      const bool only_block = b.begin == 0 && last;
      if (only_block) {
        i++;
        continue;
      }
      sxFlagSelectionStale(doc);
      if (length > 0) MergeIntoNext(doc, blocks, i);
      RemoveBlock(doc, blocks, i);
      n--;
      if (i < n) {
        Textblock taker = GetBlock(blocks, i);
        taker.block_flags = kNewBlockFlags;
        PutBlock(blocks, i, taker);
      } else if (i > 0) {
        // The block before is the last now: its lines are built again, since a last block that ends
        // with a break has the empty line after it.
        Textblock now_last = GetBlock(blocks, i - 1);
        now_last.block_flags = uint16_t((now_last.block_flags & ~TB_LAID_OUT) | kNewBlockFlags);
        PutBlock(blocks, i - 1, now_last);
      }
      changed = true;
      continue;
    }
    if (length > limit || length > kMaxTextblockBytes) {
      // A block over the limit but within 32000 bytes may get 0 here and then stays whole.
      int32_t split = SplitPoint(doc, blocks, i, length);
      if (split > 0) {
        SplitBlock(doc, blocks, i, split);
        n++;
        changed = true;
        i += 2;
        continue;
      }
    }
    i++;
  }
  doc->edit_bytes = 0;
  if (changed) JournalShrink(blocks);
  return changed;
}

// Finds the first character from start with a bit of mask and returns the in-block position just
// after it, which leaves 0 free to mean that none was found. One style's proc types the whole
// range.
int32_t sxScanCharType(StylerDocument* doc, Textblock* block, StyleWalk* walker, int32_t start, int32_t count,
                       int32_t mask) {
  const StyleInfo* style = walker && walker->cur_style ? walker->cur_style.get() : nullptr;
  if (!style) style = static_cast<const StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), 0, 0, 0));
  StyleCharTypeProc* char_type = StyleProc<kStyleCharTypeProc>(style);
  MemoryRef text_ref = block->text.get();
  uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref));
  const int32_t text_end = block->end - block->begin;
  int32_t position = start, result = 0;
  while (count > 0 && position < text_end) {
    int32_t bits = char_type(doc, walker, text, block->begin + position, 0, text_end, position, mask | 0x3000);
    position++;
    count--;
    if (bits & mask) {
      // The 0x3000 bits mark the later bytes of a multi-byte character. They are stepped over so
      // that the result falls between characters: a two-byte match at 4 returns 6, if count
      // reaches that far.
      while (count > 0 && position < text_end &&
             (char_type(doc, walker, text, block->begin + position, 0, text_end, position, 0x3000) & 0x3000)) {
        position++;
        count--;
      }
      result = position;
      break;
    }
  }
  UnuseMemory(text_ref);
  return result;
}

}  // namespace textengine
