#include "textengine/styles/style_walk.h"

#include <algorithm>
#include <cstring>

#include "textengine/styles/style_runs.h"

namespace textengine {
namespace {

// Points the walker at run i of the (used) run table: its style, its font and the next run.
void EnterRun(StylerDocument* doc, StyleWalk* walk, StyleRun* runs, int32_t i) {
  const int32_t run_count = GetMemorySize(doc->style_runs.get());
  walk->cur_style_run = &runs[i];
  walk->next_style_run = i + 1 < run_count ? &runs[i + 1] : nullptr;
  const int32_t style_count = GetMemorySize(doc->styles.get());
  const int32_t index = runs[i].index < style_count ? runs[i].index : 0;
  StyleInfo* style = walk->style_base.get() + index;
  walk->cur_style = style;
  const int32_t font_count = GetMemorySize(doc->fonts.get());
  int32_t font = style->font_index < 0 ? 0 : style->font_index;
  if (font >= font_count) font = 0;
  walk->cur_font_index = font;
  walk->cur_font = walk->font_base.get() + font;
  std::memcpy(&walk->work_style, style, sizeof(StyleInfo));
}

// The record count of a table in use, from its first record.
int32_t CountOf(const void* base) {
  return reinterpret_cast<const MemoryHeader*>(static_cast<const char*>(base) - kMemoryHeaderSize)->num_recs;
}
// index, or 0 when it lies past the table.
int32_t Within(int32_t index, const void* base) { return index < CountOf(base) ? index : 0; }

// The records of the walker's current runs.
void Refresh(StyleWalk* walk) {
  StyleInfo* style = walk->style_base.get() + Within(walk->cur_style_run->index, walk->style_base.get());
  walk->cur_style = style;
  if (walk->par_base) walk->cur_par = walk->par_base.get() + Within(walk->cur_par_run->index, walk->par_base.get());
  const int32_t font = style->font_index < 0 ? 0 : Within(style->font_index, walk->font_base.get());
  if (font != walk->cur_font_index) {
    walk->cur_font_index = font;
    walk->cur_font = walk->font_base.get() + font;
  }
}

// Moves the current run of a table so that it holds offset; true when it moved. offset lies in
// [0, text size], below the terminator, and run 0 starts at 0, so the steps stay inside the table.
bool MoveRuns(GuestPtr<StyleRun>& cur, GuestPtr<StyleRun>& next, int32_t offset) {
  StyleRun* c = cur.get();
  StyleRun* const start = c;
  while (c[1].offset <= offset) c++;
  while (c->offset > offset && c->offset > 0) c--;
  cur = c;
  next = c + 1;
  return c != start;
}

}  // namespace

void sxPrepareStyleWalk(StylerDocument* doc, int32_t offset, StyleWalk* walk, int16_t include_pars) {
  if (!walk) {
    UnuseMemory(doc->styles.get());
    UnuseMemory(doc->fonts.get());
    UnuseMemory(doc->style_runs.get());
    if (include_pars) {
      UnuseMemory(doc->pars.get());
      UnuseMemory(doc->par_runs.get());
    }
    return;
  }
  const int32_t text = doc->text_size;
  offset = std::clamp(offset, 0, text);
  walk->offset = offset;
  walk->text_size = text;
  walk->cur_font_index = -3;
  int32_t i = 0;
  StyleRun* run = sxFindRun(doc->style_runs.get(), offset, &i);
  walk->cur_style_run = run;
  walk->next_style_run = run + 1;
  walk->style_base = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  walk->font_base = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  if (include_pars) {
    run = sxFindRun(doc->par_runs.get(), offset, &i);
    walk->cur_par_run = run;
    walk->next_par_run = run + 1;
    walk->par_base = static_cast<ParInfo*>(UseMemory(doc->pars.get()));
  } else {
    walk->par_base = nullptr;
    walk->cur_par = nullptr;
    walk->cur_par_run = nullptr;
    walk->next_par_run = nullptr;
  }
  Refresh(walk);
}

int16_t sxWalkStyle(StyleWalk* walk, int32_t amount) {
  // Kept inside the text: a walker moved past the end stops before the terminator.
  walk->offset = std::clamp<int64_t>(int64_t(walk->offset) + amount, 0, std::max(walk->text_size, 0));
  bool moved = MoveRuns(walk->cur_style_run, walk->next_style_run, walk->offset);
  if (walk->par_base) moved |= MoveRuns(walk->cur_par_run, walk->next_par_run, walk->offset);
  if (moved) Refresh(walk);
  return moved;
}

int16_t sxWalkNextStyle(StyleWalk* walk) {
  const int32_t next = walk->next_style_run->offset;
  if (next > walk->text_size) return 0;
  sxWalkStyle(walk, next - walk->offset);
  return 1;
}

int16_t sxWalkPreviousStyle(StyleWalk* walk) {
  const int32_t start = walk->cur_style_run->offset;
  if (start == 0) return 0;
  sxSetWalkStyle(walk, start - 1);
  return 1;
}

int16_t sxSetWalkStyle(StyleWalk* walk, int32_t offset) {
  if (offset == walk->offset) return 0;
  walk->offset = offset;
  return sxWalkStyle(walk, 0);
}

void sxSetStyleWalk(StylerDocument* doc, StyleWalk* walk, int32_t offset) {
  std::memset(walk, 0, sizeof *walk);
  walk->cur_font_index = -3;
  walk->text_size = doc->text_size;
  walk->offset = offset;
  auto* runs = static_cast<StyleRun*>(UseMemory(doc->style_runs.get()));
  walk->style_base = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  walk->font_base = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  const int32_t n = GetMemorySize(doc->style_runs.get());
  // The last run at or before offset that begins within the text (run 0 always does).
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (runs[mid].offset <= offset && runs[mid].offset <= doc->text_size) lo = mid;
    else hi = mid - 1;
  }
  EnterRun(doc, walk, runs, lo);
}

