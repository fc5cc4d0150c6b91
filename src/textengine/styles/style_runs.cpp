#include "textengine/styles/style_runs.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <type_traits>
#include <vector>

#include "textengine/core/hooks.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/typing.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/record_index.h"

namespace textengine {
namespace {

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

StyleRun* Runs(MemoryRef runs) { return reinterpret_cast<StyleRun*>(*runs + kMemoryHeaderSize); }

// One use more or less of record index (never below 0), and for a style of its small-caps variant.
void AddUse(StylerDocument* doc, bool styles, uint16_t index, int32_t delta) {
  MemoryRef table = styles ? doc->styles.get() : doc->pars.get();
  const int32_t n = table ? HeaderOf(table)->num_recs : 0;
  if (n == 0) return;
  const int32_t i = index < n ? index : n - 1;
  char* base = *table + kMemoryHeaderSize;
  int32_t uses;
  if (styles) {
    StyleInfo& style = reinterpret_cast<StyleInfo*>(base)[i];
    style.use_count = uses = std::max(0, style.use_count + delta);
    sxAdjustStyleUse(doc, &style, delta);
  } else {
    ParInfo& par = reinterpret_cast<ParInfo*>(base)[i];
    par.use_count = uses = std::max(0, par.use_count + delta);
  }
  if (uses == 0 && delta < 0) sxNoteUseLowered(table, i);
}
void MoveUse(StylerDocument* doc, bool styles, uint16_t from, uint16_t to) {
  if (from == to) return;
  AddUse(doc, styles, from, -1);
  AddUse(doc, styles, to, +1);
}

// The last run at or before offset among the real runs (never the terminator).
int32_t RunIndexAt(const StyleRun* runs, int32_t count, int32_t offset) {
  // The offsets never fall: the last run at or before offset is found by halving the runs left, the
  // step taken or not without a branch.
  const StyleRun* base = runs;
  for (int32_t n = std::max(count - 1, 1); n > 1;) {
    const int32_t half = n / 2;
    base = base[half].offset <= offset ? base + half : base;
    n -= half;
  }
  return int32_t(base - runs);
}

// Inserts run {offset, index} at position i, taking a use of index.
void InsertRun(StylerDocument* doc, MemoryRef runs, bool styles, int32_t i, int32_t offset, uint16_t index) {
  StyleRun* at = static_cast<StyleRun*>(InsertMemory(runs, i, 1));
  *at = StyleRun{offset, index};
  UnuseMemory(runs);
  AddUse(doc, styles, index, +1);
}

// A purge of this many records or fewer renumbers the runs eight (or 32) at a time.
constexpr size_t kFewPurged = 8;

#if defined(__x86_64__) && defined(__GNUC__)
bool CanRenumberWide() {
  static const bool can = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return can;
}

// RenumberFew's step for processors with 64-byte vectors of 16-bit words: 32 runs (192 bytes, three
// vectors with an index in every third word) a step; the count done, a multiple of 32, is returned.
__attribute__((target("avx512f,avx512bw"))) int32_t RenumberWide(StyleRun* r, int32_t count,
                                                                   const std::vector<int32_t>& purged_at, int32_t left) {
  static_assert(sizeof(StyleRun) == 6 && offsetof(StyleRun, index) == 4);
  // Word w of the step is an index when w % 3 == 2: in vector v, the words whose (32 v + w) % 3 is 2.
  __mmask32 lanes[3] = {0, 0, 0};
  for (uint32_t w = 0; w < 96; w++)
    if (w % 3 == 2) lanes[w / 32] |= __mmask32(1u << (w % 32));
  __m512i below[kFewPurged];
  for (size_t j = 0; j < purged_at.size(); j++) below[j] = _mm512_set1_epi16(int16_t(uint16_t(purged_at[j])));
  const __m512i cap = _mm512_set1_epi16(int16_t(uint16_t(left - 1)));
  const __m512i one = _mm512_set1_epi16(1);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(r);
  const int32_t done = count & ~31;
  for (int32_t i = 0; i < done; i += 32) {
    for (int v = 0; v < 3; v++) {
      uint8_t* at = bytes + size_t(i) * sizeof(StyleRun) + 64 * size_t(v);
      const __m512i x = _mm512_loadu_si512(at);
      __m512i lowered = x;
      for (size_t j = 0; j < purged_at.size(); j++)
        lowered = _mm512_mask_sub_epi16(lowered, _mm512_mask_cmpgt_epu16_mask(lanes[v], x, below[j]), lowered, one);
      _mm512_storeu_si512(at, _mm512_mask_min_epu16(lowered, lanes[v], lowered, cap));
    }
  }
  return done;
}
#endif

// Lowers the index of runs r[0 .. done) by the purged records below it (purged_at, ascending), and to
// at most left - 1, as PurgeRecords' renumbering does; eight runs (48 bytes, three vectors of 16-bit
// words with an index in every third word) a step. done, a multiple of 8, is returned.
int32_t RenumberFew(StyleRun* r, int32_t count, const std::vector<int32_t>& purged_at, int32_t left) {
  static_assert(sizeof(StyleRun) == 6 && offsetof(StyleRun, index) == 4);
  // Unsigned 16-bit order through signed compares: both sides biased by 0x8000.
  const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
  __m128i below[kFewPurged];
  for (size_t j = 0; j < purged_at.size(); j++) below[j] = _mm_set1_epi16(int16_t(uint16_t(purged_at[j]) ^ 0x8000));
  const __m128i cap = _mm_set1_epi16(int16_t(uint16_t(left - 1) ^ 0x8000));
  const __m128i lanes[3] = {_mm_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0), _mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0),
                            _mm_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1)};
  uint8_t* bytes = reinterpret_cast<uint8_t*>(r);
  const int32_t done = count & ~7;
  for (int32_t i = 0; i < done; i += 8) {
    for (int v = 0; v < 3; v++) {
      __m128i* at = reinterpret_cast<__m128i*>(bytes + size_t(i) * sizeof(StyleRun) + 16 * size_t(v));
      const __m128i x = _mm_loadu_si128(at);
      __m128i biased = _mm_xor_si128(x, bias);
      __m128i lowered = biased;
      for (size_t j = 0; j < purged_at.size(); j++) lowered = _mm_add_epi16(lowered, _mm_cmpgt_epi16(biased, below[j]));
      lowered = _mm_xor_si128(_mm_min_epi16(lowered, cap), bias);
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(lanes[v], lowered), _mm_andnot_si128(lanes[v], x)));
    }
  }
  return done;
}

