#include "textengine/layout/block_layout.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/text_direction.h"
#include "textengine/styles/style_walk.h"

// Block layout works on one block at a time with a BlockLayout record: the LineInfo that the line proc,
// the line bounds proc and the line hook share comes first in it, so the standard bounds proc finds
// the container state beside it. Every placement decision goes through three steps that a full
// rebuild, an incremental re-wrap and a re-flow share, so that they place a line alike:
//   EnterContainer  makes container index k current (repeat offset, page margins, usable bottom);
//   Advance         puts the wrap where the line after a given line starts (breaks, room, next container);
//   BuildOneLine    runs the line proc and the bounds proc until the bounds proc accepts.
// A re-wrap starts at the line before the first invalid record, with the wrap that Advance gives
// from the line before that, and stops when a new line ends where an old valid line starts with the
// same wrap: from there on the old lines are what a full rebuild would make again.
//
// Termination: a line without characters moves on, but with a repeating page area only for one page
// of containers; then the line proc is made to force one character in. A too-wide line is rebuilt
// narrower at most once at one wrap position; the visible part decides (hanging blanks and a forced
// single character fit).

namespace textengine {
namespace {

int32_t gLineProcCalls = 0;

constexpr uint16_t kLineBreakFlags = LINE_ENDS_PAR | LINE_ENDS_LINE_BREAK | LINE_PAGE_BREAK | LINE_CONTAINER_BREAK;
constexpr uint16_t kEmptyBlockLineFlags = 0x8E00;
constexpr uint16_t kHiddenBlockLineFlags = 0x0E02;
constexpr uint16_t kOverflowLineFlags = 0x8C00;
constexpr uint16_t kFirstLineFlags = LINE_END | LINE_ENDS_PAR;  // 0xC000
constexpr int32_t kAttrFixedHeight = 0x40000000;
constexpr int32_t kUnboundedBottom = 0x7FFFFFF0;
constexpr int16_t kParStartsContainer = 0x0004;
constexpr int16_t kLayoutFlagsRebuild = 0x12;  // containers of differing width, or adjoining
constexpr int16_t kLayoutAdjoining = 0x10;
constexpr int32_t kWaitThreshold = 500;

LineStart* RecordsOf(MemoryRef lines) {
  return reinterpret_cast<LineStart*>(reinterpret_cast<char*>(lines->get()) + kMemoryHeaderSize);
}
Textblock* BlocksOf(StylerDocument* doc) {
  return reinterpret_cast<Textblock*>(reinterpret_cast<char*>(doc->textblocks->get()) + kMemoryHeaderSize);
}
MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

void Offset(Rectangle* r, int32_t h, int32_t v) {
  r->left += h;
  r->right += h;
  r->top += v;
  r->bottom += v;
}
// Unites r into bounds; the first rectangle given replaces the empty bounds.
void Unite(Rectangle* bounds, bool* have, const Rectangle& r) {
  if (!*have) {
    *bounds = r;
    *have = true;
    return;
  }
  bounds->top = std::min(bounds->top, r.top);
  bounds->left = std::min(bounds->left, r.left);
  bounds->bottom = std::max(bounds->bottom, r.bottom);
  bounds->right = std::max(bounds->right, r.right);
}

struct BlockLayout {
  LineInfo info;  // first: the bounds proc is handed &info
  StylerDocument* doc;
  Textblock* block;
  int32_t length;
  bool at_text_end;
  Shape page;
  int32_t num_parts;
  LongPoint repeat;
  int32_t page_margins[4];
  int32_t usable_bottom;
  int32_t real_last_bottom;
  bool unbounded;
  int32_t tries;      // containers tried for the line being built
  bool narrowed;      // the line was rebuilt narrower at this wrap position
  bool force_char;    // make the line proc take one character whatever its width
  StyleWalk walk;
  MemoryRef locs;
  MemoryRef types;
  bool measured;
};

BlockLayout* LayoutOf(LineInfo* info) { return reinterpret_cast<BlockLayout*>(info); }

LineStart* Records(BlockLayout* st) { return RecordsOf(st->info.lines_ref); }
int32_t LineIndex(BlockLayout* st) { return int32_t(st->info.line - Records(st)); }
bool Repeating(const BlockLayout* st) { return st->info.repeating != 0; }

// ---- containers ----

Rectangle* Part(BlockLayout* st, int32_t part) { return st->info.containers + part; }

// Makes container index current: its part, repeat offset and the page margins that apply to it.
void SetContainer(BlockLayout* st, int32_t index) {
  LineInfo& info = st->info;
  const int32_t n = st->num_parts;
  if (!Repeating(st)) index = std::clamp(index, 0, n - 1);
  info.container_index = index;
  int32_t part = Repeating(st) ? sxPageRepeatOffset(st->doc, index, &st->repeat) : index;
  if (!Repeating(st)) st->repeat = LongPoint{0, 0};
  part = std::clamp(part, 0, n - 1);
  info.container = Part(st, part);
  if (Repeating(st)) {
    const int32_t page_number = index / n + 1;
    if (page_number != info.page_num) {
      std::memset(st->page_margins, 0, sizeof st->page_margins);
      Hook<kPageMarginsProc>(st->doc)(st->doc, page_number, st->page_margins);
      info.page_num = info.saved_page_num = page_number;
    }
    info.margins[0] = part == 0 ? st->page_margins[0] : 0;
    info.margins[1] = part == 0 ? st->page_margins[1] : 0;
    info.margins[2] = st->page_margins[2];
    info.margins[3] = part == n - 1 ? st->page_margins[3] : 0;
  } else {
    std::memset(info.margins, 0, sizeof info.margins);
  }
  const Rectangle& c = *info.container;
  st->usable_bottom = int32_t(std::min<int64_t>(int64_t(c.bottom) + st->repeat.v - info.margins[2], kUnboundedBottom));
}
// Containers, repetition and margins come from files too: the sums stay inside the layout.
int32_t WrapLeft(const BlockLayout* st) {
  return LayoutClamp(int64_t(st->info.container->left) + st->repeat.h + st->info.margins[1]);
}
int32_t WrapRight(const BlockLayout* st) {
  return LayoutClamp(int64_t(st->info.container->right) + st->repeat.h - st->info.margins[3]);
}
int32_t ContainerTop(const BlockLayout* st) {
  return LayoutClamp(int64_t(st->info.container->top) + st->repeat.v + st->info.margins[0]);
}

// The next container index after index; -1 when a page area that does not repeat has no more.
int32_t NextIndex(const BlockLayout* st, int32_t index) {
  if (Repeating(st)) return index + 1;
  return index + 1 < st->num_parts ? index + 1 : -1;
}

void SpanStackedContainers(BlockLayout* st);

// Makes container index current for the wrap (skipping containers too narrow to hold text), at its top
// when to_top.
void EnterContainer(BlockLayout* st, int32_t index, bool to_top) {
  LineInfo& info = st->info;
  for (int32_t skipped = 0;; skipped++) {
    SetContainer(st, index);
    const bool last = !Repeating(st) && index >= st->num_parts - 1;
    if (WrapRight(st) - WrapLeft(st) >= kMinimumWidth || last || skipped >= st->num_parts) break;
    index++;
    to_top = true;
  }
  info.wrap_rect.left = info.min_left = WrapLeft(st);
  info.wrap_rect.right = info.max_right = WrapRight(st);
  info.start_index = info.container_index;
  if (to_top) info.wrap_rect.top = ContainerTop(st);
  info.wrap_rect.bottom = std::max(info.wrap_rect.top, st->usable_bottom);
}

// Adjoining containers: the wrap is narrowed to the column of containers stacked below the current one
// that a line of the walker's style needs; where none fits, the next container is tried.
void SpanStackedContainers(BlockLayout* st) {
  LineInfo& info = st->info;
  if (!info.adjoining || info.container_index >= st->num_parts - 1 || Repeating(st)) return;
  int32_t run_begin = 0, run_end = 0;
  const int32_t at = st->block->begin + std::min(info.line ? int32_t(info.line->offset) : 0, st->length);
  const StyleInfo* style = WalkStyleAt(&st->walk, at, &run_begin, &run_end);
  const int32_t height = std::max(1, style->ascent + style->descent + style->leading);
  for (int32_t index = info.container_index; index < st->num_parts - 1; index++) {
    Rectangle wrap = info.wrap_rect;
    wrap.bottom = wrap.top + height;
    int16_t part = int16_t(index);
    if (sxFitRectInShape(st->page, &wrap, kMinimumWidth, &part, &st->repeat)) {
      info.wrap_rect.left = info.min_left = std::max(wrap.left, info.wrap_rect.left);
      info.wrap_rect.right = info.max_right = std::min(wrap.right, info.wrap_rect.right);
      return;
    }
    EnterContainer(st, index + 1, true);
  }
}

// The paragraph at doc_offset asks for a container of its own.
bool ParStartsContainer(StylerDocument* doc, int32_t doc_offset) {
  if (doc_offset <= 0 || doc_offset >= doc->text_size || !doc->pars || !doc->par_runs) return false;
  const ParInfo* par = UseParagraphAt(doc, doc_offset);
  const bool starts = par && (par->par_flags & kParStartsContainer);
  UnuseMemory(doc->pars.get());
  return starts;
}

// The wrap for the line after the line whose last piece is last; the next line starts at next_offset.
void Advance(BlockLayout* st, const LineStart& last, int32_t next_offset) {
  LineInfo& info = st->info;
  StylerDocument* doc = st->doc;
  const uint16_t flags = last.line_flags;
  EnterContainer(st, last.container, false);
  info.wrap_rect.top = last.bounds.bottom;
  int32_t test = last.bounds.bottom;
  if (next_offset >= doc->text_size && (flags & (LINE_ENDS_PAR | LINE_ENDS_LINE_BREAK)))
    test += last.bounds.bottom - last.bounds.top;  // room for the empty line after the last break
  const bool break_after = (flags & (LINE_PAGE_BREAK | LINE_CONTAINER_BREAK)) ||
                           ((flags & LINE_ENDS_PAR) && ParStartsContainer(doc, next_offset));
  int32_t next = NextIndex(st, info.container_index);
  if (break_after && next >= 0) {
    if ((flags & LINE_PAGE_BREAK) && Repeating(st))
      while (next % st->num_parts != 0) next++;
    EnterContainer(st, next, true);
  } else if (test > st->usable_bottom && !(doc->doc_info.info_flags & kInfoLinePastBottom) && next >= 0) {
    EnterContainer(st, next, true);
  }
  if (flags & LINE_CONTINUES) {
    info.wrap_rect.top = last.bounds.top;
    info.wrap_rect.left = last.bounds.right;
  }
  info.line_flags = flags;
  SpanStackedContainers(st);
}

// ---- setting up and ending a block's layout ----

void StartBlockLayout(BlockLayout* st) {
  LineInfo& info = st->info;
  StylerDocument* doc = st->doc;
  info.adjoining = int16_t((sxShapeLayoutFlags(st->page) & kLayoutAdjoining) != 0);
  info.repeating = int16_t(doc->doc_info.info_flags & kInfoRepeating);
  info.per_page = Repeating(st) ? st->num_parts : 0;
  info.last_index = st->num_parts - 1;
  info.page_num = info.saved_page_num = -1;
  if (!Repeating(st) && !st->unbounded) {
    Rectangle* last = Part(st, st->num_parts - 1);
    st->real_last_bottom = last->bottom;
    Rectangle bounds;
    sxShapeBounds(st->page, &bounds);
    const int64_t bottom = int64_t(kUnboundedBottom) + bounds.top - last->bottom;
    last->bottom = int32_t(std::clamp<int64_t>(bottom, last->bottom, kUnboundedBottom));
    st->unbounded = true;
  }
  Hook<kLineHook>(doc)(doc, &info, 0);
  // Where the previous line ended: the last line of the nearest earlier block with lines.
  Textblock* first = BlocksOf(doc);
  const LineStart* previous = nullptr;
  for (Textblock* b = st->block; b > first;) {
    --b;
    if (!(b->block_flags & TB_NO_LINES)) {
      previous = &b->last_line;
      break;
    }
  }
  if (previous) {
    const LineStart last = *previous;
    Advance(st, last, st->block->begin);
  } else {
    EnterContainer(st, 0, true);
    info.line_flags = kFirstLineFlags;
    SpanStackedContainers(st);
  }
}

void SetUp(BlockLayout* st, StylerDocument* doc, Textblock* block, bool measure) {
  std::memset(static_cast<void*>(st), 0, sizeof *st);
  st->doc = doc;
  st->block = block;
  st->length = block->end - block->begin;
  st->at_text_end = block->end >= doc->text_size;
  st->page = doc->page_area.get();
  st->num_parts = std::max<int32_t>(1, sxNumRectsInShape(st->page));
  LineInfo& info = st->info;
  info.block = block;
  info.walker = &st->walk;
  info.repeat_offset = &st->repeat;
  Rectangle* records = static_cast<Rectangle*>(UseMemory(st->page));
  info.containers = records + 1;
  info.page_bounds = records[0];
  sxSetStyleWalk(doc, &st->walk, block->begin);
  info.lines_ref = block->lines.get();
  if (GetMemorySize(info.lines_ref) < 2) SetMemorySize(info.lines_ref, 2);
  UseMemory(info.lines_ref);
  info.line = Records(st);
  info.records_left = int16_t(std::min<int32_t>(GetMemorySize(info.lines_ref) - 1, 0x7FFF));
  if (measure) {
    info.positions_base = info.positions = sxBlockCharLocs(doc, block, &st->locs, &st->types);
    info.types_base = info.types = static_cast<int16_t*>(UseMemory(st->types));
    UnuseMemory(st->types);
    st->measured = true;
  }
  info.tabs_ref = MemoryAlloc(Mem(doc), sizeof(TabEntry), kTabEntriesMade, kTabEntriesExtend);
  info.exclusions_ref = MemoryAlloc(Mem(doc), sizeof(Rectangle), 0, 16);
}

void EndBlockLayout(BlockLayout* st) {
  StylerDocument* doc = st->doc;
  if (st->unbounded) Part(st, st->num_parts - 1)->bottom = st->real_last_bottom;
  UnuseMemory(st->page);
  DisposeMemory(st->info.exclusions_ref);
  DisposeMemory(st->info.tabs_ref);
  st->info.exclusions_ref = st->info.tabs_ref = nullptr;
  Hook<kLineHook>(doc)(doc, &st->info, 2);
  UnuseMemory(st->info.lines_ref);
  sxEndStyleWalk(doc, &st->walk);
  if (st->measured) {
    UnuseMemory(st->types);
    UnuseMemory(st->locs);
  }
}

// ---- lines ----

// The records of the line that starts at record first: one past its last piece.
int32_t LineEnd(const LineStart* records, int32_t first) {
  int32_t k = first + 1;
  while (records[k].line_flags != kLineTerminator && !(records[k].line_flags & LINE_START)) k++;
  return k;
}
int32_t LineBegin(const LineStart* records, int32_t k) {
  while (k > 0 && !(records[k].line_flags & LINE_START)) k--;
  return k;
}

// True when the visible part of the line just built reaches past max_right or before min_left.
bool TooWide(BlockLayout* st) {
  const LineInfo& info = st->info;
  const LineStart* last = info.line - 1;
  const LineStart* first = info.line - info.num_pieces;
  const int32_t start = first->offset, end = start + info.line_chars;
  const int32_t* pos = info.positions_base;
  const int16_t* types = info.types_base;
  if (!pos || !types) return false;
  int32_t visible = end;
  while (visible > start && (uint16_t(types[visible - 1]) & (kTypeBlank | kTypeSoftHyphen | kTypeParBreak |
                                                               kTypeLineBreak | kTypeContainerBreak | kTypePageBreak)))
    visible--;
  const int32_t count = visible - start;
  if (count <= 1 || (count == 2 && (uint16_t(types[start]) & kTypeFirstByte))) return false;  // forced in: fits
  const int32_t right = last->bounds.right - (pos[end] - pos[visible]);
  return right > info.max_right || first->bounds.left < info.min_left;
}

bool HitsExclusion(StylerDocument* doc, Rectangle probe) {
  Shape exclude = doc->exclude_area.get();
  if (!exclude || sxEmptyShape(exclude)) return false;
  if (probe.right - probe.left < kMinimumWidth) probe.right = probe.left + kMinimumWidth;
  Rectangle sect;
  return sxSectRectInShape(exclude, &probe, &sect) != 0;
}

// Right-to-left runs of the line just built go into display order; the lines of a right-to-left
// paragraph are then mirrored, pieces and line rectangle, inside the wrap rectangle.
void ApplyLineDirection(StylerDocument* doc, LineInfo* info) {
  const int16_t count = int16_t(info->num_pieces);
  if (count <= 0) return;
  LineStart* first = info->line - count;
  const ParInfo* par = UseParagraphAt(doc, info->block->begin + first->offset);
  sxReverseRightToLeftRuns(first, count, par);
  if (sxParagraphDirection(doc->globals.get(), par) < 0) {
    const Rectangle& wrap = info->wrap_rect;
    sxMirrorRuns(&wrap, first, count);
    Rectangle& r = info->line_rect;
    const int64_t across = int64_t(wrap.left) + wrap.right;
    const int32_t left = LayoutClamp(across - r.right);
    r.right = LayoutClamp(across - r.left);
    r.left = left;
  }
  UnuseMemory(doc->pars.get());
}

// Runs the line proc for the line at info.line until the bounds proc accepts it; the index of its
// first record.
int32_t BuildOneLine(BlockLayout* st) {
  LineInfo& info = st->info;
  StylerDocument* doc = st->doc;
  const int32_t first = LineIndex(st);
  const int32_t start = info.line->offset;
  const int32_t rest = st->length - start;
  const int32_t max_line_chars = doc->doc_info.max_line_chars;  // a packed field: copied, never bound
  info.max_chars = max_line_chars > 0 ? std::min(max_line_chars, rest) : rest;
  Hook<kLineHook>(doc)(doc, &info, 1);
  st->tries = 0;
  st->narrowed = false;
  st->force_char = false;
  LineProc* line_proc = Hook<kLineProc>(doc);
  LineBoundsProc* bounds = Hook<kLineBoundsProc>(doc);
  const int32_t give_up = 2 * st->num_parts + 8;  // a bounds proc of the caller's that never accepts
  for (int32_t attempt = 0;; attempt++) {
    info.last_index = st->force_char ? info.container_index : st->num_parts - 1;
    info.mode = 0;
    MoveStyleWalk(doc, &st->walk, st->block->begin + std::min(start, std::max(st->length - 1, 0)));
    gLineProcCalls++;
    line_proc(doc, &info);
    bool accept = bounds(doc, &info) != 0;
    if (!accept && attempt >= give_up) {
      if (info.line_chars > 0 || st->force_char) accept = true;
      st->force_char = true;
    }
    if (accept) break;
    sxRetryLine(&info);
  }
  info.last_index = st->num_parts - 1;
  return first;
}

// Moves pieces [first, end) by (h, v) into container index.
void MovePieces(LineStart* records, int32_t first, int32_t end, int32_t h, int32_t v, int32_t index) {
  for (int32_t k = first; k < end; k++) {
    Offset(&records[k].bounds, h, v);
    records[k].container = index;
  }
}

// Single empty lines: off the exclusion area, and into the next container when they run below theirs.
void FitSingleLine(BlockLayout* st, int32_t index) {
  StylerDocument* doc = st->doc;
  LineStart* records = Records(st);
  LineStart& line = records[index];
  Shape exclude = doc->exclude_area.get();
  if (exclude && !sxEmptyShape(exclude)) {
    const ParInfo* par = UseParagraphAt(doc, st->block->begin + line.offset);
    const bool right = par && par->justification == 2;
    UnuseMemory(doc->pars.get());
    Rectangle probe = line.bounds;
    if (right) probe.left = probe.right - kMinimumWidth;
    else probe.right = probe.left + kMinimumWidth;
    Rectangle sect;
    if (sxSectRectInShape(exclude, &probe, &sect)) {
      int32_t lowest = kUnboundedBottom;
      for (int32_t i = 1, n = sxNumRectsInShape(exclude); i <= n; i++) {
        Rectangle r;
        GetMemoryRecord(exclude, i, &r);
        Rectangle hit;
        if (sxIntersectRect(&r, &probe, &hit)) lowest = std::min(lowest, r.bottom);
      }
      if (lowest != kUnboundedBottom && lowest > line.bounds.top) Offset(&line.bounds, 0, lowest - line.bounds.top);
    }
  }
  if (doc->text_size <= 0) return;
  SetContainer(st, line.container);
  const int32_t bottom = int32_t(std::min<int64_t>(int64_t(st->info.container->bottom) + st->repeat.v, kUnboundedBottom));
  const int32_t old_left = WrapLeft(st);
  const int32_t next = NextIndex(st, line.container);
  if (line.bounds.bottom > bottom && !(doc->doc_info.info_flags & kInfoLinePastBottom) && next >= 0) {
    EnterContainer(st, next, true);
    MovePieces(records, index, index + 1, WrapLeft(st) - old_left, st->info.wrap_rect.top - line.bounds.top,
               st->info.container_index);
  }
}

// The block's last_line: its last line's record (back over hidden pieces), marked as a line end.
void CopyLastLine(BlockLayout* st, int32_t terminator) {
  LineStart* records = Records(st);
  int32_t k = std::max(terminator - 1, 0);
  while (k > 0 && (records[k].line_flags & LINE_HIDDEN)) k--;
  LineStart last = records[k];
  last.line_flags |= LINE_END;
  if (!st->at_text_end && !(st->block->block_flags & TB_CONTINUES)) last.line_flags |= LINE_ENDS_PAR;
  st->block->last_line = last;
}

void WriteTerminator(BlockLayout* st, int32_t index) {
  LineStart* records = Records(st);
  const Rectangle& last = records[std::max(index - 1, 0)].bounds;
  LineStart& t = records[index];
  t.line_flags = kLineTerminator;
  t.offset = uint16_t(st->length);
  t.container = index > 0 ? records[index - 1].container : 0;
  t.bounds = Rectangle{last.bottom, last.right, last.bottom, last.right};
  st->info.line = records + index;
  sxEndUnusedRecords(&st->info);
}

// After the last line: the run-on mark, the empty line after a final break, the terminator and last_line.
void FinishBlockLines(BlockLayout* st, Rectangle* bounds, bool* have_bounds) {
  LineInfo& info = st->info;
  Textblock* block = st->block;
  int32_t last = LineIndex(st) - 1;
  LineStart* records = Records(st);
  block->block_flags &= uint16_t(~TB_CONTINUES);
  if (!st->at_text_end && !(records[last].line_flags & kLineBreakFlags)) {
    records[last].line_flags |= LINE_CONTINUES;
    block->block_flags |= TB_CONTINUES;
  }
  if ((records[last].line_flags & kLineBreakFlags) && st->at_text_end) {
    info.max_chars = 0;
    const int32_t first = LineIndex(st);
    MoveStyleWalk(st->doc, &st->walk, block->begin + std::max(st->length - 1, 0));
    gLineProcCalls++;
    Hook<kLineProc>(st->doc)(st->doc, &info);
    FitSingleLine(st, first);
    records = Records(st);
    Unite(bounds, have_bounds, records[first].bounds);
    last = LineIndex(st) - 1;
  }
  records = Records(st);
  records[last].line_flags |= LINE_END;
  WriteTerminator(st, last + 1);
  CopyLastLine(st, last + 1);
}

void OverflowLine(BlockLayout* st) {
  LineStart* records = Records(st);
  Rectangle page;
  sxShapeBounds(st->page, &page);
  if (st->unbounded) page.bottom = std::max(page.bottom, st->real_last_bottom);
  LineStart& line = records[0];
  std::memset(&line, 0, sizeof line);
  line.line_flags = kOverflowLineFlags;
  line.container = st->info.container_index;
  line.bounds = Rectangle{page.bottom + 1, page.left, page.bottom + 2, page.right};
  st->block->bounds = line.bounds;
  st->block->block_flags |= TB_OVERFLOW;
  st->block->block_flags &= uint16_t(~TB_CONTINUES);
  WriteTerminator(st, 1);
  records = Records(st);
  records[1].bounds = line.bounds;
  CopyLastLine(st, 1);
}

void EmptyBlockLine(BlockLayout* st) {
  LineInfo& info = st->info;
  StylerDocument* doc = st->doc;
  LineStart* records = Records(st);
  LineStart& line = records[0];
  std::memset(&line, 0, sizeof line);
  line.line_flags = kEmptyBlockLineFlags;
  line.container = info.container_index;
  ParInfo* par = UseParagraphAt(doc, st->block->begin);
  info.line_rect = info.wrap_rect;
  sxApplyIndents(&info, par, 1);
  int32_t run_begin = 0, run_end = 0;
  const StyleInfo* style = WalkStyleAt(&st->walk, st->block->begin, &run_begin, &run_end);
  const int32_t height = style->ascent + style->descent + style->leading + style->top_extra + style->bottom_extra;
  const int32_t top = info.wrap_rect.top, left = info.line_rect.left;
  line.bounds = Rectangle{top, left, top + std::max(height, 0), left};
  line.baseline = int16_t(style->descent + style->leading + style->bottom_extra);
  info.line_rect = line.bounds;
  info.line = records;
  info.num_pieces = 1;
  Hook<kLineHook>(doc)(doc, &info, 1);
  Rectangle segment = info.wrap_rect;
  segment.bottom = line.bounds.bottom;
  Hook<kJustifyProc>(doc)(doc, &info, records, 1, &segment, par);
  UnuseMemory(doc->pars.get());
  FitSingleLine(st, 0);
  records = Records(st);
  st->block->bounds = records[0].bounds;
  st->block->block_flags &= uint16_t(~(TB_CONTINUES | TB_OVERFLOW));
  WriteTerminator(st, 1);
  CopyLastLine(st, 1);
}

bool AllHidden(StylerDocument* doc, BlockLayout* st) {
  if (!(doc->attributes & kAttrHideHidden)) return false;
  for (int32_t at = st->block->begin; at < st->block->end;) {
    int32_t run_begin = 0, run_end = 0;
    const StyleInfo* style = WalkStyleAt(&st->walk, at, &run_begin, &run_end);
    if (!style->styles[kHidden]) return false;
    at = std::max(run_end, at + 1);
  }
  return true;
}

bool StartsBelowPageArea(BlockLayout* st) {
  const LineInfo& info = st->info;
  return !Repeating(st) && info.container_index == st->num_parts - 1 && info.wrap_rect.top >= st->real_last_bottom &&
         !(st->doc->doc_info.info_flags & kInfoPagesNeverClip);
}

// Unites the pieces of the line just built (from record first) into bounds: hanging blanks included.
void UniteLine(BlockLayout* st, int32_t first, Rectangle* bounds, bool* have) {
  const LineStart* records = Records(st);
  for (int32_t k = first, end = LineIndex(st); k < end; k++) Unite(bounds, have, records[k].bounds);
}

// Lines from info.line on, to the block's end.
void BuildRemainingLines(BlockLayout* st, Rectangle* bounds, bool* have) {
  LineInfo& info = st->info;
  while (info.line->offset < st->length) {
    const int32_t start = info.line->offset;
    UniteLine(st, BuildOneLine(st), bounds, have);
    const int32_t next = info.line->offset;
    if (next <= start) break;  // a line proc of the caller's that takes nothing: stop rather than loop
    Advance(st, *(info.line - 1), st->block->begin + next);
  }
}

int16_t FullRebuild(BlockLayout* st, UpdateInfo* update) {
  Textblock* block = st->block;
  *update = UpdateInfo{0, block->begin, st->doc->text_size, -1, -1};
  block->block_flags &= uint16_t(~(TB_OVERFLOW | TB_NO_LINES));
  StartBlockLayout(st);
  LineStart* records = Records(st);
  st->info.line = records;
  records[0].offset = 0;
  st->info.records_left = int16_t(std::min<int32_t>(GetMemorySize(st->info.lines_ref) - 1, 0x7FFF));
  if (StartsBelowPageArea(st)) {
    OverflowLine(st);
    return kHowOverflow;
  }
  Rectangle bounds{};
  bool have = false;
  BuildRemainingLines(st, &bounds, &have);
  FinishBlockLines(st, &bounds, &have);
  block->bounds = bounds;
  return kHowRebuilt;
}

// Copies count records from src into the line list at index, growing it as needed.
void PutRecords(BlockLayout* st, int32_t index, const LineStart* src, int32_t count) {
  LineInfo& info = st->info;
  const int32_t needed = index + count + 1;
  const int32_t size = GetMemorySize(info.lines_ref);
  if (needed > size) AppendMemory(info.lines_ref, needed - size, 1);
  std::memcpy(Records(st) + index, src, size_t(count) * sizeof(LineStart));
}

int16_t Rewrap(BlockLayout* st, UpdateInfo* update) {
  LineInfo& info = st->info;
  Textblock* block = st->block;
  LineStart* records = Records(st);
  int32_t terminator = 0;
  while (records[terminator].line_flags != kLineTerminator) terminator++;
  int32_t invalid = 0;
  while (invalid < terminator && (records[invalid].line_flags & LINE_VALID)) invalid++;
  if (invalid >= terminator) {  // nothing marked: build it all again
    return FullRebuild(st, update);
  }
  block->block_flags &= uint16_t(~TB_OVERFLOW);
  const int32_t invalid_offset = records[invalid].offset;
  // Old lines are met again only past the last invalid record: one call can leave several stretches.
  int32_t last_invalid = terminator - 1;
  while (records[last_invalid].line_flags & LINE_VALID) last_invalid--;
  const int32_t last_invalid_offset = records[last_invalid].offset;
  int32_t start = LineBegin(records, invalid);
  if (start > 0) start = LineBegin(records, start - 1);
  while (start > 0 && (records[start - 1].line_flags & (LINE_PAGE_BREAK | LINE_CONTAINER_BREAK)))
    start = LineBegin(records, start - 1);
  Rectangle bounds{};
  bool have = false;
  for (int32_t k = 0; k < start; k++) Unite(&bounds, &have, records[k].bounds);

  StartBlockLayout(st);
  records = Records(st);
  if (start > 0) Advance(st, records[start - 1], block->begin + records[start].offset);

  // The old lines from the start on, to meet.
  const int32_t old_count = terminator - start + 1;
  MemoryRef old = MemoryAlloc(Mem(st->doc), sizeof(LineStart), old_count, 0);
  std::memcpy(UseMemory(old), records + start, size_t(old_count) * sizeof(LineStart));
  const LineStart* old_lines = RecordsOf(old);

  info.line = records + start;
  info.records_left = int16_t(std::min<int32_t>(GetMemorySize(info.lines_ref) - 1 - start, 0x7FFF));
  int32_t cursor = 0, met = -1;
  int32_t update_begin = -1, update_end = block->begin + info.line->offset;
  int32_t lines = 0, pieces = 0;
  bool tab = false;
  while (info.line->offset < st->length) {
    const int32_t line_start = info.line->offset;
    const int32_t first = BuildOneLine(st);
    UniteLine(st, first, &bounds, &have);
    const int32_t next = info.line->offset;
    update_end = block->begin + next;
    if (next > invalid_offset) {
      if (update_begin < 0) update_begin = block->begin + line_start;
      lines++;
      pieces += info.num_pieces;
      const LineStart* built = Records(st);
      for (int32_t k = first; k < LineIndex(st); k++)
        if (built[k].line_flags & LINE_TAB) tab = true;
    }
    if (next <= line_start) break;
    Advance(st, *(info.line - 1), block->begin + next);
    if (next >= st->length) break;
    while (cursor < old_count - 1 && old_lines[cursor].offset < next) cursor++;
    const LineStart& o = old_lines[cursor];
    if (cursor < old_count - 1 && o.offset == next && (o.line_flags & (LINE_START | LINE_VALID)) == (LINE_START | LINE_VALID) &&
        o.container == info.container_index && o.bounds.top == info.wrap_rect.top && next > last_invalid_offset &&
        ((o.line_flags & LINE_PAR_START) != 0) == ((info.line_flags & LINE_ENDS_PAR) != 0)) {
      met = cursor;
      break;
    }
  }
  if (met >= 0) {
    const int32_t at = LineIndex(st);
    PutRecords(st, at, old_lines + met, old_count - met);
    records = Records(st);
    const int32_t end = at + old_count - met - 1;
    for (int32_t k = at; k < end; k++) Unite(&bounds, &have, records[k].bounds);
    info.line = records + end;
    sxEndUnusedRecords(&info);
    CopyLastLine(st, end);
  } else {
    FinishBlockLines(st, &bounds, &have);
  }
  UnuseMemory(old);
  DisposeMemory(old);
  block->bounds = bounds;
  if (update_begin < 0) update_begin = update_end;
  update->begin = update_begin;
  update->end = update_end;
  update->num_lines = int16_t(std::min(lines, 0x7FFF));
  update->num_pieces = int16_t(std::min(pieces, 0x7FFF));
  update->flags = 0;
  if (lines == 1) update->flags |= kUpdateOneLine | (tab ? kUpdateTabPiece : 0);
  return kHowRewrapped;
}

// Re-places existing lines container by container (several containers or repeating pages): each line
// moves to the wrap, on to the next container while the bounds proc (mode 1) finds no room.
void ReflowLines(BlockLayout* st) {
  LineInfo& info = st->info;
  StylerDocument* doc = st->doc;
  LineStart* records = Records(st);
  LineBoundsProc* bounds_proc = Hook<kLineBoundsProc>(doc);
  Rectangle bounds{};
  bool have = false;
  int32_t k = 0;
  while (records[k].line_flags != kLineTerminator) {
    const int32_t end = LineEnd(records, k);
    const int32_t top = records[k].bounds.top;
    int32_t bottom = top;
    for (int32_t i = k; i < end; i++) bottom = std::max(bottom, records[i].bounds.bottom);
    const int32_t here = info.container_index;
    SetContainer(st, records[k].container);
    const int32_t from_left = WrapLeft(st);
    SetContainer(st, here);
    for (int32_t tries = 0;; tries++) {
      const int32_t dx = WrapLeft(st) - from_left, dy = info.wrap_rect.top - top;
      info.line_rect = Rectangle{top + dy, records[k].bounds.left + dx, bottom + dy, records[end - 1].bounds.right + dx};
      info.mode = 1;
      info.line = records + end;
      info.num_pieces = uint16_t(end - k);
      info.line_chars = records[end].offset - records[k].offset;
      const bool fits = bounds_proc(doc, &info) != 0;
      const int32_t next = NextIndex(st, info.container_index);
      if (fits || next < 0 || tries > st->num_parts) {
        MovePieces(records, k, end, dx, dy, info.container_index);
        break;
      }
      EnterContainer(st, next, true);
    }
    info.mode = 0;
    for (int32_t i = k; i < end; i++) Unite(&bounds, &have, records[i].bounds);
    Advance(st, records[end - 1], st->block->begin + records[end].offset);
    k = end;
  }
  WriteTerminator(st, k);
  CopyLastLine(st, k);
  st->block->bounds = bounds;
}

void CallPaginate(StylerDocument* doc, Textblock* block, UpdateInfo* update, int32_t a, int32_t b, int16_t how) {
  Hook<kPaginateProc>(doc)(doc, block, update, a, b, how);
}

void FinishFlags(Textblock* block) { block->block_flags = uint16_t((block->block_flags & kKeptBlockFlags) | TB_LAID_OUT); }

void ShrinkLines(Textblock* block) {
  MemoryRef lines = block->lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t size = GetMemorySize(lines);
  int32_t terminator = 0;
  while (terminator < size - 1 && records[terminator].line_flags != kLineTerminator) terminator++;
  UnuseMemory(lines);
  if (terminator + 1 < size) SetMemorySize(lines, terminator + 1);
}

int32_t ParBreaksIn(StylerDocument* doc, const Textblock* block) {
  MemoryRef text = block->text.get();
  const uint8_t* bytes = static_cast<const uint8_t*>(UseMemory(text));
  const uint8_t par = uint8_t(doc->globals->control_chars[kParBreakChar]);
  int32_t count = 0;
  for (int32_t i = 0, n = block->end - block->begin; i < n; i++) count += bytes[i] == par;
  UnuseMemory(text);
  return count;
}

// The fixed line height: ascent + descent + leading of style record 0.
int32_t FixedLineHeight(StylerDocument* doc) {
  const StyleInfo* style = static_cast<const StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), 0, 0, 0));
  const int32_t height = style->ascent + style->descent + style->leading;
  UnuseMemory(doc->styles.get());
  return std::max(height, 1);
}

