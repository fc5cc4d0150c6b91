/*
 * Turns text ranges into the shapes and rectangles that highlight or enclose them. A range is a
 * pair of select points; a stale point is located first, which ties it to a line record of its
 * text block. LineAt then lays the block out and copies the visual line, and AddLine turns that
 * copy into rectangles, run by run where directions mix. sxHiliteRange joins the first line, the
 * containers between and the last line. The selection's shape is built from its pairs, less the
 * styles that are never highlighted.
 */
#include "textengine/drawing/highlight.h"

#include <algorithm>
#include <vector>

#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/document/containers.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/text_direction.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

constexpr uint16_t kBlockNeedsLayout = TB_REBUILD | TB_REMIRROR;

// Everything but the offset is zero, so the point means nothing until a locate call has filled in
// its line and caret.
SelectPoint StalePoint(int32_t offset) {
  SelectPoint p{};
  p.offset = offset;
  p.select_flags = SELECT_STALE;
  return p;
}

// The flags must equal the terminator value exactly. A list without one gives n, so the result can
// serve as the record count either way.
int32_t TerminatorOf(const LineStart* r, int32_t n) {
  int32_t k = 0;
  while (k < n && r[k].line_flags != kLineTerminator) k++;
  return k;
}

bool RightToLeft(const LineStart& piece) { return (piece.line_flags & LINE_RIGHT_TO_LEFT) != 0; }

// One visual line: its pieces copied out of the block's line list, with where it lies in the text.
struct VisualLine {
  int16_t block = 0;
  int32_t block_begin = 0;
  uint16_t block_flags = 0;
  int32_t first = 0;  // record index of the first piece
  int32_t records = 0;  // the block's records before its terminator
  // Copies, not pointers, because the block's line list is released before the line is handed
  // back.
  std::vector<LineStart> pieces;
  int32_t begin = 0, end = 0;  // document offsets of the line
  Rectangle rect{0, 0, 0, 0};
  int32_t container = 0;

  bool empty() const { return pieces.empty(); }
  // The index among pieces of record k (clamped to the line).
  int32_t PieceOf(int32_t k) const {
    return std::clamp<int32_t>(k - first, 0, std::max<int32_t>(int32_t(pieces.size()) - 1, 0));
  }
  int32_t PieceBegin(int32_t i) const { return block_begin + pieces[size_t(i)].offset; }
  int32_t PieceEnd(int32_t i) const {
    return size_t(i) + 1 < pieces.size() ? block_begin + pieces[size_t(i) + 1].offset : end;
  }
};

// The visual line holding record k of block index (laid out on the way).
VisualLine LineAt(StylerDocument* doc, int16_t index, int32_t k) {
  VisualLine v;
  Textblock* block = static_cast<Textblock*>(UseMemoryRecordAt(doc->textblocks.get(), index, 0, 1));
  // Layout runs before the block's fields and line list are read, because it may rebuild them.
  sxLayOutTextblock(doc, block, nullptr, 0);
  v.block = index;
  v.block_begin = block->begin;
  v.block_flags = block->block_flags;
  const int32_t block_end = block->end;
  MemoryRef lines = block->lines.get();
  const LineStart* r = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t t = TerminatorOf(r, GetMemorySize(lines));
  v.records = t;
  if (t > 0) {
    k = std::clamp<int32_t>(k, 0, t - 1);
    // f and l spread out from k to the records flagged as the line's start and end, and stop at
    // the list's bounds if a flag is absent.
    int32_t f = k, l = k;
    while (f > 0 && !(r[f].line_flags & LINE_START)) f--;
    while (l + 1 < t && !(r[l].line_flags & LINE_END)) l++;
    v.first = f;
    v.pieces.assign(r + f, r + l + 1);
    v.begin = block->begin + r[f].offset;
    // With the block at 100 and records at offsets 0, 10 and 20, a line holding only the second
    // runs from 110 to 120. The block's last line ends where the block ends.
    v.end = l + 1 < t ? block->begin + r[l + 1].offset : block_end;
    v.rect = r[f].bounds;
    // The top stays that of the first piece; only the other three edges stretch.
    for (int32_t i = f + 1; i <= l; i++) {
      v.rect.left = std::min(v.rect.left, r[i].bounds.left);
      v.rect.right = std::max(v.rect.right, r[i].bounds.right);
      v.rect.bottom = std::max(v.rect.bottom, r[i].bounds.bottom);
    }
    v.container = r[f].container;
  }
  UnuseMemory(lines);
  UnuseMemory(doc->textblocks.get());
  return v;
}