// Removes the records marked in purge (dispose procs first, reason 10), renumbering the run indexes,
// the small-caps indexes and the insertion style above each. True when the dispose procs left the
// table alone (took no use of it).
template <class Record, class Dispose>
bool PurgeRecords(StylerDocument* doc, MemoryRef table, MemoryRef runs, std::vector<char>& purge, Dispose dispose,
                  bool styles) {
  const int32_t n = GetMemorySize(table);
  int32_t purged = 0;
  for (char p : purge) purged += p;
  if (purged == 0) return true;
  Record* records = static_cast<Record*>(UseMemory(table));
  const int32_t access = HeaderOf(table)->access_counter;
  for (int32_t i = 0; i < n; i++)
    if (purge[i]) dispose(&records[i]);
  const bool left_alone = HeaderOf(table)->access_counter == access;
  // below[i]: purged records before i; an index is lowered by the purged records under it.
  std::vector<int32_t> below(size_t(n) + 1, 0);
  for (int32_t i = 0; i < n; i++) below[i + 1] = below[i] + purge[i];
  const int32_t left = n - purged;
  auto renumber = [&](int32_t index) {
    const int32_t lowered = index - below[std::clamp(index, 0, n)];
    return std::clamp(lowered, 0, left - 1);
  };
  int32_t kept = 0;
  for (int32_t i = 0; i < n; i++)
    if (!purge[i]) {
      if (kept != i) std::memmove(&records[kept], &records[i], sizeof(Record));
      kept++;
    }
  if constexpr (std::is_same_v<Record, StyleInfo>) {
    for (int32_t i = 0; i < left; i++)
      if (records[i].small_caps_index > 0) records[i].small_caps_index = renumber(records[i].small_caps_index);
  }
  UnuseMemory(table);
  SetMemorySize(table, left);
  std::vector<int32_t> purged_at;
  for (int32_t i = 0; i < n && purged_at.size() <= kFewPurged; i++)
    if (purge[i]) purged_at.push_back(i);
  StyleRun* r = static_cast<StyleRun*>(UseMemory(runs));
  const int32_t count = GetMemorySize(runs);
  int32_t done = 0;
  if (purged_at.size() <= kFewPurged) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (CanRenumberWide()) done = RenumberWide(r, count, purged_at, left);
#endif
    done += RenumberFew(r + done, count - done, purged_at, left);
  }
  if (done < count) {
    // The new index of every old one looked up; any index past the table becomes left - 1, as renumber
    // makes it.
    std::vector<uint16_t> map(size_t(n) + 1);
    for (int32_t i = 0; i <= n; i++) map[size_t(i)] = uint16_t(renumber(i));
    for (int32_t i = done; i < count; i++) r[i].index = map[std::min<size_t>(r[i].index, size_t(n))];
  }
  UnuseMemory(runs);
  if (styles && doc->insert_style > 0) doc->insert_style = int16_t(renumber(doc->insert_style));
  sxRecordIndexPurged(table, purge.data(), n);
  return left_alone;
}