void EstimateBlock(StylerDocument* doc, Textblock* block, int32_t line_height) {
  sxCountLines(doc, block);
  Rectangle page;
  sxShapeBounds(doc->page_area.get(), &page);
  Textblock* first = BlocksOf(doc);
  const int32_t top = block > first ? (block - 1)->bounds.bottom : page.top;
  block->bounds = Rectangle{top, page.left, top + line_height * std::max<int32_t>(block->num_pars, 0), page.right};
  std::memset(&block->last_line, 0, sizeof block->last_line);
  block->last_line.line_flags = LINE_ENDS_PAR;
  block->last_line.bounds = Rectangle{block->bounds.bottom - line_height, page.left, block->bounds.bottom, page.right};
}

}  // namespace

// ---- the standard procedures ----

void sxInitTextblock(StylerDocument* doc, int32_t begin_offset, MemoryRef text, Textblock* out) {
  std::memset(out, 0, sizeof *out);
  out->begin = begin_offset;
  UnderDocumentID(doc, [&] {
    if (text) {
      out->end = begin_offset + GetMemorySize(text);
    } else {
      out->end = begin_offset;
      text = sxAllocateNewRef(Mem(doc), 1, 0, 32, 0);
    }
    out->text = text;
    SetMemoryPurge(text, 64, 0);
    MemoryRef lines = sxAllocateNewRef(Mem(doc), sizeof(LineStart), 2, 8, 1);
    LineStart* records = static_cast<LineStart*>(UseMemory(lines));
    records[0].line_flags = kLineStartFlags;
    records[1].line_flags = kLineTerminator;
    UnuseMemory(lines);
    out->lines = lines;
  });
  out->block_flags = kNewBlockFlags;
}

