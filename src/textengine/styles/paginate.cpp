#include "textengine/styles/paginate.h"

#include <algorithm>
#include <vector>

#include "textengine/core/hooks.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_runs.h"

namespace textengine {
namespace {

// While the paginate proc lays blocks out again, the calls it causes change nothing: the outer call
// looks at the new layout itself.
int gRelaying = 0;
int32_t gRelayouts = 0;
// A block gives way to at most this many forced breaks in one call (each moves a paragraph to the top
// of a container, so a block has far fewer).
constexpr int kMaxForcedBreaks = 4096;

struct Line {
  int32_t block;
  int32_t begin;  // document offset
  int32_t container;
  int32_t bottom;
  bool par_start;
};

// The lines of blocks [from, to] that are laid out, in text order.
std::vector<Line> LinesOf(Textblock* blocks, int32_t from, int32_t to) {
  std::vector<Line> out;
  for (int32_t i = std::max(from, 0); i <= to; i++) {
    const Textblock& b = blocks[i];
    if (!(b.block_flags & TB_LAID_OUT) || (b.block_flags & TB_NO_LINES) || !b.lines) continue;
    MemoryRef ref = b.lines.get();
    const LineStart* r = static_cast<const LineStart*>(UseMemory(ref));
    for (int32_t k = 0, n = GetMemorySize(ref); k < n && r[k].line_flags != kLineTerminator; k++) {
      if ((r[k].line_flags & LINE_START) || out.empty() || out.back().block != i)
        out.push_back(Line{i, b.begin + r[k].offset, r[k].container, r[k].bounds.bottom,
                           (r[k].line_flags & LINE_PAR_START) != 0});
      else
        out.back().bottom = std::max(out.back().bottom, r[k].bounds.bottom);
    }
    UnuseMemory(ref);
  }
  return out;
}

int32_t BlockHolding(Textblock* blocks, int32_t last, int32_t offset) {
  int32_t i = last;
  while (i > 0 && blocks[i].begin > offset) i--;
  return i;
}

// The index of the line holding offset (the last line starting at or before it), -1 when none.
int32_t LineHolding(const std::vector<Line>& lines, int32_t offset) {
  int32_t found = -1;
  for (size_t k = 0; k < lines.size() && lines[k].begin <= offset; k++) found = int32_t(k);
  return found;
}

// True when line k is the first line of its container (no line before it, or one in another container).
bool StartsContainer(const std::vector<Line>& lines, int32_t k) {
  return k <= 0 || lines[size_t(k - 1)].container != lines[size_t(k)].container;
}

// Forces a break before the line at break_at and lays blocks [from, to] out again.
void Relayout(StylerDocument* doc, Textblock* blocks, int32_t from, int32_t to, UpdateInfo* update, int32_t break_at) {
  gRelayouts++;
  doc->paginate_break = break_at;
  for (int32_t i = from; i <= to; i++) blocks[i].block_flags |= TB_REPOSITION;
  gRelaying++;
  for (int32_t i = from; i <= to; i++) sxBuildLines(doc, &blocks[i], i == to ? update : nullptr);
  gRelaying--;
  doc->paginate_break = kNoPaginateBreak;
  if (update) {
    update->begin = blocks[from].begin;
    update->end = doc->text_size;
    update->num_lines = update->num_pieces = -1;
  }
}

bool KeepsTogether(StylerDocument* doc, uint16_t index) {
  return (sxParRecord(doc, index).par_flags & kParKeepTogether) != 0;
}

// Step 1: the first stretch of keep-together paragraphs from pos whose lines lie in two containers, as
// [start, end); false when none is left before range_end.
bool NextStretch(StylerDocument* doc, int32_t pos, int32_t range_end, int32_t* start, int32_t* end) {
  MemoryRef runs = doc->par_runs.get();
  int32_t k = 0;
  const StyleRun* r = sxFindRun(runs, pos, &k) - k;
  const int32_t count = GetMemorySize(runs);
  int32_t j = k;
  while (j < count - 1 && r[j].offset < range_end && !KeepsTogether(doc, r[j].index)) j++;
  const bool found = j < count - 1 && r[j].offset < range_end;
  if (found) {
    if (j == k)
      while (j > 0 && KeepsTogether(doc, r[j - 1].index)) j--;
    int32_t e = j;
    while (e < count - 1 && KeepsTogether(doc, r[e].index)) e++;
    *start = r[j].offset;
    *end = std::min({e < count - 1 ? r[e].offset : doc->text_size, range_end, doc->text_size});
  }
  UnuseMemory(runs);
  return found;
}

// One forced break of steps 1 to 3, or false when the block needs none.
bool ForceOneBreak(StylerDocument* doc, Textblock* blocks, int32_t target, UpdateInfo* update, int32_t a, int32_t b) {
  Textblock& block = blocks[target];
  // 1. Keep together: every stretch of the block.
  if (a != b && !(block.block_flags & TB_NO_LINES)) {
    for (int32_t pos = block.begin, start = 0, end = 0; pos < block.end && NextStretch(doc, pos, block.end, &start, &end);
         pos = std::max(end, pos + 1)) {
      if (start >= end) continue;
      const int32_t from = BlockHolding(blocks, target, start);
      const std::vector<Line> lines = LinesOf(blocks, from - 1, target);
      const int32_t first = LineHolding(lines, start);
      if (first < 0) continue;
      bool split = false;
      for (size_t k = size_t(first); k < lines.size() && lines[k].begin < end; k++)
        split |= lines[k].container != lines[size_t(first)].container;
      if (!split || StartsContainer(lines, first)) continue;
      Relayout(doc, blocks, lines[size_t(first)].block, target, update, lines[size_t(first)].begin);
      return true;
    }
  }
  // 2 and 3. Lines of a split paragraph after and before the container change.
  const int32_t after_limit = doc->doc_info.paginate_limit_b, before_limit = doc->doc_info.paginate_limit_a;
  if (after_limit == 0 && before_limit == 0) return false;
  const std::vector<Line> own = LinesOf(blocks, target, target);
  for (size_t k = 1; k < own.size(); k++) {
    if (own[k].container == own[k - 1].container || own[k].par_start) continue;
    const int32_t change = own[k].begin;
    int32_t par_first = change, par_last = change;
    Hook<kParBoundaryProc>(doc)(doc, change, &par_first, &par_last);
    if (par_first == 0) continue;
    const int32_t from = BlockHolding(blocks, target, par_first);
    const std::vector<Line> lines = LinesOf(blocks, from - 1, target);
    const int32_t start_line = LineHolding(lines, par_first);
    if (start_line < 0 || lines[size_t(start_line)].begin != par_first || StartsContainer(lines, start_line)) continue;
    int32_t after = 0, before = 0;
    for (const Line& l : lines) {
      if (l.begin >= change && l.begin < par_last) after++;
      if (l.begin >= par_first && l.begin < change) before++;
    }
    const bool continues = par_last > block.end;  // the rest lies in blocks not looked at
    if ((after_limit != 0 && !continues && after < after_limit) || (before_limit != 0 && before < before_limit)) {
      Relayout(doc, blocks, lines[size_t(start_line)].block, target, update, par_first);
      return true;
    }
  }
  return false;
}

void MeasureOverflow(StylerDocument* doc) {
  if (doc->text_size == 0 || !(doc->attributes2 & kAttr2MeasureOverflow) ||
      !(doc->doc_info.info_flags & kInfoOverflowRequest))
    return;
  MemoryRef list = doc->textblocks.get();
  Textblock* blocks = static_cast<Textblock*>(UseMemory(list));
  const int32_t n = GetMemorySize(list);
  const Textblock& last = blocks[n - 1];
  if (!(last.block_flags & (TB_REBUILD | TB_REPOSITION))) {
    Rectangle page{};
    sxShapeBounds(doc->page_area.get(), &page);
    if (last.bounds.bottom <= page.bottom) {
      doc->overflow_size = 0;
    } else {
      int32_t i = n - 1;
      while (i > 0 && blocks[i].bounds.top > page.bottom) i--;
      int32_t size = 0;
      for (const Line& l : LinesOf(blocks, i, n - 1))
        if (l.bottom > page.bottom) {
          size = doc->text_size - l.begin;
          break;
        }
      doc->overflow_size = size == 0 ? -1 : size;
    }
  }
  UnuseMemory(list);
}

}  // namespace

void sxStandardPaginateProc(StylerDocument* doc, Textblock* block, UpdateInfo* update, int32_t a, int32_t b, int16_t) {
  if (!(doc->doc_info.info_flags & kInfoRepeatDown)) {
    MeasureOverflow(doc);
    return;
  }
  if (gRelaying > 0 || doc->paginate_break != kNoPaginateBreak) return;
  MemoryRef list = doc->textblocks.get();
  Textblock* blocks = static_cast<Textblock*>(UseMemory(list));
  const int32_t target = int32_t(block - blocks);
  if (target >= 0 && target < GetMemorySize(list))
    for (int forced = 0; forced < kMaxForcedBreaks && ForceOneBreak(doc, blocks, target, update, a, b); forced++) {
    }
  UnuseMemory(list);
}

int32_t sxPaginateRelayouts() { return gRelayouts; }
void sxResetPaginateRelayouts() { gRelayouts = 0; }

}  // namespace textengine