void PurgeUnused(StylerDocument* doc, bool styles) {
  if (doc->attributes2 & kAttr2NoTidyUp) return;
  MemoryRef table = styles ? doc->styles.get() : doc->pars.get();
  MemoryRef runs = styles ? doc->style_runs.get() : doc->par_runs.get();
  if (!table || !runs) return;
  const int32_t n = GetMemorySize(table);
  // The records are packed: a count is reached by name, never through an int pointer.
  const char* base = *table + kMemoryHeaderSize;
  auto unused = [&](int32_t i) {
    const int32_t uses = styles ? reinterpret_cast<const StyleInfo*>(base)[i].use_count
                                : reinterpret_cast<const ParInfo*>(base)[i].use_count;
    return uses == 0 && !(styles && i == doc->insert_style);
  };
  const int32_t spared = styles ? doc->insert_style : -1;
  std::vector<char> purge;
  bool all_purged = true;  // no unused record is left
  // While the table is watched, only the records lowered to no use since the last look can be unused.
  static std::vector<int32_t> candidates;
  bool watched = sxUnusedCandidates(table, &candidates);
  if (watched) {
    int32_t purged = 0;
    for (int32_t i : candidates) {
      if (i < 0 || i >= n || !unused(i)) continue;
      if (purge.empty()) purge.assign(size_t(n), 0);
      purged += !purge[size_t(i)];
      purge[size_t(i)] = 1;
    }
    if (purged >= n) {  // every record unused: the look over them all keeps the last
      watched = false;
      purge.clear();
    }
  }
  if (!watched) {
    // Most changes leave every record in use: one look over the counts finds that without allocating.
    int32_t first = 0;
    while (first < n && !unused(first)) first++;
    if (first < n) {
      purge.assign(size_t(n), 0);
      int32_t left = n;
      for (int32_t i = first; i < n; i++) {
        if (!unused(i)) continue;
        if (left > 1) {
          purge[size_t(i)] = 1;
          left--;
        } else {
          all_purged = false;
        }
      }
    }
  }
  if (purge.empty()) {
    sxWatchUnused(table, spared);
    return;
  }
  bool left_alone;
  if (styles) {
    left_alone = PurgeRecords<StyleInfo>(doc, table, runs, purge, [&](StyleInfo* s) {
      StyleProc<kStyleDisposeProc>(s)(doc, doc->globals.get(), kReasonPurge, table, s);
    }, true);
  } else {
    left_alone = PurgeRecords<ParInfo>(doc, table, runs, purge, [&](ParInfo* p) {
      ParProc<kParDisposeProc>(p)(doc, kReasonPurge, table, p);
    }, false);
  }
  if (left_alone && all_purged) sxWatchUnused(table, styles ? doc->insert_style : -1);
  else sxForgetUnusedWatch(table);
}

void FinishTable(StylerDocument* doc, MemoryRef runs, bool styles);

// The clean-up of a run table. Only runs [first, last] (real runs, never the terminator) can be redundant:
// the whole table, or the neighbourhood of a change (near: the changed text range, else -1).
void NormalizeTable(StylerDocument* doc, MemoryRef runs, bool styles, int32_t near_begin = -1, int32_t near_end = -1) {
  const int32_t text = doc->text_size;
  int32_t count = GetMemorySize(runs);
  StyleRun* r = static_cast<StyleRun*>(UseMemory(runs));
  int32_t first = 1, last = count - 2;
  if (near_begin >= 0 && text > 0 && count > 2) {
    first = std::max(RunIndexAt(r, count, near_begin) - 1, 1);
    last = std::min(RunIndexAt(r, count, near_end) + 2, count - 2);
  }
  // Redundant runs go in one compaction pass, each giving back its use; the runs after the window move
  // down behind the kept ones, the terminator last.
  int32_t kept = std::min<int32_t>(count, first);
  for (int32_t i = first; i <= last; i++) {
    const StyleRun& prev = r[kept - 1];
    const bool redundant = text == 0 || r[i].offset <= prev.offset || r[i].index == prev.index ||
                           r[i].offset >= text + kRunTerminatorPad;
    if (redundant) AddUse(doc, styles, r[i].index, -1);
    else r[kept++] = r[i];
  }
  if (count >= 2) {
    const int32_t tail = count - 1 - std::max(last, first - 1);  // the runs after the window, terminator included
    if (kept != last + 1) std::memmove(&r[kept], &r[last + 1], size_t(tail) * sizeof(StyleRun));
    kept += tail;
  }
  UnuseMemory(runs);
  if (kept != count) SetMemorySize(runs, kept);
  FinishTable(doc, runs, styles);
}

// The end of the clean-up: a last real run at the text's end (or past it) holds no text; run 0 at 0;
// the terminator past the text repeating the last real run; unused records purged.
void FinishTable(StylerDocument* doc, MemoryRef runs, bool styles) {
  const int32_t text = doc->text_size;
  int32_t count = 0;
  for (;;) {
    count = GetMemorySize(runs);
    if (count <= 2) break;
    const StyleRun last = Runs(runs)[count - 2];
    const bool at_end = styles ? last.offset >= text : last.offset == text && !(doc->attributes & kAttrKeepParAtTextEnd);
    if (last.offset == 0 || !at_end) break;
    AddUse(doc, styles, last.index, -1);
    DeleteMemory(runs, count - 2, 1);
  }
  count = GetMemorySize(runs);
  StyleRun* r = Runs(runs);
  r[0].offset = 0;
  if (count >= 2) {
    StyleRun& terminator = r[count - 1];
    const uint16_t last = r[count - 2].index;
    if (terminator.index != last) {
      MoveUse(doc, styles, terminator.index, last);
      Runs(runs)[count - 1].index = last;
    }
    Runs(runs)[count - 1].offset = text + kRunTerminatorPad;
  }
  PurgeUnused(doc, styles);
}

bool CountingBreak(StylerDocument* doc, int32_t offset) {
  const uint16_t index = sxStyleIndexAt(doc, offset);
  MemoryRef styles = doc->styles.get();
  if (index >= GetMemorySize(styles)) return true;
  const StyleInfo* s = reinterpret_cast<const StyleInfo*>(*styles + kMemoryHeaderSize) + index;
  return !s->styles[kHidden] && !(s->class_bits & kClassInvisible);
}