int32_t sxStandardBreakBlockProc(StylerDocument* doc, Textblock* block) {
  const int32_t length = block->end - block->begin;
  if (length <= 1 || !doc->styles || !doc->style_runs) return 0;
  MemoryRef text_ref = block->text.get();
  uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref));
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, block->begin);
  auto type_at = [&](int32_t i, int32_t mask) -> int32_t {
    MoveStyleWalk(doc, &walk, block->begin + i);
    const StyleInfo* style = walk.cur_style.get();
    return StyleProc<kStyleCharTypeProc>(style)(doc, &walk, text, block->begin + i, 0, length, i, mask);
  };
  // Past the later bytes of a multibyte character.
  auto whole = [&](int32_t p) {
    while (p < length && (type_at(p, kTypeMiddleByte | kTypeLastByte) & (kTypeMiddleByte | kTypeLastByte))) p++;
    return p;
  };
  auto after_first = [&](int32_t mask, int32_t from, int32_t to) -> int32_t {
    for (int32_t i = from; i < to; i++)
      if (type_at(i, mask) & mask) return whole(i + 1);
    return -1;
  };
  int32_t split = after_first(kTypeParBreak, 3 * length / 8, 3 * length / 4);
  if (split < 0) split = after_first(kTypeParBreak, length / 4, 3 * length / 4);
  if (split < 0) split = after_first(kTypeBreakAfter, 3 * length / 8, 3 * length / 4);
  if (split < 0) split = whole(length / 2);
  sxEndStyleWalk(doc, &walk);
  UnuseMemory(text_ref);
  return split >= length ? 0 : split;
}