int16_t BlockIndexOf(StylerDocument* doc, int32_t offset, int16_t lay_out) {
  int16_t index = 0;
  // The lookup leaves the block list in use, so it is released here once the index is known.
  sxLocateTextblock(doc, offset, &index, lay_out, lay_out);
  UnuseMemory(doc->textblocks.get());
  return index;
}

// The visual line of a located point.
VisualLine LineOfPoint(StylerDocument* doc, const SelectPoint& p) {
  // The point must be located already, as its line_index counts records within the block that
  // holds its offset.
  return LineAt(doc, BlockIndexOf(doc, p.offset, 1), p.line_index);
}

int32_t CaretX(const VisualLine& line, const SelectPoint& p) {
  return line.pieces[size_t(line.PieceOf(p.line_index))].bounds.left + p.caret_h;
}

void Extent(const VisualLine& line, int32_t from, int32_t to, int32_t* left, int32_t* right) {
  *left = line.pieces[size_t(from)].bounds.left;
  *right = line.pieces[size_t(from)].bounds.right;
  // Pieces follow text order, which need not run from left to right on screen, hence the min and
  // max.
  for (int32_t i = from + 1; i <= to; i++) {
    *left = std::min(*left, line.pieces[size_t(i)].bounds.left);
    *right = std::max(*right, line.pieces[size_t(i)].bounds.right);
  }
}

// The last piece of the run that starts at piece i, and the first of the run that ends at piece i.
int32_t RunLast(const VisualLine& line, int32_t i) {
  const bool rtl = RightToLeft(line.pieces[size_t(i)]);
  while (size_t(i) + 1 < line.pieces.size() && RightToLeft(line.pieces[size_t(i) + 1]) == rtl) i++;
  return i;
}
int32_t RunFirst(const VisualLine& line, int32_t i) {
  const bool rtl = RightToLeft(line.pieces[size_t(i)]);
  while (i > 0 && RightToLeft(line.pieces[size_t(i) - 1]) == rtl) i--;
  return i;
}

void AddRect(Shape result, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  // Callers pass the two sides in either order, since right-to-left text gives them reversed. A
  // rectangle without width or height adds nothing.
  Rectangle r{top, std::min(left, right), bottom, std::max(left, right)};
  if (r.top >= r.bottom || r.left >= r.right) return;
  sxAddRectToShape(result, &r);
}

int16_t ParagraphDirectionAt(StylerDocument* doc, int32_t offset) {
  const ParInfo* par = UseParagraphAt(doc, std::clamp(offset, 0, doc->text_size));
  const int16_t direction = sxParagraphDirection(doc->globals.get(), par);
  UnuseMemory(doc->pars.get());
  return direction;
}

// The visible area's bounds in document coordinates.
Rectangle VisInDocument(StylerDocument* doc) {
  Rectangle vis;
  sxShapeBounds(doc->vis_area.get(), &vis);
  sxOffsetRect(&vis, doc->logical_scroll.h, doc->logical_scroll.v);
  return vis;
}

bool FillsToVis(const StylerDocument* doc) { return (doc->doc_info.info_flags & kInfoHiliteToVisEdges) != 0; }

// The end offset of the first line of the block after index, laid out; -1 when there is none.
int32_t NextBlockFirstLineEnd(StylerDocument* doc, int16_t index) {
  if (index + 1 >= GetMemorySize(doc->textblocks.get())) return -1;
  const VisualLine next = LineAt(doc, int16_t(index + 1), 0);
  return next.empty() ? -1 : next.end;
}

