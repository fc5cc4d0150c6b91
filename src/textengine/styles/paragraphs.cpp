/*
 * Keeps a document's paragraph records in a shared table and changes which record the runs of
 * whole paragraphs point to. A run holds only an index, so the range setters hand a callback and
 * its context to ChangeParRanges, and ChangeParRun lets the callback edit a copy, which
 * sxAddParInfo stores or matches to an equal record. The range getters walk the same runs and fold
 * their records into one answer with a mask. sxSetParProcs instead edits the table in place and
 * must then drop its search index. The tab procedure reads the record at the tab and computes
 * where the following text starts.
 */
#include "textengine/styles/paragraphs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/containers.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/record_index.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"
#include "win/trace.h"

namespace textengine {
namespace {

// The first record equal to par in its first 660 bytes, or -1.
int32_t FindPar(MemoryRef pars, const ParInfo* par) {
  // The full record size is the stride and only the leading bytes are compared, so records that
  // differ only past byte 660 count as the same format.
  return sxFindEqualRecord(pars, par, int32_t(sizeof(ParInfo)), int32_t(kParCompareBytes));
}

// The offset of the first selection point, or 0 when there is no selection list or it is empty.
// The getters answer with it when they have no range.
int32_t CaretOf(StylerDocument* doc) {
  if (!doc->select_list || GetMemorySize(doc->select_list.get()) == 0) return 0;
  SelectPoint first;
  GetMemoryRecord(doc->select_list.get(), 0, &first);
  return first.offset;
}

// The indents a record may hold: no negative left or right indent, and no first line left of the
// paragraph's left edge.
void RepairIndents(ParInfo* par) {
  // The left indent is repaired first because the first-line check below uses it: left -20 with
  // first -10 becomes 0 and 0.
  if (par->left_indent < 0) par->left_indent = 0;
  if (par->right_indent < 0) par->right_indent = 0;
  // The sum is made in 64 bits so that two large negative or positive indents cannot overflow.
  // Left 100 with first -150 gives -50, so first becomes -100 and the line starts at the edge.
  if (int64_t(par->left_indent) + par->first_indent < 0) par->first_indent = -par->left_indent;
}

// Calls f(offset, width) for each field of the mask layout over the first length bytes.
template <class F>
void ForEachParField(int32_t length, F f) {
  for (int32_t at = 0; at < length;) {
    // Fields are 2 bytes wide up to byte 16 and 4 bytes after it; the last one is cut so that it
    // does not run past length.
    const int32_t width = std::min(at < kParShortWordsEnd ? 2 : 4, length - at);
    f(at, width);
    at += width;
  }
}

// Whole-paragraph ranges of pair (or the selection), as a vector.
std::vector<SelectPair> WholeParRanges(StylerDocument* doc, const SelectPair* pair) {
  if (pair) return {sxWholeParRange(doc, *pair)};  // one range: no list to make, sort or merge
  std::vector<SelectPair> out;
  // Only reached with a null pair, so the list describes the selection. It is released and
  // disposed of here once its records are copied out.
  MemoryRef list = sxSelectionRanges(doc, pair, 1, 0);
  if (!list) return out;
  out.resize(size_t(GetMemorySize(list)));
  if (!out.empty()) std::memcpy(out.data(), UseMemory(list), out.size() * sizeof(SelectPair));
  UnuseMemory(list);
  DisposeMemory(list);
  return out;
}

// Carries the caller's callback and context through the single extra pointer of RunChange.
struct ParChange {
  ParRecordChange* change;
  void* context;
};

// Runs once for each run in the range and returns the record index the run is to hold. It works on
// copies, so other runs that share the old record keep their format.
uint16_t ChangeParRun(RunChange* change, const StyleRun* run) {
  StylerDocument* doc = change->doc;
  const ParChange* c = static_cast<const ParChange*>(change->extra);
  ParInfo old_par = sxParRecord(doc, run->index);
  ParInfo new_par = old_par;
  // A callback that reports no change leaves the run on its record and out of the changed count.
  if (!c->change(doc, c->context, &new_par)) return run->index;
  change->changed++;
  // The old record's change procedure is called before the new record is searched for, so anything
  // it writes to new_par takes part in the comparison.
  ParProc<kParChangeProc>(&old_par)(doc, &old_par, &new_par);
  return uint16_t(sxAddParInfo(doc, nullptr, kReasonStyleChange, &new_par));
}

// The common path of the range setters. function edits one record copy and says whether it
// changed; context must stay valid only until this returns, since the runs are changed before
// then.
void ChangeParRanges(StylerDocument* doc, const SelectPair* pair, ParRecordChange* function, void* context,
                     int16_t invalidate, int16_t draw_mode, bool first_only) {
  if (draw_mode != 0) sxCaretVerb(doc, 4);
  RunChange change;
  sxInitRunChange(&change, doc, nullptr, nullptr, 1);
  ParChange c{function, context};
  change.extra = &c;
  if (pair) {  // one range, made here without a list
    const SelectPair range = sxWholeParRange(doc, *pair);
    sxApplyToRunsAndTidy(doc->par_runs.get(), &change, &ChangeParRun, range.begin, range.end);
    sxFinishRunChange(doc, &change, nullptr, invalidate, draw_mode);
    return;
  }
  const std::vector<SelectPair> ranges = WholeParRanges(doc, pair);
  if (ranges.size() == 1) {
    sxApplyToRunsAndTidy(doc->par_runs.get(), &change, &ChangeParRun, ranges[0].begin, ranges[0].end);
  } else {
    // Several ranges are applied one after the other, or just the first with first_only. With no
    // ranges nothing is applied, yet the change is still finished below.
    for (size_t k = 0; k < ranges.size() && !(first_only && k > 0); k++)
      sxApplyToRuns(doc->par_runs.get(), &change, &ChangeParRun, ranges[k].begin, ranges[k].end);
  }
  sxFinishRunChange(doc, &change, nullptr, invalidate, draw_mode);
}

struct MaskedChange {
  const ParInfo* info;
  const ParInfo* mask;
};
// Copies the masked fields of info into par. Only the first 660 bytes take part, so fields past
// them are not set this way.
bool MergeUnderMask(StylerDocument*, void* context, ParInfo* par) {
  const MaskedChange* m = static_cast<const MaskedChange*>(context);
  return sxMergeMasked(par, m->info, m->mask, kParMaskBytes) != 0;
}

// mask runs parallel to tabs: when it is not empty it must hold at least as many entries, because
// SetTabs indexes both with the same k.
struct TabsChange {
  std::vector<TabStop> tabs;
  std::vector<int32_t> mask;  // empty: no mask
};
bool SetTabs(StylerDocument*, void* context, ParInfo* par) {
  const TabsChange* t = static_cast<const TabsChange*>(context);
  bool changed = false;
  for (size_t k = 0; k < t->tabs.size(); k++) {
    if (!t->mask.empty() && t->mask[k] == 0) continue;
    // The call stands on the right of |=, so it is made for each unmasked tab even after an
    // earlier one has changed the record.
    changed |= sxSetOneTab(par, &t->tabs[k]);
  }
  return changed;
}

// Flags are paired with tabs by their index in the record, not by position: the third flag goes to
// the third tab. Surplus flags or tabs are left alone.
bool OrTabFlags(StylerDocument*, void* context, ParInfo* par) {
  const std::vector<int32_t>* flags = static_cast<const std::vector<int32_t>*>(context);
  bool changed = false;
  const int32_t n = std::clamp<int32_t>(par->num_tabs, 0, kMaxTabs);
  for (int32_t k = 0; k < n && k < int32_t(flags->size()); k++) {
    const int32_t bits = (*flags)[size_t(k)];
    // Bits that are already set count as no change, so the run keeps its record.
    if (bits == 0 || (par->tabs[k].tab_type | bits) == par->tabs[k].tab_type) continue;
    par->tabs[k].tab_type |= bits;
    changed = true;
  }
  return changed;
}
// Drops the application's bits and keeps the kind in the low 12 bits, so a type of 0x5003 becomes
// 0x0003, a right tab.
bool ClearTabFlags(StylerDocument*, void*, ParInfo* par) {
  bool changed = false;
  const int32_t n = std::clamp<int32_t>(par->num_tabs, 0, kMaxTabs);
  for (int32_t k = 0; k < n; k++) {
    if ((par->tabs[k].tab_type & kTabKindMask) == par->tabs[k].tab_type) continue;
    par->tabs[k].tab_type &= kTabKindMask;
    changed = true;
  }
  return changed;
}

// The left and right edges of the container that holds offset's line: its page area part, moved to
// the line's repetition when the page area repeats.
void ContainerEdges(StylerDocument* doc, int32_t offset, bool first_container, int32_t* left, int32_t* right) {
  // The container number is lowered by one to make a zero-based index, with 0 as the floor.
  // first_container skips the lookup and takes container 0 whatever the offset.
  const int32_t container = first_container ? 0 : std::max(sxCharToContainer(doc->own_ref.get(), offset) - 1, 0);
  const Rectangle r = sxRepeatedContainerRect(doc, container);
  if (left) *left = r.left;
  if (right) *right = r.right;
}

std::vector<TabStop> TabsOf(MemoryRef list) {
  std::vector<TabStop> tabs;
  if (!list) return tabs;
  const int32_t bytes = GetByteSize(list);
  // Counts whole records from the byte size, so a trailing partial record is dropped, and takes no
  // more tabs than a paragraph record can hold.
  tabs.resize(size_t(std::min(bytes / int32_t(sizeof(TabStop)), kMaxTabs)));
  if (!tabs.empty()) std::memcpy(tabs.data(), UseMemory(list), tabs.size() * sizeof(TabStop));
  UnuseMemory(list);
  return tabs;
}
std::vector<int32_t> LongsOf(MemoryRef list, size_t limit) {
  std::vector<int32_t> out;
  if (!list) return out;
  // Takes whole 4-byte values only, and no more than limit of them.
  out.resize(std::min(size_t(GetByteSize(list)) / 4, limit));
  if (!out.empty()) std::memcpy(out.data(), UseMemory(list), out.size() * 4);
  UnuseMemory(list);
  return out;
}

// Resets list to records of rec_size bytes and holds the given records.
void PutRecords(MemoryRef list, int16_t rec_size, const void* records, int32_t count) {
  // The record size is set before the count, because the count is measured in records of that
  // size.
  SetMemoryRecSize(list, rec_size, 4);
  SetMemorySize(list, count);
  if (count > 0) {
    std::memcpy(UseMemory(list), records, size_t(count) * size_t(rec_size));
    UnuseMemory(list);
  }
}

// The origin of tab positions (see tab_base).
int32_t TabBase(StylerDocument* doc, int32_t wrap_left) {
  if (doc->tab_base >= 0) return doc->tab_base;
  if (doc->tab_base == kTabBasePage) {
    Rectangle page{};
    sxShapeBounds(doc->page_area.get(), &page);
    return page.left;
  }
  return wrap_left;
}

// The next multiple of space strictly beyond v.
int64_t NextMultiple(int64_t v, int64_t space) {
  // Division in C++ rounds toward zero, so negative values are rounded down by hand. With space
  // 10, v = 20 gives q = 2 and 30, while v = -5 gives q = -1 and 0. space must be above zero.
  const int64_t q = v >= 0 ? v / space : -((-v + space - 1) / space);
  return (q + 1) * space;
}

}  // namespace

// ---- sharing ----

void sxForgetParIndex(MemoryRef pars) { sxForgetRecordIndex(pars); }

// Returns a copy, so the caller can go on using it while records are added to the table.
ParInfo sxParRecord(StylerDocument* doc, int32_t index) {
  ParInfo par;
  const int32_t n = GetMemorySize(doc->pars.get());
  GetMemoryRecord(doc->pars.get(), index > 0 && index < n ? index : 0, &par);
  return par;
}

// Writes its repairs into the caller's par as well, so after the call par may differ from what was
// passed in.
int16_t sxAddParInfo(StylerDocument* doc, StylerDocument* source, int16_t reason, ParInfo* par) {
  bool no_procs = true;
  // A record with all procedure slots empty takes the default paragraph's procedures. This comes
  // before the search because the procedures are among the compared bytes.
  for (const ProcSlot& s : par->procs.slot) no_procs &= s.raw == 0;
  if (no_procs) par->procs = doc->globals->default_par.procs;
  // Repaired before the search too, so that a record and its repaired copy stay one record.
  RepairIndents(par);
  par->num_tabs = int16_t(std::clamp<int32_t>(par->num_tabs, 0, kMaxTabs));
  // Done before the search so that a record derived from a sheet carries a negative id when it is
  // compared, just as it does when stored.
  if (!(par->par_record_flags & kParSheetDefinition) && par->par_sheet_id > 0) par->par_sheet_id = -par->par_sheet_id;
  MemoryRef pars = doc->pars.get();
  const int32_t found = FindPar(pars, par);
  if (found >= 0) return int16_t(found);
  const int32_t n = GetMemorySize(pars);
  ParInfo* added = static_cast<ParInfo*>(AppendMemory(pars, 1, 0));
  std::memcpy(added, par, sizeof *added);
  // The new record starts unused, and its duplicate procedure then gets the stored copy, not par,
  // so changes it makes land in the table.
  added->use_count = 0;
  ParProc<kParDuplicateProc>(added)(source, doc, reason, pars, added);
  // The flags are read here because they are cleared just below. A sheet definition starts with a
  // use count of 1 with no run pointing to it; for other records the id is negated again in case
  // the duplicate procedure set it.
  if (added->par_record_flags & kParSheetDefinition) added->use_count = 1;
  else if (added->par_sheet_id > 0) added->par_sheet_id = -added->par_sheet_id;
  added->par_record_flags = 0;
  UnuseMemory(pars);
  // The size before the append is the index of the record just added.
  return int16_t(n);
}

void sxChangeParRuns(StylerDocument* doc, const SelectPair* pair, ParRecordChange* change, void* context,
                     int16_t draw_mode) {
  ChangeParRanges(doc, pair, change, context, 1, draw_mode, false);
}

bool sxSetOneTab(ParInfo* par, const TabStop* tab) {
  const int32_t n = std::clamp<int32_t>(par->num_tabs, 0, kMaxTabs);
  int32_t match = -1;
  for (int32_t k = 0; k < n && match < 0; k++)
    if (par->tabs[k].tab_position == tab->tab_position) match = k;
  if (match < 0) {
    if (tab->tab_type == 0 || n >= kMaxTabs) return false;  // nothing to remove; no room for a 33rd tab
    // New tabs go at the end, so the table is in order of insertion and not of position.
    // sxStandardTabProc therefore scans all of it.
    par->tabs[n] = *tab;
    par->num_tabs = int16_t(n + 1);
    return true;
  }
  if (tab->tab_type == 0) {
    // Closes the gap and zeroes the freed slot. The slots are among the compared bytes, so a
    // leftover tab would keep this record from matching an equal format. Removing tab 1 of 3 moves
    // tab 2 down and clears slot 2.
    std::memmove(&par->tabs[match], &par->tabs[match + 1], size_t(n - match - 1) * sizeof(TabStop));
    std::memset(&par->tabs[n - 1], 0, sizeof(TabStop));
    par->num_tabs = int16_t(n - 1);
    return true;
  }
  if (std::memcmp(&par->tabs[match], tab, sizeof *tab) == 0) return false;
  par->tabs[match] = *tab;
  return true;
}

// ---- the calls ----

void sxInitParMask(ParInfo* mask, int16_t filler) { std::memset(mask, filler & 0xFF, sizeof *mask); }

// Without match_any, info receives the first run's record and mask keeps the fields on which all
// runs agree. With match_any, info is an input pattern and mask gets the fields that at least one
// run matches. Returns the begin of the first range, or the caret.
int32_t sxGetParInfo(StylerRef ref, const SelectPair* pair, int16_t match_any, ParInfo* info, ParInfo* mask) {
  StylerDocument* doc = UseDocument(ref);
  if (!match_any) {
    std::memset(info, 0, sizeof *info);
    // Starts with every field marked as common; the runs can only clear fields. In the other mode
    // the mask starts empty and the runs can only set them.
    std::memset(mask, 0xFF, sizeof *mask);
  } else {
    std::memset(mask, 0, sizeof *mask);
  }
  const std::vector<SelectPair> ranges = WholeParRanges(doc, pair);
  struct Fold {
    StylerDocument* doc;
    ParInfo* info;
    ParInfo* mask;
    bool match_any;
    int32_t seen;
  } fold{doc, info, mask, match_any != 0, 0};
  // An empty range is widened by one character so that the run at its begin is still visited.
  for (const SelectPair& r : ranges)
    sxForEachRun(doc->par_runs.get(), &fold, [](void* context, StyleRun* run, int32_t) {
      Fold* f = static_cast<Fold*>(context);
      const ParInfo par = sxParRecord(f->doc, run->index);
      // The first run only fills info, and later runs are compared with it. Left indents of 10, 10
      // and 20 give 10 in info and a cleared mask for that field.
      if (!f->match_any && f->seen++ == 0) {
        *f->info = par;
        return;
      }
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&par);
      uint8_t* in = reinterpret_cast<uint8_t*>(f->info);
      uint8_t* m = reinterpret_cast<uint8_t*>(f->mask);
      // Covers the whole record, including the bytes past 660 that sxSetParInfo does not merge.
      ForEachParField(int32_t(sizeof(ParInfo)), [&](int32_t at, int32_t width) {
        const bool equal = std::memcmp(p + at, in + at, size_t(width)) == 0;
        if (!f->match_any && !equal) std::memset(m + at, 0, size_t(width));
        if (f->match_any && equal) std::memset(m + at, 0xFF, size_t(width));
      });
    }, r.begin, std::max(r.end, r.begin + 1));
  const int32_t result = ranges.empty() ? CaretOf(doc) : ranges[0].begin;
  UnuseDocument(ref);
  return result;
}