void Unite(RunChange* change, int32_t begin, int32_t end) {
  if (change->union_begin < 0) {
    change->union_begin = begin;
    change->union_end = end;
  } else {
    change->union_begin = std::min(change->union_begin, begin);
    change->union_end = std::max(change->union_end, end);
  }
}

int32_t CaretOffset(StylerDocument* doc) {
  if (!doc->select_list || GetMemorySize(doc->select_list.get()) == 0) return 0;
  SelectPoint first;
  GetMemoryRecord(doc->select_list.get(), 0, &first);
  return first.offset;
}

}  // namespace

StyleRun* sxFindRun(MemoryRef runs, int32_t offset, int32_t* index) {
  StyleRun* r = static_cast<StyleRun*>(UseMemory(runs));
  const int32_t i = offset <= 0 ? 0 : RunIndexAt(r, GetMemorySize(runs), offset);
  if (index) *index = i;
  return r + i;
}
StyleRun* sxFindStyleRun(StylerDocument* doc, int32_t offset, int32_t* index) {
  return sxFindRun(doc->style_runs.get(), offset, index);
}
StyleRun* sxFindParRun(StylerDocument* doc, int32_t offset, int32_t* index) {
  return sxFindRun(doc->par_runs.get(), offset, index);
}

StyleInfo* sxStyleAtOffset(StylerDocument* doc, int32_t offset) {
  const uint16_t index = sxStyleIndexAt(doc, offset);
  MemoryRef styles = doc->styles.get();
  StyleInfo* base = static_cast<StyleInfo*>(UseMemory(styles));
  return base + (index < GetMemorySize(styles) ? index : 0);
}
ParInfo* sxParAtOffset(StylerDocument* doc, int32_t offset) {
  MemoryRef runs = doc->par_runs.get();
  const uint16_t index = sxFindRun(runs, offset, nullptr)->index;
  UnuseMemory(runs);
  MemoryRef pars = doc->pars.get();
  ParInfo* base = static_cast<ParInfo*>(UseMemory(pars));
  return base + (index < GetMemorySize(pars) ? index : 0);
}

void sxForEachRun(MemoryRef runs, void* context, RunVisitFunction* function, int32_t begin, int32_t end) {
  int32_t k = 0;
  StyleRun* r = sxFindRun(runs, begin, &k) - k;
  const int32_t count = GetMemorySize(runs);
  for (int32_t i = 0; k < count && r[k].offset < end; k++, i++) function(context, &r[k], i);
  UnuseMemory(runs);
}

void sxInitRunChange(RunChange* change, StylerDocument* doc, const void* info, const void* mask, int16_t pars) {
  *change = RunChange{doc, info, mask, 0, -1, -1, pars, nullptr, 0};
}