// The rectangles of one visual line (see sxAddLineHilite).
void AddLine(StylerDocument* doc, Shape result, const VisualLine& line, const SelectPoint* begin,
             const SelectPoint* end, int32_t top, const Rectangle& container, int32_t end_offset) {
  if (line.empty()) return;
  const int32_t n = int32_t(line.pieces.size());
  // A null begin or end means that the range comes in from an earlier line or runs on to a later
  // one; the line's own bounds then stand in for it.
  int32_t bp = 0, ep = n - 1, bx = 0, ex = 0, boff = line.begin, eoff = line.end;
  if (begin) {
    bp = line.PieceOf(begin->line_index);
    bx = CaretX(line, *begin);
    boff = begin->offset;
  } else {
    int32_t l = 0, r = 0;
    Extent(line, 0, RunLast(line, 0), &l, &r);
    // A right-to-left run starts at its right edge, others at their left. For the line's end
    // below, the sides swap.
    bx = RightToLeft(line.pieces[0]) ? r : l;
  }
  if (end) {
    ep = line.PieceOf(end->line_index);
    ex = CaretX(line, *end);
    eoff = end->offset;
  } else {
    int32_t l = 0, r = 0;
    Extent(line, RunFirst(line, n - 1), n - 1, &l, &r);
    ex = RightToLeft(line.pieces[size_t(n - 1)]) ? l : r;
  }
  // Equal offsets leave before any fill, so an empty range or an empty line adds no rectangle.
  if (boff == eoff) return;
  const int32_t bottom = line.pieces[size_t(bp)].bounds.bottom;

  // Pieces of such a block are highlighted one by one, with only the first and last cut at the
  // carets. The fill to the container's right edge reaches down to the lowest piece.
  if (line.block_flags & TB_PIECES_APART) {
    int32_t lowest = bottom;
    for (int32_t k = bp; k <= ep; k++) {
      const Rectangle& piece = line.pieces[size_t(k)].bounds;
      AddRect(result, top, k == bp ? bx : piece.left, bottom, k == ep ? ex : piece.right);
      lowest = std::max(lowest, piece.bottom);
    }
    if (!end) AddRect(result, top, line.pieces[size_t(ep)].bounds.right, lowest, container.right);
    return;
  }

  const bool rtl = ParagraphDirectionAt(doc, boff) < 0;
  // Trailing fill, from the line's last run to the container's far edge.
  if (!end) {
    bool stop = false;
    // A line that continues into the next block gets no fill when the range ends inside that
    // block's first line. If that line ends at 180, an end offset of 150 stops the fill and one of
    // 200 does not.
    if (line.pieces[size_t(ep)].line_flags & LINE_CONTINUES) {
      const int32_t next_end = NextBlockFirstLineEnd(doc, line.block);
      stop = next_end >= 0 && end_offset < next_end;
    }
    if (!stop) {
      int32_t l = 0, r = 0;
      Extent(line, RunFirst(line, n - 1), n - 1, &l, &r);
      if (rtl)
        AddRect(result, top, container.left, bottom, l);
      else
        AddRect(result, top, r, bottom, container.right);
    }
  }
  // Leading fill, from the container's (or the visible area's) near edge to the line's start.
  if (FillsToVis(doc)) {
    if (bp == 0) {
      const Rectangle vis = VisInDocument(doc);
      if (rtl)
        AddRect(result, top, line.rect.right, bottom, vis.right);
      else
        AddRect(result, top, vis.left, bottom, line.rect.left);
    }
  } else if (!begin) {
    // Without a begin the range came from an earlier line, so the margin before the text is
    // highlighted too.
    if (rtl)
      AddRect(result, top, line.rect.right, bottom, container.right);
    else
      AddRect(result, top, container.left, bottom, line.rect.left);
  }
  // The selected text.
  if (boff == line.PieceBegin(bp) && eoff == line.PieceEnd(ep) && bp == 0 && ep == n - 1) {
    // A wholly covered line is one rectangle from the container's left edge, so its runs need no
    // splitting.
    AddRect(result, top, container.left, bottom, line.rect.right);
    return;
  }
  const int32_t begin_run_last = RunLast(line, bp);
  if (ep <= begin_run_last) {
    AddRect(result, top, bx, bottom, ex);
    return;
  }
  // Across runs the range can break up on screen. With a left-to-right run at 0 to 100 and a
  // right-to-left one at 100 to 200, carets at 60 and 150 give the rectangles 60 to 100 and 150 to
  // 200.
  int32_t l = 0, r = 0;
  Extent(line, bp, begin_run_last, &l, &r);
  AddRect(result, top, bx, bottom, RightToLeft(line.pieces[size_t(bp)]) ? l : r);
  const int32_t end_run_first = RunFirst(line, ep);
  // Runs strictly between the begin's and the end's are covered whole.
  for (int32_t k = begin_run_last + 1; k < end_run_first;) {
    const int32_t last = RunLast(line, k);
    Extent(line, k, last, &l, &r);
    AddRect(result, top, l, bottom, r);
    k = last + 1;
  }
  Extent(line, end_run_first, ep, &l, &r);
  AddRect(result, top, RightToLeft(line.pieces[size_t(ep)]) ? r : l, bottom, ex);
}