int16_t sxStandardLineBoundsProc(StylerDocument* doc, LineInfo* info) {
  BlockLayout* st = LayoutOf(info);
  const Rectangle line = info->line_rect;
  int32_t limit = st->usable_bottom;
  if (info->mode == -3) return 0;
  if (info->mode == 1) return line.bottom <= limit;
  const LineStart* first = info->line - info->num_pieces;
  if (doc->paginate_break != -1 && doc->paginate_break == st->block->begin + first->offset) {
    limit = line.bottom - 1;  // forced on to the next container
    doc->paginate_break = -1;
  }
  const int32_t chars = info->line_chars;
  const bool inside = chars > 0 && line.bottom <= limit;
  const bool too_wide = inside && TooWide(st);  // measured in logical order, before the direction step
  ApplyLineDirection(doc, info);
  if (inside) {
    if (!too_wide) return 1;
    if (!st->narrowed && info->max_right - info->min_left >= kMinimumWidth) {
      st->narrowed = true;
      info->wrap_rect.left = info->min_left;
      info->wrap_rect.right = info->max_right;
      return 0;
    }
    return 1;
  }
  if (chars > 0 && (doc->doc_info.info_flags & kInfoLinePastBottom)) return 1;
  // The line moves on; with a repeating area only for one page of containers.
  const int32_t next = NextIndex(st, info->container_index);
  const bool whole_page = Repeating(st) && ++st->tries > st->num_parts;
  if (next < 0 || whole_page) {
    if (chars > 0) return 1;
    st->force_char = true;
    return 0;
  }
  const int32_t old_left = WrapLeft(st), old_width = WrapRight(st) - WrapLeft(st);
  const int32_t height = line.bottom - line.top;
  EnterContainer(st, next, true);
  st->narrowed = false;
  if (chars > 0 && WrapRight(st) - WrapLeft(st) == old_width && st->usable_bottom - info->wrap_rect.top >= height) {
    LineStart* records = RecordsOf(info->lines_ref);
    const int32_t end = int32_t(info->line - records), begin = end - info->num_pieces;
    const int32_t dx = WrapLeft(st) - old_left, dy = info->wrap_rect.top - line.top;
    MovePieces(records, begin, end, dx, dy, info->container_index);
    Offset(&info->line_rect, dx, dy);
    if (!HitsExclusion(doc, records[begin].bounds)) return 1;
    MovePieces(records, begin, end, -dx, -dy, info->container_index);
    Offset(&info->line_rect, -dx, -dy);
  }
  return 0;
}

