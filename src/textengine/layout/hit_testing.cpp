/*
 * Turns places on the page into text offsets, and tells which areas of a view a point lies in. A
 * point is narrowed to blocks, then to a visual line, then to a piece, by how much each rectangle
 * would have to grow to hold it; the character edge is then chosen from the measured positions.
 * Blocks are laid out before they are judged, and the block list stays in use while pointers into
 * it are held. Selecting by shape works the other way round: it cuts line rectangles with the
 * shape and asks the point hook for an offset where a cut falls inside a piece.
 */
#include "textengine/layout/hit_testing.h"

#include <algorithm>
#include <climits>

#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/block_layout.h"
#include "textengine/document/containers.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/text_direction.h"
#include "textengine/styles/justify.h"
#include "textengine/styles/style_runs.h"

namespace textengine {
namespace {

// A style whose class bits hold this is hit by whole characters.
constexpr uint32_t kClassWholeCharHits = kClassMarkSelectPoints;
// Document attribute: a paragraph break followed by a line break counts as one break.
constexpr int32_t kAttrPairedBreaks = 0x00000002;
// Block flag: a visual line's vertical extent is that of all its pieces, not its first.
constexpr uint16_t kBlockPieceExtent = 0x1000;
// A line that ends with one of these characters does not offer the place after it.
constexpr uint16_t kEndsWithBreak = LINE_ENDS_LINE_BREAK | LINE_ENDS_PAR | LINE_PAGE_BREAK | LINE_CONTAINER_BREAK;
// Blocks without lines, past the containers or still waiting to be rebuilt have no line records to
// test.
constexpr uint16_t kHitSkipBlock = TB_NO_LINES | TB_OVERFLOW | TB_REBUILD;

// The growth g (pixels on each side) that r needs to hold point, 0 when it already does.
int64_t GrowthV(const Rectangle& r, const LongPoint& p) {
  // The bottom edge is exclusive, hence the + 1: with bottom 100, a point at 100 needs one pixel
  // of growth and a point at 99 none. The 64-bit arithmetic keeps far-off coordinates from
  // overflowing.
  return std::max<int64_t>({0, int64_t(r.top) - p.v, int64_t(p.v) - r.bottom + 1});
}
int64_t GrowthH(const Rectangle& r, const LongPoint& p) {
  return std::max<int64_t>({0, int64_t(r.left) - p.h, int64_t(p.h) - r.right + 1});
}
// The least k for which r grown by 8k on every side holds point.
int64_t Steps8(const Rectangle& r, const LongPoint& p) { return (std::max(GrowthV(r, p), GrowthH(r, p)) + 7) / 8; }

bool EndsLine(const LineStart& r) { return (r.line_flags & LINE_END) != 0; }

// The part that holds a line's container, moved to its repetition; false when the page area has none.
bool ContainerPart(StylerDocument* doc, int32_t container, Rectangle* out) {
  Shape page = doc->page_area.get();
  LongPoint repeat{0, 0};
  const int16_t part = sxPageRepeatOffset(doc, container, &repeat);
  // A missing page area or a part number outside the shape is a normal answer here, and the caller
  // falls back to the line's own bounds.
  if (!page || part < 0 || part >= sxNumRectsInShape(page)) return false;
  // Part n is stored in record n + 1 of the shape.
  GetMemoryRecord(page, part + 1, out);
  sxOffsetRect(out, repeat.h, repeat.v);
  return true;
}

// Memo of the last container's part: the lines of a block mostly share one.
struct PartMemo {
  // -1 stands for nothing looked up yet. A failed lookup is remembered as well, through found, so
  // it is not repeated for the following lines.
  int32_t container = -1;
  bool found = false;
  Rectangle part{};
};

// A visual line's test rectangle: the container's part across, its first piece (or, with
// kBlockPieceExtent, all its pieces) down.
Rectangle LineTestRect(StylerDocument* doc, const Textblock& block, const LineStart* records, int32_t first,
                       int32_t end, PartMemo* memo) {
  Rectangle r = records[first].bounds;
  if (block.block_flags & kBlockPieceExtent) {
    for (int32_t k = first + 1; k < end; k++) {
      r.top = std::min(r.top, records[k].bounds.top);
      r.bottom = std::max(r.bottom, records[k].bounds.bottom);
    }
  }
  if (memo->container != records[first].container) {
    memo->container = records[first].container;
    memo->found = ContainerPart(doc, memo->container, &memo->part);
  }
  if (memo->found) {
    // Taking the container's full width lets a point beside a short or indented line still fall in
    // that line.
    r.left = memo->part.left;
    r.right = memo->part.right;
  } else {
    // Without a part, the line reaches across the union of its pieces, which may come in any
    // left-to-right order.
    for (int32_t k = first + 1; k < end; k++) {
      r.left = std::min(r.left, records[k].bounds.left);
      r.right = std::max(r.right, records[k].bounds.right);
    }
  }
  return r;
}

// One past the last piece of the visual line that starts at first.
int32_t LineEndOf(const LineStart* records, int32_t count, int32_t first) {
  // The answer is at least first + 1, so a loop stepping from line to line always advances.
  int32_t k = first;
  while (k + 1 < count && records[k].line_flags != kLineTerminator && !EndsLine(records[k]) &&
         records[k + 1].line_flags != kLineTerminator && !(records[k + 1].line_flags & LINE_START))
    k++;
  return k + 1;
}

// Whether a block can be hit, laying it out first.
bool HitBlock(StylerDocument* doc, Textblock* block) {
  // Layout comes first because it changes the flags and the line list tested next. A list of one
  // record holds no line, just the terminator, so more than one is required.
  sxLayOutTextblock(doc, block, nullptr, 0);
  return !(block->block_flags & kHitSkipBlock) && block->lines.get() && GetMemorySize(block->lines.get()) > 1;
}

// Moves offset off hidden text (with attribute 0x40): to the start of the first style run after it that
// is not hidden, or the text end.
int32_t StepOffHidden(StylerDocument* doc, int32_t offset) {
  // An offset at or past the text end has no style run to leave and is returned unchanged.
  if (!(doc->attributes & kAttrHideHidden) || offset >= doc->text_size) return offset;
  MemoryRef runs = doc->style_runs.get();
  if (!runs) return offset;
  int32_t index = 0;
  sxFindStyleRun(doc, offset, &index);
  // sxFindStyleRun leaves the run list in use; it is released here, and the runs are then read by
  // copying records.
  UnuseMemory(runs);
  const int32_t count = GetMemorySize(runs);
  int32_t moved = offset;
  for (;;) {
    // Adjacent hidden runs are crossed one by one: with hidden runs at 10 and 20 and a visible one
    // at 30, offset 12 moves to 20 and then to 30.
    const StyleInfo* style = sxStyleAtOffset(doc, moved);
    const bool hidden = style->styles[kHidden] != 0;
    UnuseMemory(doc->styles.get());
    if (!hidden) break;
    StyleRun next{};
    if (++index >= count) return doc->text_size;
    GetMemoryRecord(runs, index, &next);
    // A next run that starts at the text end, or fails to advance, ends the search at the text
    // end; this also rules out an endless loop.
    if (next.offset >= doc->text_size || next.offset <= moved) return doc->text_size;
    moved = next.offset;
  }
  return moved;
}

}  // namespace

// Answers block -1 when no block can be hit. Otherwise the nearest line and piece are given even
// if the point lies outside all of them.
void sxFindHitLine(StylerDocument* doc, const LongPoint* point, int16_t* block_index, int16_t* line_index) {
  *block_index = -1;
  *line_index = 0;
  MemoryRef list = doc->textblocks.get();
  const int32_t num_blocks = list ? GetMemorySize(list) : 0;
  if (num_blocks <= 0) return;
  Textblock* blocks = static_cast<Textblock*>(UseMemory(list));
  const LongPoint p = *point;

  // The blocks: those needing the least growth of their bounds, from the first to the last of them.
  int64_t best = INT64_MAX;
  // Several blocks can tie, because growth is counted in steps of 8: a point 3 pixels below one
  // block and 6 above the next needs one step for either. The line test then decides among the
  // whole range.
  int32_t run_first = -1, run_last = -1;
  for (int32_t b = 0; b < num_blocks; b++) {
    Textblock* block = &blocks[b];
    if (!HitBlock(doc, block)) {
      // A block marked as overflowing ends the scan; one that merely has no usable lines is
      // skipped.
      if (block->block_flags & TB_OVERFLOW) break;
      continue;
    }
    const int64_t k = Steps8(block->bounds, p);
    if (k < best) {
      best = k;
      run_first = run_last = b;
    } else if (k == best) {
      run_last = b;
    } else if (best == 0 && block->bounds.top > p.v) {
      // Reached only for a block that needs more growth than the best one, so the range of tied
      // blocks is already complete.
      break;  // the blocks below a hit block need not be laid out
    }
  }
  if (run_first < 0) {
    UnuseMemory(list);
    return;
  }

  // The visual line: the first, in text order, whose test rectangle needs the least growth.
  best = INT64_MAX;
  int32_t hit_block = run_first, hit_first = 0, hit_end = 1;
  PartMemo memo;
  for (int32_t b = run_first; b <= run_last && best > 0; b++) {
    Textblock* block = &blocks[b];
    // The range runs from the first to the last tied block and may include blocks between them
    // that cannot be hit.
    if (block->block_flags & kHitSkipBlock) continue;
    MemoryRef lines = block->lines.get();
    const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
    const int32_t count = GetMemorySize(lines);
    for (int32_t i = 0; i < count && records[i].line_flags != kLineTerminator;) {
      const int32_t end = LineEndOf(records, count, i);
      const int64_t k = Steps8(LineTestRect(doc, *block, records, i, end, &memo), p);
      // The strict comparison keeps the earlier line on a tie. A line that needs no growth ends
      // both loops, through this break and the best > 0 test outside.
      if (k < best) {
        best = k;
        hit_block = b;
        hit_first = i;
        hit_end = end;
        if (k == 0) break;
      }
      i = end;
    }
    UnuseMemory(lines);
  }

  // The piece: the first needing the least growth, 8k across and k down.
  MemoryRef lines = blocks[hit_block].lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  best = INT64_MAX;
  int32_t hit_piece = hit_first;
  for (int32_t k = hit_first; k < hit_end; k++) {
    // Distance across counts in eighths while distance down counts in full: missing by 20 pixels
    // across costs (20 + 7) / 8 = 3 steps, the same as missing by 3 pixels down.
    const int64_t steps = std::max((GrowthH(records[k].bounds, p) + 7) / 8, GrowthV(records[k].bounds, p));
    if (steps < best) {
      best = steps;
      hit_piece = k;
    }
  }
  UnuseMemory(lines);
  UnuseMemory(list);
  *block_index = int16_t(hit_block);
  *line_index = int16_t(hit_piece);
}

// The point is both input and output: it comes back moved into the text bounds, and that moved
// point is what the answer records.
void sxStandardPointProc(StylerDocument* doc, LongPoint* point, int16_t point_flags, SelectPoint* out) {
  *out = SelectPoint{};
  MemoryRef list = doc->textblocks.get();
  const int32_t num_blocks = list ? GetMemorySize(list) : 0;
  Textblock* blocks = num_blocks > 0 ? static_cast<Textblock*>(UseMemory(list)) : nullptr;

  int32_t last_hit = -1;
  // Lays out blocks up to the overflow, so that the document bounds read below are current and the
  // last block with lines is known.
  for (int32_t b = 0; b < num_blocks; b++) {
    if (HitBlock(doc, &blocks[b])) last_hit = b;
    else if (blocks[b].block_flags & TB_OVERFLOW) break;
  }
  // With no line anywhere, the answer keeps its initial values apart from the point, which is not
  // clamped.
  if (last_hit < 0) {
    if (blocks) UnuseMemory(list);
    out->point_v = point->v;
    out->point_h = point->h;
    return;
  }
  // The bounds the point is kept in (the document's, current once the blocks are laid out).
  Rectangle bounds = doc->doc_bounds;
  Shape page_area = doc->page_area.get();
  if (page_area && sxNumRectsInShape(page_area) > 1) {
    if (PagesRepeat(doc)) {
      const Textblock& block = blocks[last_hit];
      MemoryRef lines = block.lines.get();
      const int32_t count = GetMemorySize(lines);
      // The last record is the terminator, so the last real piece is at count - 2. HitBlock
      // accepted this block, which guarantees that record exists.
      LineStart last{};
      GetMemoryRecord(lines, count - 2, &last);
      Rectangle part;
      // On the page that holds the last line, the bounds shrink to that part and end at the line's
      // bottom. A point lower on that page is then treated as below the text.
      if (ContainerPart(doc, last.container, &part) && sxPtInRect(point, &part)) {
        bounds = part;
        bounds.bottom = last.bounds.bottom;
      }
    } else {
      sxShapeBounds(page_area, &bounds);
    }
  }

  // Clamp the point into them.
  const bool rtl = sxSystemDirection(doc->globals.get()) < 0;
  // Empty bounds have no inside to clamp to, so the point is left as it is.
  if (bounds.bottom > bounds.top && bounds.right > bounds.left) {
    // Below the text means its end, so the point goes to the trailing corner; above means the
    // start and the leading corner. In a left-to-right system with bounds 0..200 down and 0..300
    // across, a point at v 250, h 40 becomes 199, 299.
    if (point->v >= bounds.bottom) {
      point->v = bounds.bottom - 1;
      point->h = rtl ? bounds.left + 1 : bounds.right - 1;
    } else if (point->v < bounds.top) {
      point->v = bounds.top + 1;
      point->h = rtl ? bounds.right - 1 : bounds.left + 1;
    }
    if (point->h >= bounds.right) point->h = bounds.right - 1;
    if (point->h < bounds.left) point->h = bounds.left + 1;
    // Needed after the one-pixel insets above: in bounds only one pixel high, top + 1 would
    // already equal the exclusive bottom.
    point->v = std::clamp(point->v, bounds.top, bounds.bottom - 1);
    point->h = std::clamp(point->h, bounds.left, bounds.right - 1);
  }
  out->point_v = point->v;
  out->point_h = point->h;

  int16_t block_index = 0, line_index = 0;
  sxFindHitLine(doc, point, &block_index, &line_index);
  if (block_index < 0) {
    UnuseMemory(list);
    return;
  }
  Textblock* block = &blocks[block_index];
  sxLayOutTextblock(doc, block, nullptr, 0);
  MemoryRef lines = block->lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t num_records = GetMemorySize(lines);
  const LineStart& record = records[line_index];
  const int32_t length = block->end - block->begin;
  out->line_index = uint16_t(line_index);
  out->line_offset = block->begin + record.offset;

  bool whole_chars = (point_flags & kPointWholeChars) != 0;
  if (out->line_offset < doc->text_size) {
    const StyleInfo* style = sxStyleAtOffset(doc, out->line_offset);
    // Such a style forces whole-character hits even when the caller did not ask for them, and the
    // flag tells the caller that it happened.
    if (style->class_bits & kClassWholeCharHits) {
      out->select_flags |= SELECT_IN_CLASS_STYLE;
      whole_chars = true;
    }
    UnuseMemory(doc->styles.get());
  }

  // The empty line after the last character has nothing to measure, so its offset is the text
  // size.
  if (out->line_offset >= doc->text_size) {
    out->offset = doc->text_size;
    out->caret_h = 0;
  } else {
    MemoryRef locs = nullptr, types_ref = nullptr;
    const int32_t* positions = sxBlockCharLocs(doc, block, &locs, &types_ref);
    const int16_t* types = static_cast<const int16_t*>(UseMemory(types_ref));
    // sxBlockCharLocs already returned the types in use. This gives back the second use taken for
    // the pointer, which stays valid until the release after the loop.
    UnuseMemory(types_ref);
    const int32_t begin = record.offset;
    int32_t end = line_index + 1 < num_records && records[line_index + 1].line_flags != kLineTerminator
                      ? records[line_index + 1].offset
                      : length;
    end = std::clamp(end, begin, length);
    const int32_t full_end = end;
    // Keeps a point far to the right in front of the break character. For a piece 40..52 that ends
    // with both break flags, end becomes 50 when paired breaks are on and 51 otherwise.
    if (EndsLine(record) && (record.line_flags & kEndsWithBreak) && end > begin) {
      end--;
      const uint16_t pair = LINE_ENDS_LINE_BREAK | LINE_ENDS_PAR;
      if ((doc->attributes & kAttrPairedBreaks) && (record.line_flags & pair) == pair && end > begin) end--;
    }
    const bool right_to_left = (record.line_flags & LINE_RIGHT_TO_LEFT) != 0;
    // For these pieces the last position is taken from the piece's right edge, because the
    // measured width need not reach it.
    const bool to_right_edge =
        !right_to_left && ((record.line_flags & (LINE_ZERO_WIDTH | LINE_HYPHENATED)) == LINE_ZERO_WIDTH ||
                           (record.line_flags & LINE_TAB));
    const int32_t h = point->h;
    const int32_t width = record.bounds.right - record.bounds.left;
    // The search starts from the piece's beginning. In whole-character mode the starting limit is
    // the piece's width; otherwise it is the real distance from the edge where reading starts.
    int64_t best = whole_chars ? width
                   : right_to_left ? std::abs(int64_t(record.bounds.right) - h)
                                   : std::abs(int64_t(record.bounds.left) - h);
    int32_t best_offset = begin, best_caret = right_to_left ? width : 0;
    bool best_line_end = false;
    // A justified piece spreads its extra over its blanks: measure it as it is drawn and located.
    MemoryRef spread = nullptr;
    const int32_t* spread_positions = nullptr;
    const int32_t extra = sxDecodeExtra(record.piece_extra);
    // sxBuildCharLocs takes a 16-bit count, so a longer piece falls back to the cached positions.
    if (extra != 0 && full_end - begin < 0x7FFF) {
      // Measured in place: the measure looks at the record after the piece.
      spread = sxBuildCharLocs(doc, block, const_cast<LineStart*>(&record), int16_t(full_end - begin), int16_t(extra), 0);
      spread_positions = static_cast<const int32_t*>(UseMemory(spread));
    }
    for (int32_t k = begin + 1; k <= end; k++) {
      // An edge inside a multi-byte character is no place for a caret.
      if (k < length && (types[k] & (kTypeLastByte | kTypeMiddleByte))) continue;
      const int32_t measured =
          spread_positions ? spread_positions[k - begin] - spread_positions[0] : positions[k] - positions[begin];
      int32_t x = right_to_left ? record.bounds.right - measured : record.bounds.left + measured;
      if (k == end && to_right_edge) x = record.bounds.right;
      int64_t distance = int64_t(h) - x;
      if (whole_chars) {
        // Edges to the right of the point are ignored, so with edges at 0, 10 and 20 a point at 17
        // gives the character at 10. Without whole characters the nearer edge, 20, wins.
        if (distance < 0) continue;
      } else if (distance < 0) {
        distance = -distance;
      }
      // An equal distance replaces the earlier choice, so the later offset wins a tie and
      // characters of no width are passed over.
      if (distance > best) continue;
      best = distance;
      best_offset = k;
      best_caret = x - record.bounds.left;
      // The end of a wrapped line and the start of the next share one offset; the flag says the
      // caret belongs to the line that ends. It is not set when a break character was left out or
      // when the block's text ends here.
      best_line_end = k == end && k == full_end && EndsLine(record) && k < length;
    }
    if (spread) {
      UnuseMemory(spread);
      DisposeMemory(spread);
    }
    UnuseMemory(types_ref);
    UnuseMemory(locs);
    out->offset = block->begin + best_offset;
    out->caret_h = best_caret;
    if (best_line_end) out->select_flags |= SELECT_LINE_END;
  }
  UnuseMemory(lines);
  out->alt_caret_h = out->caret_h;

  // The end of a block that is not the text's end is the start of the next block.
  if (out->offset == block->end && out->offset < doc->text_size && block_index + 1 < num_blocks) {
    block = &blocks[block_index + 1];
    sxLayOutTextblock(doc, block, nullptr, 0);
    out->line_index = 0;
    out->line_offset = out->offset;
    out->caret_h = out->alt_caret_h = 0;
    // The place is now the start of a line, so a line-end mark from the previous block must not
    // survive.
    out->select_flags &= uint16_t(~SELECT_LINE_END);
  }
  // block is the one the final offset belongs to, which may be the next block after the step
  // above.
  sxDirectionCarets(doc, block, out);

  if (!(point_flags & kPointKeepPlace)) {
    const int32_t moved = StepOffHidden(doc, out->offset);
    if (moved != out->offset) {
      // Moving off hidden text makes the line, carets and other flags stale. They are located
      // again, and just the class-style mark from the original hit is carried over.
      const uint16_t kept = out->select_flags & SELECT_IN_CLASS_STYLE;
      out->offset = moved;
      out->select_flags = 0;
      UnuseMemory(list);
      sxLocateSelectPoint(doc, out);
      out->select_flags |= kept;
      // Written again so that the answer reports the clamped point whatever the relocation left
      // there.
      out->point_v = point->v;
      out->point_h = point->h;
      return;
    }
  }
  UnuseMemory(list);
}

void sxWindowToDocPoint(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra, LongPoint* out) {
  // Works on a copy, so point and out may be the same variable.
  LongPoint p = *point;
  if (doc->view_scale.scale) {
    // The negated factor undoes the view scale. It is applied before the scroll is added, because
    // the scroll is in unscaled units; with no scale, v 10, scroll 300 and device origin 20 give
    // 290.
    sxScaleLong(WrapNeg(doc->view_scale.scale), doc->view_scale.origin_h, &p.h);
    sxScaleLong(WrapNeg(doc->view_scale.scale), doc->view_scale.origin_v, &p.v);
  }
  p.v = WrapAdd(p.v, doc->logical_scroll.v);
  p.h = WrapAdd(p.h, doc->logical_scroll.h);
  if (offset_extra) {
    p.v = WrapAdd(p.v, offset_extra->v);
    p.h = WrapAdd(p.h, offset_extra->h);
  }
  out->v = WrapSub(p.v, doc->device.origin.v);
  out->h = WrapSub(p.h, doc->device.origin.h);
}

int16_t sxPtInContainerPart(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra,
                            int16_t* view) {
  LongPoint p;
  sxWindowToDocPoint(doc, point, offset_extra, &p);
  LongPoint repeat{0, 0};
  if (PagesRepeat(doc)) {
    // Finds the offset of the page the point falls on. Without repetition the offset stays 0 and
    // the page area is tested where it is.
    PageOfPoint(doc, &p, &repeat, nullptr, nullptr, nullptr, 0);
    if (view && p.v >= doc->doc_bounds.top && p.v < doc->doc_bounds.bottom) {
      Rectangle page;
      sxShapeBounds(doc->page_area.get(), &page);
      sxOffsetRect(&page, repeat.h, repeat.v);
      const bool down = doc->doc_info.info_flags & kInfoRepeatDown;
      // Compared only along the direction in which pages repeat. Bit 0x10 thus marks a point level
      // with the text but off its page, such as one in a gap between pages.
      const bool outside = down ? (p.v < page.top || p.v >= page.bottom) : (p.h < page.left || p.h >= page.right);
      if (outside) *view |= 0x10;
    }
  }
  return sxPtInShape(doc->page_area.get(), &p, &repeat, nullptr, nullptr);
}

int16_t sxPtInView(StylerRef ref, LongPoint* point, const LongPoint* offset_extra) {
  StylerDocument* doc = static_cast<StylerDocument*>(UseMemory(ref));
  int16_t view = 0;
  // The visible area is tested with this same displacement passed for the shape as is added to the
  // point.
  LongPoint extra = doc->device.origin;
  if (offset_extra) {
    extra.v = WrapAdd(extra.v, offset_extra->v);
    extra.h = WrapAdd(extra.h, offset_extra->h);
  }
  LongPoint moved{WrapAdd(point->v, extra.v), WrapAdd(point->h, extra.h)};
  const ScaleFactor* factor = (doc->attributes & kAttrScaledDrawing) ? &doc->view_scale : nullptr;
  if (sxPtInShape(doc->vis_area.get(), &moved, &extra, nullptr, factor)) view |= kInVisArea;

  LongPoint p;
  sxWindowToDocPoint(doc, point, offset_extra, &p);
  const Rectangle& text = doc->doc_bounds;
  // The call may add its page bit to view even when it answers that no container holds the point.
  if (sxPtInContainerPart(doc, point, offset_extra, &view)) {
    view |= kInContainer;
    if (p.v < text.bottom) view |= kInContainerAboveBottom;
  }
  // The text rectangle is half open: a point on its left or top edge is inside, one on its right
  // or bottom edge is outside.
  if (p.h < text.left) view |= kLeftOfText;
  if (p.h >= text.right) view |= kRightOfText;
  if (p.v < text.top) view |= kAboveText;
  if (p.v >= text.bottom) view |= kBelowText;
  if (sxPtInShape(doc->exclude_area.get(), &p, nullptr, nullptr, nullptr)) view |= kInExclusion;
  UnuseMemory(ref);
  return view;
}

void sxShapeToSelections(StylerRef ref, Shape shape, MemoryRef pairs) {
  StylerDocument* doc = static_cast<StylerDocument*>(UseMemory(ref));
  // Emptied before the early returns, so a missing shape or an empty document yields no pairs
  // instead of old ones.
  SetMemorySize(pairs, 0);
  MemoryRef list = doc->textblocks.get();
  const int32_t num_blocks = list ? GetMemorySize(list) : 0;
  if (num_blocks <= 0 || !shape) {
    UnuseMemory(ref);
    return;
  }
  Textblock* blocks = static_cast<Textblock*>(UseMemory(list));
  sxLayOutTextblock(doc, &blocks[0], nullptr, 0);
  // The offset the point proc finds for a corner of a line's part in the shape.
  auto offset_at = [doc](int32_t v, int32_t h) {
    LongPoint corner{v, h};
    SelectPoint found{};
    // Goes through the hook, so a replaced point procedure also decides what a shape selects.
    Hook<kPointProc>(doc)(doc, &corner, 0, &found);
    return found.offset;
  };
  for (int32_t b = 0; b < num_blocks; b++) {
    if (!sxRectInShape(shape, &blocks[b].bounds, nullptr, nullptr)) continue;
    sxLayOutTextblock(doc, &blocks[b], nullptr, 0);
    const int32_t begin_of_block = blocks[b].begin;
    const int32_t length = blocks[b].end - begin_of_block;
    MemoryRef lines = blocks[b].lines.get();
    const int32_t count = lines ? GetMemorySize(lines) : 0;
    for (int32_t i = 0; i < count; i++) {
      // Copies the record instead of holding a pointer, so the line list is not kept in use while
      // the hook runs.
      LineStart record{};
      GetMemoryRecord(lines, i, &record);
      if (record.line_flags == kLineTerminator) break;
      Rectangle sect;
      if (!sxRectInShape(shape, &record.bounds, nullptr, &sect)) continue;
      // Pulls the corners off the line's top and bottom edges, so that the point search lands in
      // this line and not in a neighbour touching it.
      sect.top += 1;
      sect.bottom -= 1;
      int32_t next = length;
      if (i + 1 < count) {
        LineStart after{};
        GetMemoryRecord(lines, i + 1, &after);
        if (after.line_flags != kLineTerminator) next = after.offset;
      }
      // A side the shape does not cut takes the piece's own offset with no search; only a cut side
      // asks the point hook.
      const int32_t begin =
          sect.left == record.bounds.left ? begin_of_block + record.offset : offset_at(sect.top, sect.left);
      const int32_t end = sect.right == record.bounds.right ? begin_of_block + next : offset_at(sect.bottom, sect.right);
      // Drops a piece where the cut covers no character, or where the offsets come out in reverse
      // order.
      if (begin >= end) continue;
      const int32_t listed = GetMemorySize(pairs);
      SelectPair last{};
      if (listed > 0) GetMemoryRecord(pairs, listed - 1, &last);
      // Joins ranges that touch: pieces giving 10..20 and 20..35 leave the single pair 10..35.
      if (listed > 0 && last.end == begin) {
        SelectPair* at = static_cast<SelectPair*>(UseMemoryRecordAt(pairs, listed - 1, 0, 1));
        at->end = end;
        UnuseMemory(pairs);
      } else {
        *static_cast<SelectPair*>(AppendMemory(pairs, 1, 0)) = SelectPair{begin, end};
        UnuseMemory(pairs);
      }
    }
  }
  UnuseMemory(list);
  UnuseMemory(ref);
}

}  // namespace textengine