Rectangle FillRect(StylerDocument* doc, int32_t container) {
  return FillsToVis(doc) ? VisInDocument(doc) : sxRepeatedContainerRect(doc, container);
}

// The container of the line after the line (the next block's first line after its block's last).
int32_t NextLineContainer(StylerDocument* doc, const VisualLine& line) {
  const int32_t after = line.first + int32_t(line.pieces.size());
  if (after < line.records) return LineAt(doc, line.block, after).container;
  if (line.block + 1 < GetMemorySize(doc->textblocks.get())) {
    const VisualLine next = LineAt(doc, int16_t(line.block + 1), 0);
    if (!next.empty()) return next.container;
  }
  // With no next line to ask, the line's own container is the answer.
  return line.container;
}

// The range's highlight laid out only down to the visible bottom: the end lies in a block after the
// next one that still needs layout.
bool HiliteLazily(StylerDocument* doc, Shape result, SelectPoint* b, SelectPoint* e) {
  // Each false return comes before the first rectangle is added, so the caller can go on the full
  // way with result untouched.
  if (!(e->select_flags & SELECT_STALE)) return false;
  if (sxNumRectsInShape(doc->page_area.get()) > 1) return false;
  const int16_t begin_block = BlockIndexOf(doc, b->offset, 1);
  // Looked up without layout, so that the flags tested below still show whether the block needs
  // it.
  const int16_t end_block = BlockIndexOf(doc, e->offset, 0);
  if (end_block <= begin_block + 1) return false;
  Textblock end_record;
  GetMemoryRecord(doc->textblocks.get(), end_block, &end_record);
  if (!(end_record.block_flags & kBlockNeedsLayout)) return false;

  const VisualLine first = LineOfPoint(doc, *b);
  if (first.empty()) return false;
  const Rectangle vis = VisInDocument(doc);
  AddLine(doc, result, first, b, nullptr, first.rect.top, sxRepeatedContainerRect(doc, first.container), e->offset);
  Textblock block;
  // Copied only after LineOfPoint has laid the block out, so that its bounds are current.
  GetMemoryRecord(doc->textblocks.get(), begin_block, &block);
  Rectangle c = sxRepeatedContainerRect(doc, first.container);
  AddRect(result, first.rect.bottom, c.left, block.bounds.bottom, c.right);
  int32_t previous_bottom = block.bounds.bottom;
  // With the visible bottom at 500 and blocks ending at 200, 400 and 600, the third is still added
  // and the loop then stops. The end point is located only if its own block is reached, so blocks
  // further down stay without layout.
  for (int16_t k = int16_t(begin_block + 1); k <= end_block && previous_bottom <= vis.bottom; k++) {
    const VisualLine top_line = LineAt(doc, k, 0);  // lays the block out
    GetMemoryRecord(doc->textblocks.get(), k, &block);
    if (top_line.empty()) continue;
    c = sxRepeatedContainerRect(doc, top_line.container);
    if (k == end_block) {
      sxLocateSelectPoint(doc, e);
      const VisualLine last = LineOfPoint(doc, *e);
      AddRect(result, block.bounds.top, c.left, last.rect.top, c.right);
      AddLine(doc, result, last, nullptr, e, last.rect.top, sxRepeatedContainerRect(doc, last.container), e->offset);
      break;
    }
    AddRect(result, block.bounds.top, c.left, block.bounds.bottom, c.right);
    previous_bottom = block.bounds.bottom;
  }
  return true;
}

