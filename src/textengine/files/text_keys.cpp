// The text keys: the text-block table (1), each block's text (2) and line records (3), the style and
// paragraph runs (4, 5) and the selection points (12). What these read is checked as a whole when
// reading finishes (read_checks.cpp); here only counts are checked before anything is sized by them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "textengine/core/hooks.h"
#include "textengine/document/text_blocks.h"
#include "textengine/files/key_contents_internal.h"
#include "textengine/layout/block_layout.h"
#include "textengine/standard_procs.h"

namespace textengine {
namespace {

// Set in the flags PackTextblocks writes when the document's attributes contain 0x00008000; the
// block in memory keeps its own flags.
constexpr uint16_t kBlockLayOutAgain = 0x0080;
// Counted as sxUnpackedSize counts, 2 per short and 4 per long: four shorts, the container and the
// four rectangle longs make 8 + 4 + 16 = 28.
constexpr int32_t kLineStartUnpacked = 28;
// A long offset and a short index.
constexpr int32_t kRunUnpacked = 6;
// Seven longs and two shorts, 28 + 4. Streams before kVersionTwoCarets lack one of the longs, so
// UnpackSelection takes 4 off.
constexpr int32_t kSelectPointUnpacked = 32;
// A text-block record unpacks to at least this much (the forms before the trailing number).
constexpr int32_t kTextblockUnpacked = 70;

// NextLineStart reads these fields back by position alone, so a change of order or tag here must
// be made there too, and in kLineStartUnpacked.
void PackLineStart(FileWalker* w, const LineStart& line) {
  // Offsets are unsigned 16-bit but packed signed: 40000 goes out as -25536, and the uint16_t cast
  // in NextLineStart makes it 40000 again.
  sxPackNumber(w, int16_t(line.offset), kTagShort);
  sxPackNumber(w, line.piece_extra, kTagShort);
  sxPackNumber(w, line.baseline, kTagShort);
  sxPackNumber(w, line.line_flags, kTagShort);
  sxPackNumber(w, line.container, kTagLong);
  sxPackRect(w, &line.bounds);
}

// Numbers is either the list gathered by the size check or a wrapper round the walker; both hand
// out numbers through Next, so one body serves both ways of reading.
template <class Numbers>
void NextLineStart(Numbers& in, LineStart* line) {
  line->offset = uint16_t(in.Next());
  line->piece_extra = int16_t(in.Next());
  line->baseline = int16_t(in.Next());
  line->line_flags = uint16_t(in.Next());
  line->container = in.Next();
  NextRect(in, &line->bounds);
}

// ---- key 1 ----

void PackTextblocks(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = doc->textblocks.get();
  const int32_t n = GetMemorySize(list);
  const bool without_lines = doc->attributes & 0x00008000;
  const Textblock* blocks = static_cast<const Textblock*>(UseMemory(list));
  for (int32_t i = 0; i < n; i++) {
    const Textblock& b = blocks[i];
    sxPackNumber(w, b.begin, kTagLong);
    sxPackNumber(w, b.end, kTagLong);
    sxPackNumber(w, uint16_t(b.block_flags | (without_lines ? kBlockLayOutAgain : 0)), kTagShort);
    sxPackNumber(w, b.first_line_num, kTagLong);
    sxPackNumber(w, uint16_t(b.num_lines), kTagShort);
    sxPackNumber(w, b.first_par_num, kTagLong);
    sxPackNumber(w, uint16_t(b.num_pars), kTagShort);
    sxPackNumber(w, b.saved_long, kTagLong);
    sxPackRect(w, &b.bounds);
    PackLineStart(w, b.last_line);
    // The trailing number. NextTextblock reads and drops it, except for streams before
    // kVersionBlockTrailer, which end the record at last_line.
    sxPackNumber(w, 0, kTagLong);
  }
  UnuseMemory(list);
  *element_info = n;
  *reported = n * int32_t(sizeof(Textblock));
}

// The most numbers one record takes: eight fields, four for bounds, nine for last_line and the
// trailing one, 8 + 4 + 9 + 1 = 22.
constexpr int32_t kTextblockNumbers = 22;

// Takes the numbers in the order PackTextblocks wrote them. The text and lines refs are not in the
// stream and stay as they were in the record.
template <class Numbers>
void NextTextblock(StylerDocument* doc, Numbers& in, Textblock* b) {
  b->begin = in.Next();
  b->end = in.Next();
  b->block_flags = uint16_t(in.Next());
  b->first_line_num = in.Next();
  b->num_lines = int16_t(uint16_t(in.Next()));
  b->first_par_num = in.Next();
  b->num_pars = int16_t(uint16_t(in.Next()));
  b->saved_long = in.Gated();
  NextRect(in, &b->bounds);
  NextLineStart(in, &b->last_line);
  if (!Before(doc, kVersionBlockTrailer)) (void)in.Next();
}

// Fills the block table in place. Blocks already in the list keep their refs and get new numbers,
// and the list grows but does not shrink here: with 1 block and a count of 3, two records are
// added and all three are read.
void UnpackTextblocks(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  MemoryRef list = doc->textblocks.get();
  const int32_t had = GetMemorySize(list);
  // With no count the blocks the list has are read from the walker as they stand.
  const bool listed = NumbersListable(doc) && element_info > 0;
  ListedNumbers numbers;
  WalkerNumbers walker{doc, w};
  const int32_t n =
      listed ? CheckedCountAndNumbers(doc, w, element_info, kTextblockUnpacked,
                                      int64_t(std::max(element_info, had)) * kTextblockNumbers, &numbers)
             : CheckedCount(doc, w, element_info, kTextblockUnpacked);
  if (n > had) {
    SetMemorySize(list, n);
    // Zeroed records have empty text and lines refs, which is how the loop below knows that it
    // must allocate them.
    std::memset(static_cast<Textblock*>(UseMemory(list)) + had, 0, size_t(n - had) * sizeof(Textblock));
    UnuseMemory(list);
  }
  MemoryGlobals* mem = MemOf(doc);
  // Summed in 64 bits, since the offsets come from the stream and could overflow an int32_t before
  // the range test at the end.
  int64_t text_size = 0;
  for (int32_t i = 0, count = GetMemorySize(list); i < count; i++) {
    Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1));
    if (listed) NextTextblock(doc, numbers, b);
    else NextTextblock(doc, walker, b);
    text_size += int64_t(b->end) - b->begin;
    UnuseMemory(list);
    // Allocation may move the list: the record is found again for each field set.
    Textblock block;
    GetMemoryRecord(list, i, &block);
    // In this mode missing refs are left empty here; BlockTextOf and UnpackLines make them when
    // the block's own element arrives, so blocks without one cost no allocation.
    if (stream_block_starts && stream_block_starts->refs_when_filled) {
      if (block.text) SetMemoryPurge(block.text.get(), kTextPurge, 0);
      if (block.lines) SetMemoryPurge(block.lines.get(), kLinesPurge, 0);
      continue;
    }
    if (!block.text) {
      MemoryRef text = sxAllocateNewRef(mem, 1, 0, 64, 0);
      static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1))->text = text;
      UnuseMemory(list);
    }
    if (!block.lines) {
      MemoryRef lines = sxAllocateNewRef(mem, sizeof(LineStart), 2, 8, 1);
      static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1))->lines = lines;
      UnuseMemory(list);
    }
    GetMemoryRecord(list, i, &block);
    SetMemoryPurge(block.text.get(), kTextPurge, 0);
    SetMemoryPurge(block.lines.get(), kLinesPurge, 0);
  }
  // A sum that cannot be a text size is kept as -1 rather than cut to 32 bits, where it could pass
  // for a plausible size.
  doc->text_size = (text_size < 0 || text_size > 0x7FFFFFF0) ? -1 : int32_t(text_size);
}