namespace {

// The runs a change splits off at the ends of its range: {begin, first} after run at_begin, and
// {end, end_index} before run at_end (indexes before either split is made).
struct Splits {
  bool begin = false, end = false;
  int32_t at_begin = 0, at_end = 0;
  uint16_t first = 0, end_index = 0;
};

// The change applied in place to the runs of [begin, end), the splits it needs left in splits; true
// when a run changed and the splits and the clean-up are left to the caller (false: no run changed, or
// the run of an empty text or of an insertion point at the text's end was changed here).
bool ApplyInPlace(MemoryRef runs, RunChange* change, RunChangeFunction* function, int32_t begin, int32_t end,
                  Splits* splits) {
  StylerDocument* doc = change->doc;
  const bool styles = !change->pars;
  const int32_t count = GetMemorySize(runs);
  if (count < 2) return false;
  int32_t i = RunIndexAt(Runs(runs), count, begin);
  StyleRun copy = Runs(runs)[i];
  const uint16_t first = function(change, &copy);
  const int32_t text = doc->text_size;
  if (text == 0 || (begin == end && begin == Runs(runs)[i].offset && begin == text)) {
    if (first != Runs(runs)[i].index) {
      MoveUse(doc, styles, Runs(runs)[i].index, first);
      Runs(runs)[i].index = first;
      Unite(change, begin, end);
    }
    return false;
  }
  if (begin >= end) return false;
  bool any = false;
  // The run at begin is split off after the runs inside the range are changed in place, so that the
  // runs after the range move once for both splits.
  const int32_t at_begin = i;
  const bool split_begin = first != Runs(runs)[i].index && Runs(runs)[i].offset != begin;
  // The index the run before i had before the change: the text from end on keeps it when split off.
  uint16_t end_index = Runs(runs)[i].index;
  if (first != Runs(runs)[i].index) {
    any = true;
    if (!split_begin) {
      MoveUse(doc, styles, Runs(runs)[i].index, first);
      Runs(runs)[i].index = first;
    }
  }
  for (i++; i < count - 1 && Runs(runs)[i].offset < end; i++) {
    copy = Runs(runs)[i];
    end_index = copy.index;
    const uint16_t next = function(change, &copy);
    if (next != Runs(runs)[i].index) {
      any = true;
      MoveUse(doc, styles, Runs(runs)[i].index, next);
      Runs(runs)[i].index = next;
    }
  }
  *splits = Splits{split_begin, any && Runs(runs)[i].offset != end, at_begin, i, first, end_index};
  if (any) Unite(change, begin, end);
  return any;
}

// Makes the splits in the table.
void InsertSplits(StylerDocument* doc, MemoryRef runs, bool styles, int32_t begin, int32_t end, const Splits& s) {
  if (s.begin && s.end) {
    // Two more runs at at_end: the changed runs (at_begin, at_end) move up one behind the run at begin.
    InsertMemory(runs, s.at_end, 2);
    StyleRun* r = Runs(runs);
    std::memmove(&r[s.at_begin + 2], &r[s.at_begin + 1], size_t(s.at_end - s.at_begin - 1) * sizeof(StyleRun));
    r[s.at_begin + 1] = StyleRun{begin, s.first};
    r[s.at_end + 1] = StyleRun{end, s.end_index};
    UnuseMemory(runs);
    AddUse(doc, styles, s.first, +1);
    AddUse(doc, styles, s.end_index, +1);
  } else if (s.begin) {
    InsertRun(doc, runs, styles, s.at_begin + 1, begin, s.first);
  } else if (s.end) {
    InsertRun(doc, runs, styles, s.at_end, end, s.end_index);
  }
}

// The splits made and the runs around [begin, end) cleaned up, as InsertSplits and then NormalizeTable
// near the range would, but with the runs after the window moved once: the window is cleaned up in a
// copy of the table as it would be after the splits, and the copy put in its place.
void SplitAndTidy(StylerDocument* doc, MemoryRef runs, bool styles, int32_t begin, int32_t end, const Splits& s) {
  const int32_t text = doc->text_size;
  const int32_t count = GetMemorySize(runs) + s.begin + s.end;  // the table after the splits
  if (text <= 0 || count <= 2) {
    InsertSplits(doc, runs, styles, begin, end, s);
    NormalizeTable(doc, runs, styles, begin, end);
    return;
  }
  // Run x of the table after the splits.
  const int32_t split_begin_at = s.at_begin + 1, split_end_at = s.at_end + (s.begin ? 1 : 0);
  const StyleRun* t = Runs(runs);
  auto run = [&](int32_t x) {
    if (s.begin && x == split_begin_at) return StyleRun{begin, s.first};
    if (s.end && x == split_end_at) return StyleRun{end, s.end_index};
    return t[x - (s.begin && x > split_begin_at ? 1 : 0) - (s.end && x > split_end_at ? 1 : 0)];
  };
  // The runs holding begin and end after the splits (RunIndexAt): a split, else the run at_begin and the
  // run just before at_end (the one at_end when it begins at end; it is never the terminator then).
  const int32_t at_begin = s.begin ? split_begin_at : s.at_begin;
  const int32_t at_end = s.end ? split_end_at : s.at_end + (s.begin ? 1 : 0) - (t[s.at_end].offset == end ? 0 : 1);
  const int32_t first = std::max(at_begin - 1, 1);
  const int32_t last = std::min(at_end + 2, count - 2);
  // Both splits lie in [first, last]: the runs before first are the table's own.
  // The splits take their uses first, as the runs they are (a dropped one gives its use back).
  if (s.begin) AddUse(doc, styles, s.first, +1);
  if (s.end) AddUse(doc, styles, s.end_index, +1);
  static std::vector<StyleRun> window;  // kept between calls: most changes need no allocation
  window.clear();
  window.reserve(size_t(std::max(last - first + 1, 0)));
  StyleRun prev = run(first - 1);
  for (int32_t x = first; x <= last; x++) {
    const StyleRun r = run(x);
    const bool redundant = r.offset <= prev.offset || r.index == prev.index || r.offset >= text + kRunTerminatorPad;
    if (redundant) {
      AddUse(doc, styles, r.index, -1);
    } else {
      window.push_back(r);
      prev = r;
    }
  }
  // The table's runs [first, old_last] give way to the window.
  const int32_t old_last = last - s.begin - s.end;
  const int32_t delta = int32_t(window.size()) - (old_last - first + 1);
  if (delta > 0) {
    InsertMemory(runs, old_last + 1, delta);
    UnuseMemory(runs);
  } else if (delta < 0) {
    DeleteMemory(runs, old_last + 1 + delta, -delta);
  }
  if (!window.empty()) std::memcpy(&Runs(runs)[first], window.data(), window.size() * sizeof(StyleRun));
  FinishTable(doc, runs, styles);
}

}  // namespace

void sxApplyToRuns(MemoryRef runs, RunChange* change, RunChangeFunction* function, int32_t begin, int32_t end) {
  Splits splits;
  if (ApplyInPlace(runs, change, function, begin, end, &splits))
    InsertSplits(change->doc, runs, !change->pars, begin, end, splits);
}

void sxApplyToRunsAndTidy(MemoryRef runs, RunChange* change, RunChangeFunction* function, int32_t begin, int32_t end) {
  Splits splits;
  if (ApplyInPlace(runs, change, function, begin, end, &splits)) {
    SplitAndTidy(change->doc, runs, !change->pars, begin, end, splits);
    change->tidied = 1;
  }
}