bool Stale(const SelectPoint& p) { return (p.select_flags & SELECT_STALE) != 0; }

}  // namespace

void sxAddLineHilite(StylerDocument* doc, Textblock* block, Shape result, SelectPoint* begin, SelectPoint* end,
                     int32_t top, const Rectangle* container, int32_t end_offset) {
  const SelectPoint* p = begin ? begin : end;
  if (!p || !block) return;
  // A block with no text is looked up by the point's offset instead of its own begin. When both
  // points are given, the begin supplies the line.
  const int16_t index = BlockIndexOf(doc, block->begin == block->end ? p->offset : block->begin, 0);
  const VisualLine line = LineAt(doc, index, p->line_index);
  AddLine(doc, result, line, begin, end, top, *container, end_offset);
}

void sxHiliteRange(StylerDocument* doc, Shape result, SelectPoint* pair) {
  // These are copies, so the caller's points keep their order and their stale flags.
  SelectPoint b = pair[0], e = pair[1];
  if (e.offset < b.offset) std::swap(b, e);
  sxLocateIfStale(doc, &b);
  // The lazy path applies only while the end is still stale, so it is tried before e is located.
  if (!(b.select_flags & SELECT_COLUMN) && HiliteLazily(doc, result, &b, &e)) return;
  sxLocateIfStale(doc, &e);
  const VisualLine lb = LineOfPoint(doc, b), le = LineOfPoint(doc, e);
  if (lb.empty() || le.empty()) return;
  if (b.select_flags & SELECT_COLUMN) {
    AddRect(result, lb.rect.top, b.point_h, le.rect.bottom, e.point_h);
    return;
  }
  if (lb.block == le.block && lb.first == le.first) {
    AddLine(doc, result, lb, &b, &e, lb.rect.top, sxRepeatedContainerRect(doc, lb.container), e.offset);
    return;
  }
  AddLine(doc, result, lb, &b, nullptr, lb.rect.top, sxRepeatedContainerRect(doc, lb.container), e.offset);
  // There is nothing to fill when the end line starts exactly where the begin line stops, in the
  // same container.
  if (le.rect.top != lb.rect.bottom || le.container != lb.container) {
    const int32_t next = NextLineContainer(doc, lb);
    for (int32_t c = next; c <= le.container && c - next < kMaxShapeParts; c++) {
      const Rectangle rect = FillRect(doc, c);
      // Suppose the begin line ends at 300 in container 1 with more lines below it, and the end
      // line starts at 80 in container 3. The fill is then 300 to the bottom of 1, all of 2, and
      // the top of 3 down to 80.
      const int32_t top = (c == next && c == lb.container) ? lb.rect.bottom : rect.top;
      const int32_t bottom = c == le.container ? le.rect.top : rect.bottom;
      AddRect(result, top, rect.left, bottom, rect.right);
    }
  }
  AddLine(doc, result, le, nullptr, &e, le.rect.top, sxRepeatedContainerRect(doc, le.container), e.offset);
}