void sxSetParInfo(StylerRef ref, const SelectPair* pair, ParInfo* info, ParInfo* mask, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  MaskedChange m{info, mask};
  ChangeParRanges(doc, pair, &MergeUnderMask, &m, 1, draw_mode, false);
  UnuseDocument(ref);
}

void sxGetParInfoRec(StylerRef ref, int16_t index, ParInfo* out) {
  StylerDocument* doc = UseDocument(ref);
  const int32_t n = GetMemorySize(doc->pars.get());
  // Index -1 means record 0. Other indexes outside the table give a zeroed record here, while
  // sxParRecord falls back to record 0.
  const int32_t i = index == -1 ? 0 : index;
  if (i < 0 || i >= n) {
    static int traced = 0;
    if (traced++ == 0)
      Trace(TraceChannel::textengine, "Text engine: sxGetParInfoRec was given record %d of a table of %d; a zeroed "
                                      "record answers", index, n);
    std::memset(out, 0, sizeof *out);
  } else {
    GetMemoryRecord(doc->pars.get(), i, out);
  }
  UnuseDocument(ref);
}

int32_t sxParMaxWidth(StylerRef ref, int32_t offset) {
  StylerDocument* doc = UseDocument(ref);
  offset = sxClampOffset(doc, offset);
  Rectangle page{};
  sxShapeBounds(doc->page_area.get(), &page);
  const ParInfo* par = UseParagraphAt(doc, offset);
  // The width is computed in 64 bits and clamped at the end. A negative first indent adds room: a
  // page 500 wide with indents 50 and 20 gives 430, and a first indent of -30 makes it 460.
  int64_t width = int64_t(page.right) - page.left - par->left_indent - par->right_indent;
  if (par->first_indent < 0) width -= par->first_indent;
  // par points into the table, so the table is released only after the last read through it.
  UnuseMemory(doc->pars.get());
  UnuseDocument(ref);
  return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

void sxGetIndents(StylerRef ref, const SelectPair* pair, ParIndents* out, ParIndents* mask, int32_t* left,
                  int32_t* right) {
  ParInfo info, info_mask;
  sxGetParInfo(ref, pair, 0, &info, &info_mask);
  // Copies three fields at once, relying on left, right and first indent lying next to each other
  // in ParInfo in the order of ParIndents.
  std::memcpy(out, &info.left_indent, sizeof *out);
  if (mask) std::memcpy(mask, &info_mask.left_indent, sizeof *mask);
  if (left || right) {
    StylerDocument* doc = UseDocument(ref);
    // The line of the pair's begin, or of the caret (-1).
    ContainerEdges(doc, pair ? sxClampOffset(doc, pair->begin) : -1, false, left, right);
    UnuseDocument(ref);
  }
}

void sxSetIndents(StylerRef ref, const SelectPair* pair, const ParIndents* indents, const ParIndents* mask,
                  int16_t draw_mode) {
  // Both records start zeroed, so the mask selects nothing but the indents. Unlike in
  // sxGetIndents, mask is required.
  ParInfo info{}, info_mask{};
  std::memcpy(&info.left_indent, indents, sizeof *indents);
  std::memcpy(&info_mask.left_indent, mask, sizeof *mask);
  sxSetParInfo(ref, pair, &info, &info_mask, draw_mode);
}

// Works on the table and not on a selection: each record that matches under the masks gets the
// procedures and both user values, and so does all text that uses it.
void sxSetParProcs(StylerRef ref, const ParProcs* procs, ParInfo* match, ParInfo* mask, ParInfo* and_mask,
                   int32_t refcon_a, int32_t refcon_b, int16_t invalidate, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  MemoryRef pars = doc->pars.get();
  ParInfo* records = static_cast<ParInfo*>(UseMemory(pars));
  bool any = false;
  for (int32_t i = 0, n = GetMemorySize(pars); i < n; i++) {
    if (!sxMatchMasked(&records[i], match, mask, and_mask, kParMaskBytes)) continue;
    records[i].procs = *procs;
    records[i].user_data = refcon_a;   // +584
    records[i].user_data2 = refcon_b;  // +580
    any = true;
  }
  UnuseMemory(pars);
  if (any) {
    // The procedures and user values are among the compared bytes, so the index built from the old
    // contents no longer fits the records.
    sxForgetParIndex(pars);
    if (invalidate) sxInvalSelect(doc, 0, doc->text_size);
    if (draw_mode != 0)
      sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, draw_mode == kDrawDefault ? int16_t(kDrawBanded) : draw_mode, 1);
  }
  UnuseDocument(ref);
}