// ---- key 2 ----


void PackText(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = doc->textblocks.get();
  // For keys 2 and 3 element_info comes in as the offset where the block begins, not as a count.
  // An offset that begins no block packs nothing.
  const int32_t i = FindBlockBeginning(list, *element_info);
  if (i < 0) return;
  Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1));
  TextblockProc* const hook = Hook<kTextblockProc>(doc);
  // The hook runs before the text is looked at, and the record is copied again afterwards, so a
  // text ref that the hook puts into the block is the one packed.
  hook(doc, b);
  UnuseMemory(list);
  if (hook == &sxStandardTextblockProc) KeepBlockStarts(list);  // the standard hook changes no block
  Textblock block;
  GetMemoryRecord(list, i, &block);
  // sxPackRefBytes would pack an empty ref as an empty block. Returning first leaves the data with
  // nothing packed, so no element is written for a block without text.
  if (!block.text || GetByteSize(block.text.get()) == 0) return;
  sxPackRefBytes(w, block.text.get());
  *reported = GetByteSize(block.text.get());
}

// Three cases: the offset begins a known block, whose text is filled; it lies at or past the end
// of the last block, and a block is appended; or it falls before that end without beginning a
// block, which is corrupt. With a last block of 0 to 100, offset 50 raises and offset 100 appends.
void UnpackText(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  MemoryRef list = doc->textblocks.get();
  const int32_t size = sxUnpackedSize(w);
  int32_t i = FindBlockBeginning(list, element_info);
  const int32_t n = GetMemorySize(list);
  Textblock last;
  GetMemoryRecord(list, n - 1, &last);
  if (i < 0) {
    if (element_info < last.end) CorruptKey(doc);  // inside a block, not at its start
    Textblock made;
    sxInitTextblock(doc, element_info, nullptr, &made);
    // sxInitTextblock was given no text and made the block empty, so its end is moved here to
    // cover the bytes about to be unpacked.
    made.end = element_info + size;
    std::memcpy(AppendMemory(list, 1, 0), &made, sizeof made);
    UnuseMemory(list);
    doc->text_size += size;
    // The appended record sits at the old count.
    i = n;
  } else if (i == n - 1 && last.end == last.begin) {
    // The last block read without a table (key 1 absent) takes the text it is given.
    static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1))->end = last.begin + size;
    UnuseMemory(list);
    doc->text_size += size;
  }
  // Only the two cases above change end and text_size. A block that came from the table keeps the
  // range given there, whatever length its text has.
  sxUnpackRefBytes(w, BlockTextOf(doc, list, i, sxBlockLengthAt(w)));
}