void sxRepeatedPartRect(StylerDocument* doc, Shape parts, int16_t n, Rectangle* out) {
  LongPoint repeat{0, 0};
  const int16_t part = sxPageRepeatOffset(doc, n, &repeat);
  *out = Rectangle{0, 0, 0, 0};
  // The parts start at record 1. A null shape or a part outside it leaves the zero rectangle,
  // which is still moved by the repeat offset.
  if (parts && part >= 0 && part < sxNumRectsInShape(parts)) GetMemoryRecord(parts, part + 1, out);
  sxOffsetRect(out, repeat.h, repeat.v);
}

void sxColumnEdges(StylerDocument* doc, SelectPoint* pair) {
  SelectPoint* low = pair[0].offset <= pair[1].offset ? &pair[0] : &pair[1];
  int32_t a = 0, b = 0;
  // An empty unit on the lower point means that the column runs between the two caret positions.
  // Otherwise it takes in the whole unit at each end.
  if (low->unit_begin == low->unit_end) {
    for (int i = 0; i < 2; i++) {
      SelectPoint p = StalePoint(pair[i].offset);
      sxLocateSelectPoint(doc, &p);
      const VisualLine line = LineOfPoint(doc, p);
      (i == 0 ? a : b) = line.empty() ? 0 : CaretX(line, p);
    }
    pair[0].point_h = std::min(a, b);
    pair[1].point_h = std::max(a, b);
    // Equal carets would give a rectangle without width, which AddRect drops; at 50 the column
    // becomes 49 to 51.
    if (a == b) {
      pair[0].point_h--;
      pair[1].point_h++;
    }
    return;
  }
  Rectangle joined{0, 0, 0, 0};
  for (int i = 0; i < 2; i++) {
    const int32_t unit[2] = {pair[i].unit_begin, pair[i].unit_end};
    Rectangle r;
    sxTextRectOf(doc, unit, 0, 0, &r);
    if (i == 0)
      joined = r;
    else
      sxUnionRect(&joined, &r, &joined);
  }
  pair[0].point_h = joined.left;
  pair[1].point_h = joined.right;
}

Shape sxStandardHiliteShapeProc(StylerDocument* doc, SelectPoint* pairs, int16_t num_pairs, Shape result) {
  sxSetShapeRect(result, nullptr);
  for (int16_t i = 0; i < num_pairs; i++) {
    SelectPoint* pair = pairs + 2 * i;
    if (pair[0].select_flags & SELECT_COLUMN) {
      // Staleness is noted before the points are located. The edges are worked out again only for
      // a pair that was stale, and stay in its point_h for later calls.
      const bool stale = Stale(pair[0]) || Stale(pair[1]);
      sxLocateIfStale(doc, &pair[0]);
      sxLocateIfStale(doc, &pair[1]);
      if (stale) sxColumnEdges(doc, pair);
    }
    sxHiliteRange(doc, result, pair);
  }
  return result;
}