void sxSetTabBase(StylerRef ref, int32_t tab_base) {
  StylerDocument* doc = UseDocument(ref);
  // Only the stored value changes here; no text is marked or repainted.
  doc->tab_base = tab_base;
  UnuseDocument(ref);
}

int32_t sxGetTabBase(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  const int32_t base = doc->tab_base;
  UnuseDocument(ref);
  return base;
}

void sxSetTab(StylerRef ref, const SelectPair* pair, const TabStop* tab, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  TabsChange t;
  // A single tab with no mask. A type of 0 removes the tab at that position.
  t.tabs.push_back(*tab);
  ChangeParRanges(doc, pair, &SetTabs, &t, 1, draw_mode, false);
  UnuseDocument(ref);
}

// Lists each tab position found in the ranges once, with the first tab met there. The mask is -1
// where all runs that have tabs hold the same tab, else 0. With three such runs, a stop alike in
// all three gets -1 and one found in two gets 0.
void sxGetTabList(StylerRef ref, const SelectPair* pair, MemoryRef tabs, MemoryRef tab_mask, int32_t* base_position) {
  StylerDocument* doc = UseDocument(ref);
  const std::vector<SelectPair> ranges = WholeParRanges(doc, pair);
  struct Gather {
    StylerDocument* doc;
    std::vector<TabStop> tabs;
    std::vector<int32_t> counts;
    int32_t tabbed = 0;
  } gather{doc, {}, {}};
  for (const SelectPair& r : ranges)
    sxForEachRun(doc->par_runs.get(), &gather, [](void* context, StyleRun* run, int32_t) {
      Gather* g = static_cast<Gather*>(context);
      const ParInfo par = sxParRecord(g->doc, run->index);
      const int32_t n = std::clamp<int32_t>(par.num_tabs, 0, kMaxTabs);
      // Runs without tabs are left out of tabbed, so they do not turn a tab's mask to 0.
      if (n == 0) return;
      g->tabbed++;
      for (int32_t k = 0; k < n; k++) {
        const TabStop& tab = par.tabs[k];
        size_t at = 0;
        while (at < g->tabs.size() && g->tabs[at].tab_position != tab.tab_position) at++;
        if (at == g->tabs.size()) {
          g->tabs.push_back(tab);
          g->counts.push_back(1);
          continue;
        }
        const TabStop& listed = g->tabs[at];
        // A count of 0 marks a conflict in type, leader or refcon and stays 0, since later matches
        // do not raise it.
        if (g->counts[at] != 0) g->counts[at]++;
        if (listed.tab_type != tab.tab_type || listed.leader != tab.leader || listed.tab_refcon != tab.tab_refcon)
          g->counts[at] = 0;
      }
    }, r.begin, std::max(r.end, r.begin + 1));
  for (int32_t& c : gather.counts) c = c >= gather.tabbed ? -1 : 0;
  PutRecords(tabs, int16_t(sizeof(TabStop)), gather.tabs.data(), int32_t(gather.tabs.size()));
  if (tab_mask) PutRecords(tab_mask, 4, gather.counts.data(), int32_t(gather.counts.size()));
  if (base_position) {
    const int32_t at = ranges.empty() ? CaretOf(doc) : ranges[0].begin;
    int32_t left = 0;
    // With the page base the edge of container 0 is used; otherwise that of the container holding
    // the first range's line. A base of 0 or more is then added to the edge.
    ContainerEdges(doc, at, doc->tab_base == kTabBasePage, &left, nullptr);
    if (doc->tab_base >= 0) left += doc->tab_base;
    *base_position = left;
  }
  UnuseDocument(ref);
}