// ---- key 3 ----

void PackLines(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = doc->textblocks.get();
  const int32_t i = FindBlockBeginning(list, *element_info);
  if (i < 0) return;
  Textblock block;
  GetMemoryRecord(list, i, &block);
  MemoryRef lines = block.lines.get();
  if (!lines) return;
  const int32_t n = GetMemorySize(lines);
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  // The whole list is packed, including the terminator record when the list holds one, so reading
  // needs no step to add it.
  for (int32_t k = 0; k < n; k++) PackLineStart(w, records[k]);
  UnuseMemory(lines);
  *reported = GetByteSize(lines);
}

void UnpackLines(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  MemoryRef list = doc->textblocks.get();
  const int32_t i = FindBlockBeginning(list, element_info);
  if (i < 0) return;  // lines of no block: nothing to keep them for
  ListedNumbers numbers;
  // element_info is the block's offset here, so the number of records comes from the data size,
  // rounded down: 60 bytes give 2 records and the last 4 are ignored. The same pass lists the
  // numbers, which the loop below then takes.
  const int32_t n = sxUnpackedSizeAndNumbers(w, &numbers.values, INT64_MAX) / kLineStartUnpacked;
  Textblock block;
  GetMemoryRecord(list, i, &block);
  MemoryRef lines = block.lines.get();
  if (!lines) {
    lines = sxAllocateNewRef(MemOf(doc), sizeof(LineStart), n, 8, 1);
    if (stream_block_starts && stream_block_starts->refs_when_filled) SetMemoryPurge(lines, kLinesPurge, 0);
    static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1))->lines = lines;
    UnuseMemory(list);
    // Storing the ref used the list once without changing any begin, so the kept search state may
    // stay valid.
    KeepBlockStarts(list);
  }
  SetMemorySize(lines, n);
  LineStart* records = static_cast<LineStart*>(UseMemory(lines));
  for (int32_t k = 0; k < n; k++) NextLineStart(numbers, &records[k]);
  UnuseMemory(lines);
}

// ---- keys 4 and 5 ----

RefField* RunsOf(StylerDocument* doc, int16_t key) { return key == 4 ? &doc->style_runs : &doc->par_runs; }

// Keys 4 and 5 share this code and UnpackRuns; the key only selects which run list is used.
void PackRuns(StylerDocument* doc, int16_t key, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef runs = RunsOf(doc, key)->get();
  const int32_t n = GetMemorySize(runs);
  const StyleRun* r = static_cast<const StyleRun*>(UseMemory(runs));
  for (int32_t i = 0; i < n; i++) {
    sxPackNumber(w, r[i].offset, kTagLong);
    sxPackNumber(w, r[i].index, kTagShort);
  }
  UnuseMemory(runs);
  *element_info = n;
  *reported = GetByteSize(runs);
}