void sxSelectionHiliteShape(StylerDocument* doc, SelectPoint* pairs, int16_t num_pairs, Shape result) {
  if (num_pairs <= 0) {
    sxSetShapeRect(result, nullptr);
    return;
  }
  Hook<kHiliteShapeProc>(doc)(doc, pairs, num_pairs, result);
  // The ranges of never-highlighted styles that meet a pair.
  std::vector<SelectPoint> never;
  MemoryRef runs = doc->style_runs.get();
  MemoryRef styles = doc->styles.get();
  const int32_t num_runs = GetMemorySize(runs), num_styles = GetMemorySize(styles);
  for (int32_t i = 0; i < num_runs; i++) {
    StyleRun run;
    GetMemoryRecord(runs, i, &run);
    // Runs are taken in offset order, so the first one at or past the text's end finishes the
    // walk.
    if (run.offset >= doc->text_size) break;
    if (run.index >= num_styles) continue;
    StyleInfo style;
    GetMemoryRecord(styles, run.index, &style);
    if (!(style.class_bits & kClassNeverHighlighted)) continue;
    int32_t run_end = doc->text_size;
    if (i + 1 < num_runs) {
      StyleRun next;
      GetMemoryRecord(runs, i + 1, &next);
      run_end = std::min(next.offset, doc->text_size);
    }
    for (int16_t k = 0; k < num_pairs; k++) {
      const int32_t pb = std::min(pairs[2 * k].offset, pairs[2 * k + 1].offset);
      const int32_t pe = std::max(pairs[2 * k].offset, pairs[2 * k + 1].offset);
      // The test is inclusive: a run at 20 to 30 counts for a pair that ends at 20. The break
      // keeps a run that meets several pairs from being listed more than once.
      if (run.offset <= pe && pb <= run_end) {
        never.push_back(StalePoint(run.offset));
        never.push_back(StalePoint(run_end));
        break;
      }
    }
  }
  if (never.empty()) return;
  MemoryGlobals* g = doc->globals->mem_globals.get();
  Shape cut = sxRectToShape(g, nullptr), rest = sxRectToShape(g, nullptr);
  // The cut comes from the same hook as the highlight, so a replaced proc shapes both alike. The
  // pair count is capped to fit its 16-bit parameter.
  Hook<kHiliteShapeProc>(doc)(doc, never.data(), int16_t(std::min<size_t>(never.size() / 2, 0x7FFF)), cut);
  // The difference is built in a third shape and copied back, because the caller holds result
  // itself.
  sxDiffShape(cut, result, rest);
  MemoryCopy(rest, result);
  sxDisposeShape(cut);
  sxDisposeShape(rest);
}

void sxUpdateHiliteShape(StylerDocument* doc) {
  Shape hilite = doc->hilite_shape.get();
  if (!hilite) return;
  if (doc->num_selections == 0) {
    sxSetShapeRect(hilite, nullptr);
    return;
  }
  MemoryRef list = doc->select_list.get();
  // Clearing the low bit leaves whole pairs only: a list of 5 points counts as 4.
  const int32_t count = std::min<int32_t>(2 * doc->num_selections, GetMemorySize(list) & ~1);
  SelectPoint* points = static_cast<SelectPoint*>(UseMemory(list));
  bool stale = false;
  for (int32_t i = 0; i < count && !stale; i++) stale = Stale(points[i]);
  // A shape that is not empty and whose points are all current is kept as it stands. The list
  // stays in use during the call because points lies inside it.
  if (stale || sxEmptyShape(hilite)) sxSelectionHiliteShape(doc, points, int16_t(count / 2), hilite);
  UnuseMemory(list);
}