void sxFinishRunChange(StylerDocument* doc, RunChange* change, MemoryRef list, int16_t invalidate, int16_t draw_mode) {
  if (list) DisposeMemory(list);
  // Only the runs around the changed text can have become redundant; when no run changed, none did.
  MemoryRef table = change->pars ? doc->par_runs.get() : doc->style_runs.get();
  if (!change->tidied) {
    if (table && change->union_begin >= 0) NormalizeTable(doc, table, !change->pars, change->union_begin, change->union_end);
    else if (table) PurgeUnused(doc, !change->pars);
  }
  if (!change->changed && !(doc->attributes & kAttrStylesChanged)) return;
  if (invalidate && change->union_begin >= 0) sxInvalSelect(doc, change->union_begin, change->union_end);
  if (change->changed) {
    doc->attributes |= kAttrStylesChanged;
    doc->change_ctr++;
  }
  if (draw_mode != 0)
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, draw_mode == kDrawDefault ? kDrawBanded : draw_mode, 1);
}

void sxShiftRuns(MemoryRef runs, int32_t p, int32_t n, int16_t move_at_p) {
  if (n == 0) return;
  StyleRun* r = static_cast<StyleRun*>(UseMemory(runs));
  const int32_t count = GetMemorySize(runs);
  int32_t i = 0;
  while (i < count && (move_at_p ? r[i].offset < p : r[i].offset <= p)) i++;
  // Run 0 stays at 0, and an empty run at p stays to take the inserted text's start.
  if (i < count - 1 && (r[i].offset == 0 || r[i].offset == r[i + 1].offset)) i++;
  for (; i < count; i++) {
    int32_t moved = r[i].offset + n;
    if (n < 0 && moved < p) moved = p;
    r[i].offset = std::max(moved, 0);
  }
  UnuseMemory(runs);
}

namespace {
uint16_t ConstantIndex(RunChange* change, const StyleRun* run) {
  const uint16_t index = *static_cast<const uint16_t*>(change->info);
  if (index != run->index) change->changed++;
  return index;
}
}  // namespace

void sxChangeStyleRuns(StylerDocument* doc, int32_t begin, int32_t end, uint16_t index) {
  MemoryRef runs = doc->style_runs.get();
  if (begin >= end || !runs) return;
  RunChange change;
  sxInitRunChange(&change, doc, &index, nullptr, 0);
  sxApplyToRuns(runs, &change, &ConstantIndex, begin, end);
  sxNormalizeRuns(doc, 1, 0);
}

void sxNormalizeRuns(StylerDocument* doc, int16_t styles, int16_t pars) {
  if (styles && doc->style_runs) NormalizeTable(doc, doc->style_runs.get(), true);
  if (pars && doc->par_runs) NormalizeTable(doc, doc->par_runs.get(), false);
}

void sxRunIndexesAt(StylerDocument* doc, int32_t offset, uint16_t* style, uint16_t* par, int16_t keep) {
  MemoryRef style_runs = doc->style_runs.get(), par_runs = doc->par_runs.get();
  const uint16_t s = sxFindRun(style_runs, offset, nullptr)->index;
  UnuseMemory(style_runs);
  const uint16_t p = sxFindRun(par_runs, offset, nullptr)->index;
  UnuseMemory(par_runs);
  if (style) *style = s;
  if (par) *par = p;
  if (keep) {
    AddUse(doc, true, s, +1);
    AddUse(doc, false, p, +1);
  }
}

void sxSetRunIndexesAt(StylerDocument* doc, uint16_t style, uint16_t par, int32_t c) {
  MemoryRef style_runs = doc->style_runs.get(), par_runs = doc->par_runs.get();
  // Style: the kept use goes to the run at c, or to a new one.
  if (c >= doc->text_size) {
    AddUse(doc, true, style, -1);
  } else {
    int32_t i = 0;
    StyleRun* run = sxFindRun(style_runs, c, &i);
    if (run->offset == c) {
      const uint16_t old = run->index;
      run->index = style;
      UnuseMemory(style_runs);
      AddUse(doc, true, old, -1);
    } else {
      UnuseMemory(style_runs);
      InsertRun(doc, style_runs, true, i + 1, c, style);
      AddUse(doc, true, style, -1);  // the new run holds the kept use
    }
  }
  // Paragraph: the text after the paragraph holding c keeps its format.
  int32_t first = c, last = c;
  Hook<kParBoundaryProc>(doc)(doc, c, &first, &last);
  int32_t i = 0;
  StyleRun* at_last = sxFindRun(par_runs, last, &i);
  const bool run_at_last = at_last->offset == last;
  UnuseMemory(par_runs);
  if (!run_at_last && last < doc->text_size) {
    InsertRun(doc, par_runs, false, i + 1, last, par);
    AddUse(doc, false, par, -1);
  } else if (run_at_last && c == first && first < last) {
    InsertRun(doc, par_runs, false, i, c, par);
    AddUse(doc, false, par, -1);
  } else {
    AddUse(doc, false, par, -1);
  }
}

uint16_t sxStyleIndexAt(StylerDocument* doc, int32_t offset) {
  MemoryRef runs = doc->style_runs.get();
  const uint16_t index = sxFindRun(runs, offset, nullptr)->index;
  UnuseMemory(runs);
  return index;
}