// ---- block layout ----

void sxBuildLines(StylerDocument* doc, Textblock* block, UpdateInfo* update) {
  UpdateInfo local{};
  UpdateInfo* up = update ? update : &local;
  *up = UpdateInfo{};
  Hook<kTextblockProc>(doc)(doc, block);
  BlockLayout st;
  SetUp(&st, doc, block, true);
  int16_t how;
  if (st.length == 0 || AllHidden(doc, &st)) {
    StartBlockLayout(&st);
    EmptyBlockLine(&st);
    block->block_flags &= uint16_t(~TB_NO_LINES);
    if (st.length > 0) {
      LineStart* records = Records(&st);
      const Rectangle r = records[0].bounds;
      const Rectangle collapsed{r.top, r.left, r.top, r.left};
      block->bounds = collapsed;
      block->last_line.bounds = collapsed;
      records[0].line_flags = kHiddenBlockLineFlags;
      block->block_flags |= TB_NO_LINES;
    }
    *up = UpdateInfo{0, block->begin, doc->text_size, -1, -1};
    how = kHowEmpty;
  } else if (!(block->block_flags & TB_LAID_OUT) || (block->block_flags & TB_REPOSITION)) {
    how = FullRebuild(&st, up);
  } else {
    how = Rewrap(&st, up);
  }
  EndBlockLayout(&st);
  FinishFlags(block);
  CallPaginate(doc, block, update, up->begin, up->end, how);
  if (doc->attributes & (kAttrCountLines | kAttrFixedHeight)) sxCountLines(doc, block);
  ShrinkLines(block);
}