void sxRangeRect(StylerDocument* doc, const int32_t* range, Rectangle* out, int16_t* baseline) {
  SelectPoint b = StalePoint(std::clamp(std::min(range[0], range[1]), 0, doc->text_size));
  SelectPoint e = StalePoint(std::clamp(std::max(range[0], range[1]), 0, doc->text_size));
  sxLocateSelectPoint(doc, &b);
  sxLocateSelectPoint(doc, &e);
  const VisualLine lb = LineOfPoint(doc, b);
  if (lb.empty()) return;
  // The offset between two lines belongs to both. For a line from 10 to 20 and the range 12 to 20,
  // the end is located again as this line's end, which keeps the next line out of the rectangle.
  if (e.offset == lb.end && e.offset != doc->text_size && e.offset != b.offset) {
    e.select_flags |= SELECT_LINE_END;
    sxLocateSelectPoint(doc, &e);
  }
  Rectangle r = lb.rect;
  r.left = CaretX(lb, b);
  // A baseline that is already set stays, so across several ranges the first one to set it
  // decides.
  if (baseline && *baseline == 0) *baseline = lb.pieces[size_t(lb.PieceOf(b.line_index))].baseline;
  const VisualLine le = LineOfPoint(doc, e);
  if (le.empty() || (le.block == lb.block && le.rect.top == lb.rect.top)) {
    r.right = le.empty() ? r.left : CaretX(le, e);
  } else {
    // Every line record from the begin's to the end's, the end's own only up to the end.
    for (int16_t k = lb.block; k <= le.block; k++) {
      Textblock* block = static_cast<Textblock*>(UseMemoryRecordAt(doc->textblocks.get(), k, 0, 1));
      sxLayOutTextblock(doc, block, nullptr, 0);
      MemoryRef lines = block->lines.get();
      const LineStart* rec = static_cast<const LineStart*>(UseMemory(lines));
      const int32_t t = TerminatorOf(rec, GetMemorySize(lines));
      // line_index counts within one block, so it limits the records only in the begin's and the
      // end's own blocks.
      const int32_t from = k == lb.block ? b.line_index : 0;
      const int32_t to = k == le.block ? std::min<int32_t>(e.line_index, t - 1) : t - 1;
      for (int32_t i = from; i <= to && i < t; i++) {
        Rectangle piece = rec[i].bounds;
        if (k == le.block && i == e.line_index) piece.right = piece.left + e.caret_h;
        r.top = std::min(r.top, piece.top);
        r.bottom = std::max(r.bottom, piece.bottom);
        r.left = std::min(r.left, piece.left);
        r.right = std::max(r.right, piece.right);
      }
      UnuseMemory(lines);
      UnuseMemory(doc->textblocks.get());
    }
  }
  // An all-zero rectangle means that nothing has been gathered yet; it is replaced so that the
  // origin does not become part of the result.
  if (out->top == 0 && out->left == 0 && out->bottom == 0 && out->right == 0)
    *out = r;
  else
    sxUnionRect(out, &r, out);
}

int16_t sxTextRectOf(StylerDocument* doc, const int32_t* range, int16_t want_scroll, int16_t want_scaled,
                     Rectangle* out) {
  // The port hook brackets the measuring, so a new early return must not skip the closing call at
  // the end.
  Hook<kPortProc>(doc)(doc, kOpenBracket, &doc->device, &doc->page_color);
  *out = Rectangle{0, 0, 0, 0};
  int16_t baseline = 0;
  SelectPair pair{0, 0};
  if (range) pair = SelectPair{std::min(range[0], range[1]), std::max(range[0], range[1])};
  MemoryRef list = sxSelectionRanges(doc, range ? &pair : nullptr, 0, 0);
  if (list) {
    for (int32_t i = 0, n = GetMemorySize(list); i < n; i++) {
      SelectPair p;
      GetMemoryRecord(list, i, &p);
      const int32_t r[2] = {p.begin, p.end};
      sxRangeRect(doc, r, out, &baseline);
    }
    DisposeMemory(list);
  } else {
    // An empty range: the line at the offset, as wide as the caret.
    int32_t at = pair.begin;
    if (!range) {
      SelectPoint first;
      GetMemoryRecord(doc->select_list.get(), 0, &first);
      at = first.offset;
    }
    const int32_t r[2] = {at, at};
    sxRangeRect(doc, r, out, &baseline);
  }
  // The scroll offset is taken out before the view scale is applied, so the scale works on
  // scrolled coordinates.
  if (want_scroll) sxOffsetRect(out, WrapNeg(doc->logical_scroll.h), WrapNeg(doc->logical_scroll.v));
  if (want_scaled && doc->view_scale.scale) sxScaleRect(&doc->view_scale, nullptr, out);
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
  return baseline;
}

int16_t sxTextRect(StylerRef ref, const int32_t* range, int16_t want_scroll, int16_t want_scaled, Rectangle* out) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) {
    // Without a document the caller still gets an empty rectangle and a baseline of 0.
    if (out) *out = Rectangle{0, 0, 0, 0};
    return 0;
  }
  const int16_t baseline = sxTextRectOf(doc, range, want_scroll, want_scaled, out);
  UnuseDocument(ref);
  return baseline;
}

}  // namespace textengine