namespace {

bool ColumnSelection(StylerDocument* doc) {
  MemoryRef points = doc->select_list.get();
  if (!points || GetMemorySize(points) < 2) return false;
  SelectPoint first;
  GetMemoryRecord(points, 0, &first);
  return (first.select_flags & SELECT_COLUMN) != 0;
}

// The text ranges of a column selection: its highlight shape (hook slot 6) turned into the ranges of the
// line pieces it covers.
void ColumnRanges(StylerDocument* doc, std::vector<SelectPair>* out) {
  MemoryRef points = doc->select_list.get();
  const int16_t pairs = int16_t(std::min<int32_t>(doc->num_selections, GetMemorySize(points) / 2));
  Shape shape = sxRectToShape(Mem(doc), nullptr);
  MemoryRef ranges = MemoryAlloc(Mem(doc), sizeof(SelectPair), 0, 8);
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  Hook<kHiliteShapeProc>(doc)(doc, p, pairs, shape);
  UnuseMemory(points);
  sxShapeToSelections(doc->own_ref.get(), shape, ranges);
  for (int32_t i = 0, n = GetMemorySize(ranges); i < n; i++) {
    SelectPair r;
    GetMemoryRecord(ranges, i, &r);
    out->push_back(r);
  }
  DisposeMemory(ranges);
  sxDisposeShape(shape);
}

}  // namespace

SelectPair sxWholeParRange(StylerDocument* doc, SelectPair pair) {
  const int32_t size = doc->text_size;
  const int32_t b = std::clamp(std::min(pair.begin, pair.end), 0, size);
  const int32_t e = std::clamp(std::max(pair.begin, pair.end), 0, size);
  int32_t first = b, last = e;
  const int32_t last_at = e > b ? e - 1 : e;
  if (last_at == b) {  // one paragraph asked about: one call answers both ends
    Hook<kParBoundaryProc>(doc)(doc, b, &first, &last);
  } else {
    Hook<kParBoundaryProc>(doc)(doc, b, &first, nullptr);
    Hook<kParBoundaryProc>(doc)(doc, last_at, nullptr, &last);
  }
  last = std::max(last, first);
  return SelectPair{std::clamp(first, 0, size), std::clamp(last, 0, size)};
}

MemoryRef sxSelectionRanges(StylerDocument* doc, const SelectPair* pair, int16_t whole_pars, int16_t trim_blanks) {
  const int32_t size = doc->text_size;
  const int32_t selections = doc->num_selections;
  if (selections == 0 && !whole_pars && (!pair || pair->begin == pair->end)) return nullptr;
  std::vector<SelectPair> v;
  if (pair) {
    v.push_back(*pair);
  } else if (selections > 0 && ColumnSelection(doc)) {
    ColumnRanges(doc, &v);
  } else if (selections > 0) {
    MemoryRef points = doc->select_list.get();
    const int32_t available = GetMemorySize(points);
    for (int32_t k = 0; k < selections && 2 * k + 1 < available; k++) {
      SelectPoint a, b;
      GetMemoryRecord(points, 2 * k, &a);
      GetMemoryRecord(points, 2 * k + 1, &b);
      SelectPair s{std::min(a.offset, b.offset), std::max(a.offset, b.offset)};
      s = SelectPair{std::clamp(s.begin, 0, size), std::clamp(s.end, 0, size)};
      if (trim_blanks && (a.select_flags & SELECT_BY_UNITS) && !(doc->attributes & kAttrWordsWithoutBlanks) &&
          s.end > s.begin) {
        Textblock* block = sxLocateTextblock(doc, s.end - 1, nullptr, 0, 0);
        const int32_t floor = std::max(s.begin, block->begin);
        UnuseMemory(doc->textblocks.get());
        while (s.end > floor) {
          const int32_t bits = sxCharTypeAt(doc, s.end - 1, kBlankQuery);
          if (!(bits & kBlankClass) || (bits & kBlankNotClass)) break;
          s.end--;
        }
      }
      v.push_back(s);
    }
  }
  if (whole_pars) {
    if (v.empty()) {
      const int32_t c = CaretOffset(doc);
      v.push_back(SelectPair{c, c});
    }
    for (SelectPair& s : v) s = sxWholeParRange(doc, s);
  } else if (v.empty()) {
    return nullptr;
  }
  // Ordered, inside the text, sorted, and no pair over its predecessor's end.
  for (SelectPair& s : v)
    s = SelectPair{std::clamp(std::min(s.begin, s.end), 0, size), std::clamp(std::max(s.begin, s.end), 0, size)};
  std::stable_sort(v.begin(), v.end(), [](const SelectPair& a, const SelectPair& b) { return a.begin < b.begin; });
  int32_t reach = -1;
  for (SelectPair& s : v) {
    if (s.begin < reach) {
      if (s.end <= reach) s.begin = s.end;
      else s.begin = reach;
    }
    reach = std::max(reach, s.end);
  }
  MemoryRef list = MemoryAlloc(Mem(doc), sizeof(SelectPair), int32_t(v.size()), 0);
  std::memcpy(UseMemory(list), v.data(), v.size() * sizeof(SelectPair));
  UnuseMemory(list);
  return list;
}

uint16_t sxFindOrAddStyle(StylerDocument* doc, const StyleInfo* style, int16_t reason) {
  StyleInfo copy = *style;
  return uint16_t(sxAddStyleInfo(doc, nullptr, reason, &copy));
}