bool sxNextStyleRun(StylerDocument* doc, StyleWalk* walk) {
  StyleRun* next = walk->next_style_run.get();
  if (!next || next->offset > doc->text_size) return false;
  StyleRun* runs = static_cast<StyleRun*>(UseMemory(doc->style_runs.get()));  // in use since the walk was set
  UnuseMemory(doc->style_runs.get());
  walk->offset = next->offset;
  EnterRun(doc, walk, runs, int32_t(next - runs));
  return true;
}

void sxEndStyleWalk(StylerDocument* doc, StyleWalk* walk) {
  if (!walk->style_base) return;
  UnuseMemory(doc->style_runs.get());
  UnuseMemory(doc->styles.get());
  UnuseMemory(doc->fonts.get());
  walk->style_base = nullptr;
  walk->font_base = nullptr;
}

int32_t WalkRunEnd(const StyleWalk* walk) {
  const StyleRun* next = walk->next_style_run.get();
  return next ? next->offset : 0x7FFFFFF0;
}

void MoveStyleWalk(StylerDocument* doc, StyleWalk* walk, int32_t offset) {
  if (offset < WalkRunStart(walk)) {
    // Back run by run: the table is in use since the walk was set, so its records stay put.
    StyleRun* runs = static_cast<StyleRun*>(UseMemory(doc->style_runs.get()));
    UnuseMemory(doc->style_runs.get());
    int32_t i = int32_t(walk->cur_style_run.get() - runs);
    while (i > 0 && runs[i].offset > offset) i--;
    EnterRun(doc, walk, runs, i);
  }
  while (offset >= WalkRunEnd(walk) && sxNextStyleRun(doc, walk)) {}
  walk->offset = offset;
}

const StyleInfo* WalkStyleAt(const StyleWalk* walk, int32_t offset, int32_t* run_begin, int32_t* run_end) {
  // Run 0 begins at 0 and the last run lies past the text, so the steps stop inside the table.
  const StyleRun* run = walk->cur_style_run.get();
  while (run->offset > offset && run->offset > 0) run--;
  while (run[1].offset <= offset && run[1].offset <= walk->text_size) run++;
  *run_begin = run->offset;
  *run_end = run[1].offset;
  const StyleInfo* base = walk->style_base.get();
  const int32_t count = reinterpret_cast<const MemoryHeader*>(reinterpret_cast<const char*>(base) - kMemoryHeaderSize)->num_recs;
  return base + (run->index < count ? run->index : 0);
}

ParInfo* UseParagraphAt(StylerDocument* doc, int32_t offset) {
  MemoryRef runs_ref = doc->par_runs.get(), pars_ref = doc->pars.get();
  const StyleRun* runs = static_cast<const StyleRun*>(UseMemory(runs_ref));
  const int32_t n = GetMemorySize(runs_ref);
  int32_t lo = 0, hi = n - 1;  // the last run holding an offset at or before offset
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (runs[mid].offset <= offset) lo = mid;
    else hi = mid - 1;
  }
  const int32_t index = n ? runs[lo].index : 0;
  UnuseMemory(runs_ref);
  ParInfo* pars = static_cast<ParInfo*>(UseMemory(pars_ref));
  return pars + (index < GetMemorySize(pars_ref) ? index : 0);
}

}  // namespace textengine