void sxRepositionLines(StylerDocument* doc, Textblock* block, UpdateInfo* update) {
  BlockLayout st;
  SetUp(&st, doc, block, false);
  StartBlockLayout(&st);
  LineStart* records = Records(&st);
  if (!Repeating(&st) && st.num_parts == 1) {
    const int32_t dy = st.info.wrap_rect.top - records[0].bounds.top;
    int32_t k = 0;
    for (;; k++) {
      Offset(&records[k].bounds, 0, dy);
      if (records[k].line_flags == kLineTerminator) break;
    }
    if (block->block_flags & TB_REMIRROR) sxRemirrorBlock(doc, block);
    // The bounds follow the records (a later block's bounds were moved ahead already by an estimate).
    Rectangle bounds{};
    bool have = false;
    for (int32_t i = 0; i < k; i++) Unite(&bounds, &have, records[i].bounds);
    if (block->block_flags & TB_NO_LINES) bounds = Rectangle{records[0].bounds.top, records[0].bounds.left,
                                                            records[0].bounds.top, records[0].bounds.left};
    if (have) block->bounds = bounds;
    Offset(&block->last_line.bounds, 0, dy);
    EndBlockLayout(&st);
    FinishFlags(block);
    CallPaginate(doc, block, update, block->begin, block->end, kHowRepositioned);
    return;
  }
  ReflowLines(&st);
  EndBlockLayout(&st);
  if (block->block_flags & TB_REMIRROR) sxRemirrorBlock(doc, block);
  FinishFlags(block);
  CallPaginate(doc, block, update, block->begin, block->end, kHowRepositioned);
}