void sxSyncInsertionStyle(StylerDocument* doc) {
  if (doc->num_selections != 0 || !doc->select_list || !doc->style_runs) return;
  const int32_t c = std::clamp(CaretOffset(doc), 0, doc->text_size);
  int32_t first = c;
  if (c > 0) Hook<kParBoundaryProc>(doc)(doc, c, &first, nullptr);
  const bool par_start = c <= 0 || first == c;
  doc->insert_style = int16_t(sxStyleIndexAt(doc, par_start ? c : c - 1));
  sxCheckInsertionStyle(doc);
}

void sxCheckInsertionStyle(StylerDocument* doc) {
  MemoryRef styles = doc->styles.get();
  const int32_t n = GetMemorySize(styles);
  if (n == 0) return;
  if (doc->insert_style < 0 || doc->insert_style >= n) doc->insert_style = 0;
  StyleInfo copy;
  GetMemoryRecord(styles, doc->insert_style, &copy);
  if (!StyleProc<kStyleInsertCheckProc>(&copy)(doc, &copy, CaretOffset(doc))) return;
  FontInfo* font = sxUseFontRecord(doc, copy.font_index);
  StyleProc<kStyleInitProc>(&copy)(doc, &copy, font);
  UnuseMemory(doc->fonts.get());
  doc->insert_style = sxAddStyleInfo(doc, nullptr, kReasonInsertionStyle, &copy);
}

void sxSetInsertionStyles(StylerRef ref, const StyleInfo* style, const FontInfo* font) {
  StylerDocument* doc = UseDocument(ref);
  StyleInfo s;
  if (style) s = *style;
  else GetMemoryRecord(doc->styles.get(), std::clamp<int32_t>(doc->insert_style, 0, GetMemorySize(doc->styles.get()) - 1), &s);
  if (font) {
    FontInfo f = *font;
    s.font_index = sxAddFontInfo(doc, &f);
  }
  doc->insert_style = sxAddStyleInfo(doc, nullptr, kReasonInsertionStyle, &s);
  UnuseDocument(ref);
}

uint8_t sxTextByteAt(StylerDocument* doc, int32_t offset) {
  if (offset < 0 || offset >= doc->text_size) return 0;
  MemoryRef blocks = doc->textblocks.get();
  const Textblock* b = static_cast<const Textblock*>(UseMemory(blocks));
  int32_t lo = 0, hi = GetMemorySize(blocks) - 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (b[mid].end > offset) hi = mid;
    else lo = mid + 1;
  }
  const Textblock& block = b[lo];
  uint8_t byte = 0;
  if (offset >= block.begin && offset < block.end) byte = uint8_t((*block.text.get())[kMemoryHeaderSize + offset - block.begin]);
  UnuseMemory(blocks);
  return byte;
}

int16_t sxStandardParBoundaryProc(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last) {
  const int32_t size = doc->text_size;
  const uint8_t par_break = uint8_t(doc->globals->control_chars[kParBreakChar]);
  if (!first && !last) {
    const int32_t caret = std::min(CaretOffset(doc), size);
    return int16_t(caret < 1 || (sxTextByteAt(doc, caret - 1) == par_break && CountingBreak(doc, caret - 1)));
  }
  const int32_t given = offset;
  offset = std::clamp(offset, 0, size);
  int32_t begin = 0;
  MemoryRef blocks = doc->textblocks.get();
  const Textblock* b = static_cast<const Textblock*>(UseMemory(blocks));
  const int32_t n = GetMemorySize(blocks);
  auto bytes_of = [&](int32_t k) { return reinterpret_cast<const uint8_t*>(*b[k].text.get() + kMemoryHeaderSize); };
  // The block holding offset (the last one past the text).
  int32_t k = 0, hi = n - 1;
  while (k < hi) {
    const int32_t mid = k + (hi - k) / 2;
    if (b[mid].end > offset) hi = mid;
    else k = mid + 1;
  }
  if (first) {
    // Back through the blocks to the nearest break that counts.
    int32_t at = offset;  // the search covers [block begin, at)
    for (int32_t j = k; j >= 0 && begin == 0; j--) {
      const uint8_t* bytes = bytes_of(j);
      at = std::min(at, b[j].end);
      while (at > b[j].begin) {
        const void* hit = memrchr(bytes, par_break, size_t(at - b[j].begin));
        if (!hit) break;
        at = b[j].begin + int32_t(static_cast<const uint8_t*>(hit) - bytes);
        if (CountingBreak(doc, at)) {
          begin = at + 1;
          break;
        }
      }
      at = b[j].begin;
    }
    *first = begin;
  }
  if (last) {
    int32_t end = size, at = offset;
    for (int32_t j = k; j < n && end == size; j++) {
      const uint8_t* bytes = bytes_of(j);
      at = std::max(at, b[j].begin);
      while (at < b[j].end) {
        const void* hit = std::memchr(bytes + (at - b[j].begin), par_break, size_t(b[j].end - at));
        if (!hit) break;
        const int32_t found = b[j].begin + int32_t(static_cast<const uint8_t*>(hit) - bytes);
        if (CountingBreak(doc, found)) {
          end = found + 1;
          break;
        }
        at = found + 1;
      }
    }
    *last = end;
  }
  UnuseMemory(blocks);
  return int16_t(first && begin == given);
}

}  // namespace textengine