// The runs' numbers are taken in the pass that checks the count, then stored in one go.
void UnpackRuns(StylerDocument* doc, int16_t key, FileWalker* w, int32_t element_info, void*, int32_t) {
  if (element_info < 0) CorruptKey(doc);
  const int32_t n = element_info;
  ListedNumbers listed;
  const std::vector<int32_t>& numbers = listed.values;
  // The product is taken in 64 bits so that a huge count cannot wrap and pass. Ten runs need 60
  // unpacked bytes and at most 20 numbers are kept.
  if (n > 0 && int64_t(n) * kRunUnpacked > sxUnpackedSizeAndNumbers(w, &listed.values, 2 * int64_t(n)))
    CorruptKey(doc);
  MemoryRef runs = RunsOf(doc, key)->get();
  SetMemorySize(runs, n);
  if (n == 0) return;
  StyleRun* r = static_cast<StyleRun*>(UseMemory(runs));
  const int32_t* v = numbers.data();
  // The size check also counts byte blocks, so there can be fewer numbers than 2 * n. Three runs
  // need 18: one long followed by a 14-byte block passes with a single number, whole is 0, and the
  // loop after next gives run 0 that offset and zeros elsewhere.
  const int32_t whole = int32_t(std::min<size_t>(numbers.size() / 2, size_t(n)));
  for (int32_t i = 0; i < whole; i++) r[i] = StyleRun{v[2 * i], uint16_t(v[2 * i + 1])};
  // Past the numbers there are (a block or the end), each further number reads as 0.
  for (int32_t i = whole; i < n; i++) {
    const size_t at = 2 * size_t(i);
    r[i] = StyleRun{at < numbers.size() ? v[at] : 0, 0};
  }
  UnuseMemory(runs);
}

// ---- key 12 ----

void PackSelection(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = doc->select_list.get();
  // Each selection has two points, so 3 selections write 6. With none, the one point written is
  // the caret.
  const int32_t count = doc->num_selections ? 2 * doc->num_selections : 1;
  const int32_t available = GetMemorySize(list);
  const SelectPoint* p = static_cast<const SelectPoint*>(UseMemory(list));
  for (int32_t i = 0; i < count; i++) {
    SelectPoint point{};
    // A list shorter than the count is made up with zero points instead of being read past its
    // end.
    if (i < available) point = p[i];
    sxPackNumber(w, point.offset, kTagLong);
    sxPackNumber(w, point.unit_begin, kTagLong);
    sxPackNumber(w, point.unit_end, kTagLong);
    sxPackNumber(w, point.point_v, kTagLong);
    sxPackNumber(w, point.point_h, kTagLong);
    sxPackNumber(w, point.line_index, kTagShort);
    sxPackNumber(w, point.caret_h, kTagLong);
    sxPackNumber(w, point.alt_caret_h, kTagLong);
    // Whether the point's cached place is stale says nothing about the document: a read marks every
    // point stale.
    sxPackNumber(w, uint16_t(point.select_flags & ~SELECT_STALE), kTagShort);
  }
  UnuseMemory(list);
  *element_info = count;
  *reported = count * 36;
}

void UnpackSelection(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  // Older records hold 28 bytes, without alt_caret_h, which is then copied from caret_h.
  const int32_t min = Before(doc, kVersionTwoCarets) ? kSelectPointUnpacked - 4 : kSelectPointUnpacked;
  const int32_t n = CheckedCount(doc, w, element_info, min);
  // num_selections has 16 bits: 131072 points would make 65536 selections and wrap to 0.
  if (n / 2 > 0xFFFF) CorruptKey(doc);
  MemoryRef list = doc->select_list.get();
  // Two zeroed points are kept after those read, so the list has records even for a count of 0.
  SetMemorySize(list, n + 2);
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(list));
  std::memset(p, 0, size_t(n + 2) * sizeof(SelectPoint));
  for (int32_t i = 0; i < n; i++) {
    p[i].offset = sxUnpackNumber(w);
    p[i].unit_begin = sxUnpackNumber(w);
    p[i].unit_end = sxUnpackNumber(w);
    p[i].point_v = sxUnpackNumber(w);
    p[i].point_h = sxUnpackNumber(w);
    p[i].line_index = uint16_t(sxUnpackNumber(w));
    p[i].caret_h = sxUnpackNumber(w);
    p[i].alt_caret_h = Before(doc, kVersionTwoCarets) ? p[i].caret_h : sxUnpackNumber(w);
    p[i].select_flags = uint16_t(sxUnpackNumber(w));
  }
  UnuseMemory(list);
  // A single caret point gives 1 / 2 = 0 selections, matching the one point PackSelection writes
  // for 0.
  doc->num_selections = uint16_t(n / 2);
}

}  // namespace