void sxLayOutTextblock(StylerDocument* doc, Textblock* block, UpdateInfo* update, int16_t for_drawing) {
  const uint16_t flags = block->block_flags;
  if (!(flags & kPendingBlockFlags)) return;
  if (!((for_drawing || (flags & (TB_REBUILD | TB_REPOSITION))) && (flags & (TB_REBUILD | TB_REPOSITION | TB_RELAYOUT)))) {
    if (flags & TB_REMIRROR) sxRemirrorBlock(doc, block);
    return;
  }
  const bool fixed = (doc->attributes & kAttrFixedHeight) != 0;
  const int32_t line_height = fixed ? FixedLineHeight(doc) : 0;
  const int32_t old_changed = doc->attributes & kAttrPaginationChanged;
  doc->attributes &= ~kAttrPaginationChanged;
  (void)old_changed;

  Textblock* blocks = BlocksOf(doc);
  const int32_t count = GetMemorySize(doc->textblocks.get());
  const int32_t target = int32_t(block - blocks);
  int32_t first = target;
  if (!fixed || !for_drawing)
    while (first > 0 && (blocks[first - 1].block_flags & (TB_REBUILD | TB_REPOSITION))) first--;
  UpdateInfo* target_update = update;
  if (first < target && update) {
    *update = UpdateInfo{0, blocks[first].begin, doc->text_size, -1, -1};
    target_update = nullptr;
  }
  const bool report = target - first + 1 > 1 || (!(flags & TB_LAID_OUT) && block->end - block->begin > kWaitThreshold);
  WaitProc* wait = Hook<kWaitProc>(doc);
  const int32_t total = target - first + 1;
  const LineStart old_last = block->last_line;

  const bool rebuild_all = (sxShapeLayoutFlags(doc->page_area.get()) & kLayoutFlagsRebuild) ||
                           (doc->exclude_area && !sxEmptyShape(doc->exclude_area.get()));
  for (int32_t i = first; i <= target; i++) {
    if (report) wait(doc, 0, i - first, total);
    Textblock* b = BlocksOf(doc) + i;
    b->block_flags &= uint16_t(~TB_EXCLUDED);
    UpdateInfo* u = i == target ? target_update : nullptr;
    if (!fixed || (i == target && for_drawing)) {
      if ((b->block_flags & (TB_REBUILD | TB_RELAYOUT)) || rebuild_all || !(b->block_flags & TB_LAID_OUT))
        sxBuildLines(doc, b, u);
      else
        sxRepositionLines(doc, b, u);
    } else if (b->block_flags & TB_ESTIMATED) {
      EstimateBlock(doc, b, line_height);
    }
  }
  if (report) wait(doc, 0, total, total);

  // Later blocks follow a last line that moved.
  blocks = BlocksOf(doc);
  block = blocks + target;
  const LineStart& now = block->last_line;
  const int32_t dv = now.bounds.bottom - old_last.bounds.bottom;
  const bool moved = dv != 0 || now.bounds.left != old_last.bounds.left;
  const bool flow_changed = ((now.line_flags ^ old_last.line_flags) & (kLineBreakFlags | LINE_CONTINUES | LINE_ENDS_PAR)) ||
                            now.container != old_last.container;
  if (moved || flow_changed) {
    for (int32_t i = target + 1; i < count; i++) {
      Offset(&blocks[i].bounds, 0, dv);
      blocks[i].block_flags |= TB_REPOSITION;
    }
    if (flow_changed && target + 1 < count) {
      // The next block's first line depends on how this one ended: build it again.
      blocks[target + 1].block_flags = uint16_t((blocks[target + 1].block_flags & ~TB_LAID_OUT) | kNewBlockFlags);
    }
    if (dv != 0 && update) {
      update->end = doc->text_size;
      update->num_lines = update->num_pieces = -1;
    }
  }
  // A last line that runs on into the next block makes that block's first line invalid.
  if ((now.line_flags & LINE_CONTINUES) && target + 1 < count) {
    Textblock& next = blocks[target + 1];
    MemoryRef lines = next.lines.get();
    if (lines && GetMemorySize(lines) > 0) {
      LineStart* records = static_cast<LineStart*>(UseMemory(lines));
      records[0].line_flags &= uint16_t(~LINE_VALID);
      UnuseMemory(lines);
      next.block_flags |= kNewBlockFlags;
    }
  }
  sxComputeTextHeight(doc, 0);
}

