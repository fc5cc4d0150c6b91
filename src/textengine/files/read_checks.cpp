// What turns the records a stream gave into a sound document, before reading finishes: whole text
// blocks, line lists that layout may trust, non-empty tables, ordered runs inside the text, indexes
// inside their tables, use counts taken from the runs, selection points inside the text, and no value
// from the stream left where a procedure or a live reference belongs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/document/document_access.h"
#include "textengine/files/document_io_internal.h"
#include "textengine/files/embeds.h"
#include "textengine/files/key_contents_internal.h"
#include "textengine/layout/block_layout.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"

namespace textengine {
namespace {

constexpr int32_t kMaxBlockBytes = 0xFFFF;  // line offsets within a block are 16-bit

bool StandardReader(StylerGlobals* g, MemoryRef working, int16_t key) {
  FileHandler record;
  return sxFindHandler(g, working, key, &record) && ReadHandlerOf(record) == &sxStandardReadHandler;
}

// The lines of a block not laid out yet: the start and the terminator. A list the block has is made so
// in place; otherwise one is made.
MemoryRef FreshLines(StylerDocument* doc, MemoryRef lines) {
  if (lines) {
    SetMemorySize(lines, 2);
    std::memset(UseMemory(lines), 0, 2 * sizeof(LineStart));
    UnuseMemory(lines);
  } else {
    lines = sxAllocateNewRef(MemOf(doc), sizeof(LineStart), 2, 8, 1);
  }
  LineStart* records = static_cast<LineStart*>(UseMemory(lines));
  records[0].line_flags = kLineStartFlags;
  records[1].line_flags = kLineTerminator;
  UnuseMemory(lines);
  SetMemoryPurge(lines, 64, 0);
  return lines;
}

// A line list layout may use as it stands: starts at 0, offsets ascending inside the block, ended by the
// terminator at the block's end, no more lines counted than it holds.
bool LinesSound(const Textblock& b) {
  MemoryRef lines = b.lines.get();
  if (!lines) return false;
  const int32_t n = GetMemorySize(lines), length = b.end - b.begin;
  if (n < 2 || b.num_lines < 0 || b.num_lines > n - 1) return false;
  const LineStart* r = static_cast<const LineStart*>(UseMemory(lines));
  bool sound = r[0].offset == 0 && r[n - 1].line_flags == kLineTerminator && r[n - 1].offset == length;
  for (int32_t i = 1; sound && i < n; i++) sound = r[i].offset >= r[i - 1].offset && r[i].offset <= length;
  for (int32_t i = 0; sound && i < n - 1; i++) sound = r[i].line_flags != kLineTerminator;
  UnuseMemory(lines);
  return sound;
}

// Blocks contiguous from 0, each text exactly end - begin. With the standard text reader a block that
// breaks this fails the read; text from an application's reader (or none) gives the blocks their texts'
// lengths.
void CheckTextblocks(StylerDocument* doc, MemoryRef working) {
  StylerGlobals* g = doc->globals.get();
  MemoryRef list = doc->textblocks.get();
  const bool strict = StandardReader(g, working, kKeyText);
  // The blocks' text refs lie all over memory: their headers are fetched together, not one by one.
  const Textblock* blocks = static_cast<const Textblock*>(UseMemory(list));
  for (int32_t i = 0, n = GetMemorySize(list); i < n; i++)
    if (blocks[i].text) __builtin_prefetch(blocks[i].text.get());
  for (int32_t i = 0, n = GetMemorySize(list); i < n; i++)
    if (blocks[i].text) __builtin_prefetch(HeaderOf(blocks[i].text.get()));
  UnuseMemory(list);
  int64_t at = 0;
  for (int32_t i = 0, n = GetMemorySize(list); i < n; i++) {
    const int32_t length = GetByteSize(BlockTextOf(doc, list, i));
    Textblock b;
    GetMemoryRecord(list, i, &b);
    if (strict && (b.begin != at || int64_t(b.end) - b.begin != length)) CorruptKey(doc);
    if (length > kMaxBlockBytes) CorruptKey(doc);
    Textblock* record = static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1));
    record->begin = int32_t(at);
    record->end = int32_t(at + length);
    UnuseMemory(list);
    at += length;
    if (at > 0x7FFFFFF0) CorruptKey(doc);
  }
  doc->text_size = int32_t(at);
  // Line lists layout could not trust are dropped and their blocks laid out again.
  for (int32_t i = 0, n = GetMemorySize(list); i < n; i++) {
    Textblock b;
    GetMemoryRecord(list, i, &b);
    if (LinesSound(b)) continue;
    MemoryRef fresh = FreshLines(doc, b.lines.get());
    Textblock* record = static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1));
    record->lines = fresh;
    record->num_lines = 0;
    record->block_flags |= kNewBlockFlags | 0x0080;
    UnuseMemory(list);
  }
}

// Tables are never empty: the globals' default record stands in.
template <class Record>
void AtLeastOne(MemoryRef table, const Record& standard) {
  if (GetMemorySize(table) > 0) return;
  std::memcpy(AppendMemory(table, 1, 0), &standard, sizeof(Record));
  UnuseMemory(table);
}