void sxSetTabList(StylerRef ref, const SelectPair* pair, MemoryRef tabs, MemoryRef tab_mask, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  TabsChange t;
  t.tabs = TabsOf(tabs);
  // A null mask leaves t.mask empty, which sets all tabs. A mask list without records is filled
  // with zeros instead and sets none.
  if (tab_mask) {
    t.mask = LongsOf(tab_mask, t.tabs.size());
    t.mask.resize(t.tabs.size(), 0);  // a tab past the mask's records is not set
  }
  ChangeParRanges(doc, pair, &SetTabs, &t, 1, draw_mode, false);
  UnuseDocument(ref);
}

void sxSetSpecialTabFlags(StylerRef ref, const SelectPair* pair, MemoryRef tab_list, int16_t invalidate,
                          int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  std::vector<int32_t> flags;
  for (const TabStop& t : TabsOf(tab_list)) flags.push_back(t.tab_type);
  // Only the first range is changed when the selection has several.
  ChangeParRanges(doc, pair, &OrTabFlags, &flags, invalidate, draw_mode, true);
  UnuseDocument(ref);
}

void sxClearSpecialTabFlags(StylerRef ref, const SelectPair* pair, int16_t invalidate, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  ChangeParRanges(doc, pair, &ClearTabFlags, nullptr, invalidate, draw_mode, true);
  UnuseDocument(ref);
}

