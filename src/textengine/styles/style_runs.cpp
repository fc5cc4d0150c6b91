#include "textengine/styles/style_runs.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/hooks.h"

namespace textengine {
namespace {

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

StyleRun* Runs(MemoryRef runs) { return reinterpret_cast<StyleRun*>(*runs + kMemoryHeaderSize); }

// Adds delta to the use count of record index of a style or paragraph table, never below 0. The records
// are packed: the count is reached by name, never through an int pointer.
void AddUse(MemoryRef table, bool styles, uint16_t index, int32_t delta) {
  const int32_t n = GetMemorySize(table);
  if (n == 0) return;
  const int32_t i = index < n ? index : n - 1;
  char* base = *table + kMemoryHeaderSize;
  if (styles) {
    StyleInfo& style = reinterpret_cast<StyleInfo*>(base)[i];
    style.use_count = std::max(0, style.use_count + delta);
  } else {
    ParInfo& par = reinterpret_cast<ParInfo*>(base)[i];
    par.use_count = std::max(0, par.use_count + delta);
  }
}

// The last run at or before offset among the real runs (never the terminator).
int32_t RunIndexAt(const StyleRun* runs, int32_t count, int32_t offset) {
  int32_t lo = 0, hi = std::max(count - 2, 0);
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (runs[mid].offset <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Deletes run i, giving back its use.
void DropRun(MemoryRef runs, MemoryRef table, bool styles, int32_t i) {
  AddUse(table, styles, Runs(runs)[i].index, -1);
  DeleteMemory(runs, i, 1);
}

void NormalizeTable(StylerDocument* doc, MemoryRef runs, MemoryRef table, bool styles) {
  const int32_t text = doc->text_size;
  UseMemory(runs);
  for (bool again = true; again;) {
    again = false;
    StyleRun* r = Runs(runs);
    const int32_t count = GetMemorySize(runs);
    if (text == 0) {
      if (count > 2) {
        DropRun(runs, table, styles, 1);
        again = true;
      }
      continue;
    }
    for (int32_t i = 1; i <= count - 2; i++) {
      if (r[i].offset <= r[i - 1].offset || r[i].index == r[i - 1].index || r[i].offset >= text + 2) {
        DropRun(runs, table, styles, i);
        again = true;
        break;
      }
    }
  }
  // A last real run at the text's end (or past it) holds no text.
  for (;;) {
    const int32_t count = GetMemorySize(runs);
    if (count <= 2) break;
    const StyleRun& last = Runs(runs)[count - 2];
    const bool at_end = styles ? last.offset >= text
                               : last.offset == text && !(doc->attributes & kAttrTextEndsWithBreak);
    if (last.offset == 0 || !at_end) break;
    DropRun(runs, table, styles, count - 2);
  }
  const int32_t count = GetMemorySize(runs);
  StyleRun* r = Runs(runs);
  r[0].offset = 0;
  if (count >= 2) {
    StyleRun& terminator = r[count - 1];
    if (terminator.index != r[count - 2].index) {
      AddUse(table, styles, terminator.index, -1);
      AddUse(table, styles, r[count - 2].index, +1);
      terminator.index = r[count - 2].index;
    }
    terminator.offset = text + 2;
  }
  UnuseMemory(runs);
}

// Inserts run {offset, index} at position i (room reserved by the caller), taking a use of index.
void InsertRun(MemoryRef runs, MemoryRef table, bool styles, int32_t i, int32_t offset, uint16_t index) {
  StyleRun* at = static_cast<StyleRun*>(InsertMemory(runs, i, 1));
  *at = StyleRun{offset, index};
  UnuseMemory(runs);
  AddUse(table, styles, index, +1);
}

bool CountingBreak(StylerDocument* doc, int32_t offset) {
  const uint16_t index = sxStyleIndexAt(doc, offset);
  MemoryRef styles = doc->styles.get();
  if (index >= GetMemorySize(styles)) return true;
  const StyleInfo* s = reinterpret_cast<const StyleInfo*>(*styles + kMemoryHeaderSize) + index;
  return !s->styles[kHidden] && !(s->class_bits & kClassBreakNotCounted);
}

}  // namespace

StyleRun* sxFindRun(MemoryRef runs, int32_t offset, int32_t* index) {
  StyleRun* r = static_cast<StyleRun*>(UseMemory(runs));
  const int32_t i = offset <= 0 ? 0 : RunIndexAt(r, GetMemorySize(runs), offset);
  if (index) *index = i;
  return r + i;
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

void sxChangeStyleRuns(StylerDocument* doc, int32_t begin, int32_t end, uint16_t index) {
  MemoryRef runs = doc->style_runs.get(), styles = doc->styles.get();
  if (begin >= end || !runs) return;
  int32_t count = GetMemorySize(runs);
  const StyleRun* r = Runs(runs);
  const uint16_t end_index = r[RunIndexAt(r, count, end)].index;
  int32_t i = RunIndexAt(r, count, begin);
  if (r[i].offset < begin) {
    InsertRun(runs, styles, true, i + 1, begin, r[i].index);
    i++;
    count++;
  }
  bool run_at_end = false;
  for (; i <= count - 2; i++) {
    StyleRun& run = Runs(runs)[i];
    if (run.offset >= end) {
      run_at_end = run.offset == end;
      break;
    }
    AddUse(styles, true, run.index, -1);
    AddUse(styles, true, index, +1);
    run.index = index;
  }
  if (!run_at_end && end < doc->text_size) InsertRun(runs, styles, true, i, end, end_index);
  sxNormalizeRuns(doc, 1, 0);
}

void sxNormalizeRuns(StylerDocument* doc, int16_t styles, int16_t pars) {
  if (styles && doc->style_runs) NormalizeTable(doc, doc->style_runs.get(), doc->styles.get(), true);
  if (pars && doc->par_runs) NormalizeTable(doc, doc->par_runs.get(), doc->pars.get(), false);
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
    AddUse(doc->styles.get(), true, s, +1);
    AddUse(doc->pars.get(), false, p, +1);
  }
}

void sxSetRunIndexesAt(StylerDocument* doc, uint16_t style, uint16_t par, int32_t c) {
  MemoryRef style_runs = doc->style_runs.get(), par_runs = doc->par_runs.get();
  MemoryRef styles = doc->styles.get(), pars = doc->pars.get();
  // Style: the kept use goes to the run at c, or to a new one.
  if (c >= doc->text_size) {
    AddUse(styles, true, style, -1);
  } else {
    int32_t i = 0;
    StyleRun* run = sxFindRun(style_runs, c, &i);
    if (run->offset == c) {
      AddUse(styles, true, run->index, -1);
      run->index = style;
      UnuseMemory(style_runs);
    } else {
      UnuseMemory(style_runs);
      InsertRun(style_runs, styles, true, i + 1, c, style);
      AddUse(styles, true, style, -1);  // the new run holds the kept use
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
    InsertRun(par_runs, pars, false, i + 1, last, par);
    AddUse(pars, false, par, -1);
  } else if (run_at_last && c == first && first < last) {
    InsertRun(par_runs, pars, false, i, c, par);
    AddUse(pars, false, par, -1);
  } else {
    AddUse(pars, false, par, -1);
  }
}

uint16_t sxStyleIndexAt(StylerDocument* doc, int32_t offset) {
  MemoryRef runs = doc->style_runs.get();
  const uint16_t index = sxFindRun(runs, offset, nullptr)->index;
  UnuseMemory(runs);
  return index;
}

MemoryRef sxSelectionRanges(StylerDocument* doc, const SelectPair* pair, int16_t whole_pars, int16_t) {
  const int32_t size = doc->text_size;
  auto clamp = [size](int32_t v) { return std::clamp(v, 0, size); };
  MemoryRef points = doc->select_list.get();
  const int32_t num_pairs = pair ? 1 : std::max<int32_t>(doc->num_selections, whole_pars ? 1 : 0);
  if (num_pairs == 0) return nullptr;
  MemoryRef list = MemoryAlloc(Mem(doc), sizeof(SelectPair), num_pairs, 0);
  SelectPair* out = static_cast<SelectPair*>(UseMemory(list));
  const SelectPoint* p = static_cast<const SelectPoint*>(UseMemory(points));
  const int32_t available = GetMemorySize(points);
  for (int32_t k = 0; k < num_pairs; k++) {
    SelectPair s{0, 0};
    if (pair) s = *pair;
    else if (doc->num_selections == 0) s = SelectPair{p[0].offset, p[0].offset};
    else if (2 * k + 1 < available) s = SelectPair{p[2 * k].offset, p[2 * k + 1].offset};
    s = SelectPair{clamp(std::min(s.begin, s.end)), clamp(std::max(s.begin, s.end))};
    if (whole_pars) {
      int32_t first = s.begin, last = s.end;
      Hook<kParBoundaryProc>(doc)(doc, s.begin, &first, nullptr);
      Hook<kParBoundaryProc>(doc)(doc, s.end > s.begin ? s.end - 1 : s.end, nullptr, &last);
      s = SelectPair{clamp(first), clamp(std::max(last, first))};
    }
    out[k] = s;
  }
  UnuseMemory(points);
  std::sort(out, out + num_pairs, [](const SelectPair& a, const SelectPair& b) { return a.begin < b.begin; });
  int32_t kept = 0;
  for (int32_t k = 0; k < num_pairs; k++) {
    if (out[k].begin == out[k].end && !whole_pars) continue;
    if (kept > 0 && out[k].begin <= out[kept - 1].end) {
      out[kept - 1].end = std::max(out[kept - 1].end, out[k].end);
      continue;
    }
    out[kept++] = out[k];
  }
  UnuseMemory(list);
  if (kept == 0) {
    DisposeMemory(list);
    return nullptr;
  }
  SetMemorySize(list, kept);
  return list;
}

uint16_t sxFindOrAddStyle(StylerDocument* doc, const StyleInfo* style, int16_t reason) {
  MemoryRef styles = doc->styles.get();
  const int32_t n = GetMemorySize(styles);
  const StyleInfo* records = static_cast<const StyleInfo*>(UseMemory(styles));
  int32_t found = -1;
  for (int32_t i = 0; i < n && found < 0; i++)
    if (std::memcmp(&records[i], style, kStyleCompareBytes) == 0) found = i;
  UnuseMemory(styles);
  if (found >= 0) return uint16_t(found);
  StyleInfo* added = static_cast<StyleInfo*>(AppendMemory(styles, 1, 0));
  std::memcpy(added, style, sizeof *added);
  added->use_count = 0;
  StyleProc<kStyleDuplicateProc>(added)(nullptr, doc, reason, styles, added);
  UnuseMemory(styles);
  return uint16_t(n);
}

void sxSyncInsertionStyle(StylerDocument* doc) {
  if (doc->num_selections != 0 || !doc->select_list || !doc->style_runs) return;
  SelectPoint caret;
  GetMemoryRecord(doc->select_list.get(), 0, &caret);
  const int32_t c = std::clamp(caret.offset, 0, doc->text_size);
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
  int32_t caret = 0;
  if (doc->select_list && GetMemorySize(doc->select_list.get()) > 0) {
    SelectPoint first;
    GetMemoryRecord(doc->select_list.get(), 0, &first);
    caret = first.offset;
  }
  if (!StyleProc<kStyleInsertCheckProc>(&copy)(doc, &copy, caret)) return;
  MemoryRef fonts = doc->fonts.get();
  const int32_t font_count = GetMemorySize(fonts);
  const int32_t font_index = copy.font_index < 0 || copy.font_index >= font_count ? 0 : copy.font_index;
  FontInfo* font = static_cast<FontInfo*>(UseMemoryRecordAt(fonts, font_index, 0, 1));
  StyleProc<kStyleInitProc>(&copy)(doc, &copy, font);
  UnuseMemory(fonts);
  doc->insert_style = int16_t(sxFindOrAddStyle(doc, &copy, 7));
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

void sxStandardParBoundaryProc(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last) {
  const int32_t size = doc->text_size;
  offset = std::clamp(offset, 0, size);
  const uint8_t par_break = uint8_t(doc->globals->control_chars[kParBreakChar]);
  MemoryRef blocks = doc->textblocks.get();
  const Textblock* b = static_cast<const Textblock*>(UseMemory(blocks));
  const int32_t n = GetMemorySize(blocks);
  auto byte_at = [&](int32_t k, int32_t at) { return uint8_t((*b[k].text.get())[kMemoryHeaderSize + at - b[k].begin]); };
  int32_t k = 0;
  while (k < n - 1 && b[k].end <= offset) k++;
  if (first) {
    int32_t begin = 0, j = k;
    for (int32_t at = offset - 1; at >= 0; at--) {
      while (j > 0 && b[j].begin > at) j--;
      if (at < b[j].begin || at >= b[j].end) continue;
      if (byte_at(j, at) == par_break && CountingBreak(doc, at)) {
        begin = at + 1;
        break;
      }
    }
    *first = begin;
  }
  if (last) {
    int32_t end = size, j = k;
    for (int32_t at = offset; at < size; at++) {
      while (j < n - 1 && b[j].end <= at) j++;
      if (at < b[j].begin || at >= b[j].end) continue;
      if (byte_at(j, at) == par_break && CountingBreak(doc, at)) {
        end = at + 1;
        break;
      }
    }
    *last = end;
  }
  UnuseMemory(blocks);
}

}  // namespace textengine