// One row per key with its pack and unpack functions, which share a signature so that a caller can
// go through the table; parameters a key does not need are left unnamed.
const KeyContents kTextKeyContents[] = {
    {kKeyTextblocks, PackTextblocks, UnpackTextblocks},
    {kKeyText, PackText, UnpackText},
    {kKeyLines, PackLines, UnpackLines},
    {4, PackRuns, UnpackRuns},
    {5, PackRuns, UnpackRuns},
    {12, PackSelection, UnpackSelection},
};
const int kTextKeyCount = int(std::size(kTextKeyContents));

// While this is null, FindBlockBeginning searches without kept state and UnpackTextblocks
// allocates missing refs at once.
BlockStarts* stream_block_starts = nullptr;

// Index of the block that begins at offset, or -1. The kept state remembers whether the begins
// ascend, so repeated lookups in an unchanged list can use a binary search without checking the
// order again.
int32_t FindBlockBeginning(MemoryRef list, int32_t offset) {
  BlockStarts* known = stream_block_starts;
  if (!known) return sxBlockBeginningAt(list, offset);
  const int32_t n = GetMemorySize(list);
  // Compared before this function's own UseMemory, while the counter is stored after it, so the
  // lookup does not make its own state look stale.
  const bool same = known->list == list && known->count == n && known->accesses == HeaderOf(list)->access_counter;
  const Textblock* blocks = static_cast<const Textblock*>(UseMemory(list));
  if (!same || known->records != blocks) {
    known->ascending = true;
    for (int32_t i = 1; i < n && known->ascending; i++) known->ascending = blocks[i].begin >= blocks[i - 1].begin;
  }
  known->list = list;
  known->records = blocks;
  known->count = n;
  known->accesses = HeaderOf(list)->access_counter;
  int32_t found = -1;
  if (known->ascending) {
    // Finds the first block beginning after offset and tests the one before it. For begins 0, 100,
    // 100, 250 and offset 100 that is index 3, so 2 is returned, the last of the equal ones.
    const Textblock* after = std::upper_bound(blocks, blocks + n, offset,
                                              [](int32_t value, const Textblock& b) { return value < b.begin; });
    if (after != blocks && after[-1].begin == offset) found = int32_t(after - blocks) - 1;
  } else {
    // Runs on after a match so that duplicates give the last one, as the binary search does.
    for (int32_t i = 0; i < n; i++)
      if (blocks[i].begin == offset) found = i;
  }
  UnuseMemory(list);
  return found;
}

// Call this after a single use of the list that left every begin and the count alone. It forgives
// exactly one step of the access counter; after more steps the state stays stale and the next
// lookup checks the order again.
void KeepBlockStarts(MemoryRef list) {
  BlockStarts* known = stream_block_starts;
  if (known && known->list == list && known->count == GetMemorySize(list) &&
      HeaderOf(list)->access_counter == known->accesses + 1)
    known->accesses++;
}

// The block's text ref, made with length bytes if it has none. An existing ref is returned at its
// present size, and sxUnpackRefBytes then sizes it to the data.
MemoryRef BlockTextOf(StylerDocument* doc, MemoryRef list, int32_t i, int32_t length) {
  Textblock block;
  GetMemoryRecord(list, i, &block);
  if (block.text) return block.text.get();
  MemoryRef text = sxAllocateNewRef(MemOf(doc), 1, length, 64, 0);
  if (stream_block_starts && stream_block_starts->refs_when_filled) SetMemoryPurge(text, kTextPurge, 0);
  // The record is looked up again after the allocation, which may have moved the list.
  static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1))->text = text;
  UnuseMemory(list);
  KeepBlockStarts(list);
  return text;
}

}  // namespace textengine