void sxCountLines(StylerDocument* doc, Textblock* block) {
  Textblock* blocks = BlocksOf(doc);
  if (block > blocks) {
    const Textblock& previous = *(block - 1);
    block->first_line_num = previous.first_line_num + previous.num_lines;
    block->first_par_num = previous.first_par_num + previous.num_pars;
  } else {
    block->first_line_num = block->first_par_num = 0;
  }
  int32_t lines = 0, pars = 0;
  if (block->end > block->begin && !(block->block_flags & TB_NO_LINES)) {
    if (block->block_flags & TB_REBUILD) {
      lines = pars = ParBreaksIn(doc, block);
    } else {
      MemoryRef ref = block->lines.get();
      const LineStart* records = static_cast<const LineStart*>(UseMemory(ref));
      for (int32_t k = 0, n = GetMemorySize(ref); k < n && records[k].line_flags != kLineTerminator; k++) {
        const LineStart& r = records[k];
        if (!(r.line_flags & (LINE_START | LINE_PAR_START)) || (r.line_flags & LINE_HIDDEN)) continue;
        if (r.bounds.bottom <= r.bounds.top) continue;
        lines++;
        if (r.line_flags & LINE_PAR_START) pars++;
      }
      UnuseMemory(ref);
    }
  }
  block->num_lines = int16_t(std::min(lines, 0x7FFF));
  block->num_pars = int16_t(std::min(pars, 0x7FFF));
  block->block_flags &= uint16_t(~TB_ESTIMATED);
}

// TB_REMIRROR stands for "laid out for the other direction" (sxCheckSystemDirection toggles it), so a
// re-mirror always mirrors, whichever way the direction went. A line mirrors run by run, as a line of
// a right-to-left paragraph is laid out, which undoes itself; the page bounds stand for the wrap.
void sxRemirrorBlock(StylerDocument* doc, Textblock* block) {
  Rectangle page;
  sxShapeBounds(doc->page_area.get(), &page);
  if (block->block_flags & TB_RELAYOUT) {
    const int32_t left = page.left + page.right - block->bounds.right;
    block->bounds.right = page.left + page.right - block->bounds.left;
    block->bounds.left = left;
  } else {
    MemoryRef ref = block->lines.get();
    LineStart* records = static_cast<LineStart*>(UseMemory(ref));
    const int32_t n = GetMemorySize(ref);
    Rectangle bounds{};
    bool have = false;
    int32_t k = 0;
    while (k < n && records[k].line_flags != kLineTerminator) {
      const int32_t end = LineEnd(records, k);
      const ParInfo* par = UseParagraphAt(doc, block->begin + records[k].offset);
      if (par->stored_2 == 0) sxMirrorRuns(&page, records + k, int16_t(end - k));
      UnuseMemory(doc->pars.get());
      for (; k < end; k++) Unite(&bounds, &have, records[k].bounds);
    }
    // last_line is a copy of the last shown record (CopyLastLine).
    int32_t last = std::max(k - 1, 0);
    while (last > 0 && (records[last].line_flags & LINE_HIDDEN)) last--;
    if (k > 0) {
      block->last_line.bounds.left = records[last].bounds.left;
      block->last_line.bounds.right = records[last].bounds.right;
    }
    UnuseMemory(ref);
    if (have) block->bounds = bounds;
  }
  block->block_flags &= uint16_t(~TB_REMIRROR);
}

int32_t sxSelectPointGeometry(StylerDocument*, Textblock* block, SelectPoint* point, Rectangle* line_rect,
                              int16_t* baseline) {
  MemoryRef ref = block->lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(ref));
  const int32_t size = GetMemorySize(ref);
  int32_t index = std::clamp<int32_t>(point->line_index, 0, std::max(size - 1, 0));
  const LineStart& record = records[index];
  const int32_t h = record.bounds.left + point->caret_h;
  if (line_rect) {
    int32_t first = index;
    if (record.line_flags != kLineTerminator) first = LineBegin(records, index);
    int32_t last = record.line_flags == kLineTerminator ? index : LineEnd(records, first) - 1;
    *line_rect = Rectangle{records[first].bounds.top, records[first].bounds.left, records[last].bounds.bottom,
                           records[last].bounds.right};
  }
  if (baseline) *baseline = record.baseline;
  UnuseMemory(ref);
  return h;
}

int32_t sxLineProcCalls() { return gLineProcCalls; }
void sxResetLineProcCalls() { gLineProcCalls = 0; }

}  // namespace textengine