// ---- the standard tab procedure ----

int32_t sxStandardTabProc(StylerDocument* doc, StyleWalk*, int32_t x, int32_t offset, int32_t wrap_left,
                          uint8_t* text, int32_t remaining, int32_t* positions, int16_t* tab_ref) {
  // offset is the first character after the tab, so the paragraph is looked up one character back,
  // at the tab itself. The record is copied so that the table can be released at once.
  const ParInfo par = *UseParagraphAt(doc, offset > 0 ? offset - 1 : 0);
  UnuseMemory(doc->pars.get());
  *tab_ref = 0;
  // Fixed tabs advance by the default spacing from x and ignore the stops and indents.
  if (doc->attributes & kAttrFixedTabs) return x + par.def_tab_space;
  const int64_t base = TabBase(doc, wrap_left);
  const int64_t p = int64_t(x) + 1;
  // d is the indent as an absolute position, where only a positive first indent is added, and e is
  // the same measured from the base. Tab positions in the record are relative to the base too.
  const int64_t d = base + par.left_indent + (par.first_indent > 0 ? par.first_indent : 0);
  const int64_t e = d - base;
  // The stop nearest to the right of p; the first in table order wins a tie.
  int32_t chosen = -1;
  int64_t nearest = 0;
  const int32_t n = std::clamp<int32_t>(par.num_tabs, 0, kMaxTabs);
  for (int32_t k = 0; k < n; k++) {
    const int64_t at = base + par.tabs[k].tab_position;
    // A stop must lie beyond x + 1: with base 0 and x = 100, a stop at 101 is passed over and one
    // at 144 can be chosen.
    if (at <= p) continue;
    if (chosen < 0 || at - p < nearest) {
      chosen = k;
      nearest = at - p;
    }
  }
  int32_t kind = kTabLeft;
  int64_t position;
  // The indent wins when it lies ahead of p and before the chosen stop. With base 0, left indent
  // 200 and x = 100, a stop at 300 yields to 200, while a stop at 150 is taken. Only a stop from
  // the table sets tab_ref.
  if (chosen >= 0 && !(d >= 1 && p < d && e < par.tabs[chosen].tab_position)) {
    kind = par.tabs[chosen].tab_type & kTabKindMask;
    position = par.tabs[chosen].tab_position;
    *tab_ref = int16_t(kTabRefIndexed | chosen);
  } else if (chosen >= 0 || (d > 0 && p < d)) {
    position = e;  // the indent acts as a stop
  } else {
    // A spacing of zero or less becomes 1, which keeps NextMultiple from dividing by zero.
    const int64_t space = par.def_tab_space > 0 ? par.def_tab_space : 1;
    // Default stops are counted from the base: base 50, x = 100 and spacing 40 give 51, then 80,
    // so the target is 130.
    position = NextMultiple(p - base, space);
  }
  const int64_t target = base + position;
  if (kind != kTabCentre && kind != kTabRight && kind != kTabDecimal) return int32_t(target);
  // The text after the tab up to a control character, another tab or (decimal) the decimal point.
  int32_t stop_mask = kTypeControl | kTypeTab;
  if (kind == kTabDecimal) stop_mask |= int32_t(kTypeDecimalPoint);
  int32_t count = 0;
  // Without text, positions or characters to measure, count stays 0 and the text simply starts at
  // the stop.
  if (text && positions && remaining > 0) {
    StyleWalk walk;
    sxSetStyleWalk(doc, &walk, offset);
    for (; count < remaining; count++) {
      // The character type comes from a procedure of the current style, so the walk has to follow
      // each character.
      MoveStyleWalk(doc, &walk, offset + count);
      const int32_t bits = StyleProc<kStyleCharTypeProc>(walk.cur_style.get())(
          doc, &walk, text, offset + count, 0, remaining, count, int32_t(kTypeControl | kTypeTab | kTypeDecimalPoint));
      if (bits & stop_mask) break;
    }
    sxEndStyleWalk(doc, &walk);
  }
  if (count == 0) return int32_t(target);
  // positions[count] is the end of the last counted character, so positions needs remaining + 1
  // entries.
  int64_t width = int64_t(positions[count]) - positions[0];
  if (kind == kTabCentre) width /= 2;
  // Text is moved left of the stop but never before x. For a target of 300 and a width of 80, a
  // right tab starts at 220 and a centred one at 260; with x = 250 the right tab starts at 250.
  return int32_t(std::max<int64_t>(x, target - width));
}

}  // namespace textengine