// Runs ascending from 0, inside the text, their indexes inside the table, no two neighbours alike, and
// the terminator at text size + 2.
// The runs kept are gathered in place: the k-th kept run comes from the k-th run or a later one.
void CheckRuns(MemoryRef runs_ref, int32_t records, int32_t text_size) {
  const int32_t n = GetMemorySize(runs_ref);
  StyleRun* runs = static_cast<StyleRun*>(UseMemory(runs_ref));
  int32_t kept = 0;
  const int32_t limit = std::max(text_size, 1);
  for (int32_t i = 0; i + 1 < n || (i < n && n == 1); i++) {
    StyleRun r = runs[i];
    if (r.offset < 0 || r.offset >= limit) continue;
    if (kept > 0 && r.offset <= runs[kept - 1].offset) continue;
    if (r.index >= records) r.index = 0;
    if (kept == 0) r.offset = 0;
    if (kept > 0 && runs[kept - 1].index == r.index) continue;
    runs[kept++] = r;
  }
  UnuseMemory(runs_ref);
  const int32_t total = std::max(kept, 1) + 1;
  SetMemorySize(runs_ref, total);
  runs = static_cast<StyleRun*>(UseMemory(runs_ref));
  if (kept == 0) runs[0] = StyleRun{0, 0};
  runs[total - 1] = StyleRun{text_size + 2, runs[total - 2].index};
  UnuseMemory(runs_ref);
}

void CheckStyles(StylerDocument* doc) {
  MemoryRef table = doc->styles.get(), runs_ref = doc->style_runs.get();
  const int32_t n = GetMemorySize(table);
  std::vector<int32_t> uses(size_t(n), 0);
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(table));
  const StyleRun* runs = static_cast<const StyleRun*>(UseMemory(runs_ref));
  for (int32_t i = 0, count = GetMemorySize(runs_ref); i < count; i++) {
    const StyleInfo& s = styles[runs[i].index];
    uses[runs[i].index]++;
    if (s.styles[kSmallCaps] && s.small_caps_index > 0 && s.small_caps_index < n) uses[s.small_caps_index]++;
  }
  UnuseMemory(runs_ref);
  for (int32_t i = 0; i < n; i++) {
    StyleInfo& s = styles[i];
    if (s.small_caps_index < 0 || s.small_caps_index >= n) s.small_caps_index = 0;
    // No embed was attached to this style: what the stream held for one is a value of another run.
    if (!sxReadEmbedAttached(doc, &s)) {
      s.embed_proc = ProcSlot{0};
      s.embed_ref = nullptr;
      s.embed_proc_refcon = 0;
      s.embed_refcon = 0;
      s.embed_serial = 0;
    }
    s.style_flags = 0;
    s.use_count = uses[size_t(i)] + (s.style_sheet_id > 0 ? 1 : 0);
  }
  UnuseMemory(table);
  if (doc->insert_style < 0 || doc->insert_style >= n) doc->insert_style = 0;
}

void CheckPars(StylerDocument* doc) {
  MemoryRef table = doc->pars.get(), runs_ref = doc->par_runs.get();
  const int32_t n = GetMemorySize(table);
  std::vector<int32_t> uses(size_t(n), 0);
  const StyleRun* runs = static_cast<const StyleRun*>(UseMemory(runs_ref));
  for (int32_t i = 0, count = GetMemorySize(runs_ref); i < count; i++) uses[runs[i].index]++;
  UnuseMemory(runs_ref);
  ParInfo* pars = static_cast<ParInfo*>(UseMemory(table));
  for (int32_t i = 0; i < n; i++) {
    ParInfo& p = pars[i];
    p.num_tabs = int16_t(std::clamp<int32_t>(p.num_tabs, 0, kMaxTabs));
    p.par_record_flags = 0;
    p.use_count = uses[size_t(i)] + (p.par_sheet_id > 0 ? 1 : 0);
  }
  UnuseMemory(table);
}

// Points inside the text, in order within each pair, and always located again.
void CheckSelection(StylerDocument* doc) {
  MemoryRef list = doc->select_list.get();
  const int32_t size = GetMemorySize(list);
  if (size < 2 * int32_t(doc->num_selections) + 2) {
    const int32_t had = size;
    SetMemorySize(list, 2 * int32_t(doc->num_selections) + 2);
    std::memset(static_cast<SelectPoint*>(UseMemory(list)) + had, 0,
                size_t(GetMemorySize(list) - had) * sizeof(SelectPoint));
    UnuseMemory(list);
  }
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(list));
  for (int32_t i = 0, n = GetMemorySize(list); i < n; i++) {
    p[i].offset = std::clamp(p[i].offset, 0, doc->text_size);
    p[i].unit_begin = std::clamp(p[i].unit_begin, 0, doc->text_size);
    p[i].unit_end = std::clamp(p[i].unit_end, 0, doc->text_size);
    p[i].line_index = 0;
    p[i].line_offset = 0;
    p[i].select_flags |= SELECT_STALE;
  }
  for (int32_t i = 0; i < doc->num_selections; i++)
    if (p[2 * i].offset > p[2 * i + 1].offset) std::swap(p[2 * i].offset, p[2 * i + 1].offset);
  UnuseMemory(list);
}

}  // namespace

void sxCheckReadDocument(StylerDocument* doc, MemoryRef working) {
  StylerGlobals* g = doc->globals.get();
  CheckTextblocks(doc, working);
  AtLeastOne(doc->styles.get(), g->default_style);
  AtLeastOne(doc->pars.get(), g->default_par);
  AtLeastOne(doc->fonts.get(), g->default_font);
  CheckRuns(doc->style_runs.get(), GetMemorySize(doc->styles.get()), doc->text_size);
  CheckRuns(doc->par_runs.get(), GetMemorySize(doc->pars.get()), doc->text_size);
  CheckStyles(doc);
  CheckPars(doc);
  CheckSelection(doc);
  // The tables' records were read and repaired in place: the find-or-add indexes start again from them.
  sxForgetStyleIndex(doc->styles.get());
  sxForgetParIndex(doc->pars.get());
}

}  // namespace textengine
