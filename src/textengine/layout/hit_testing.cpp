#include "textengine/layout/hit_testing.h"

#include <algorithm>
#include <climits>

#include "textengine/core/geometry.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

constexpr uint16_t kSelectLineEnd = 0x0002;
// A line that ends with one of these characters does not offer the place after it.
constexpr uint16_t kEndsWithBreak = LINE_ENDS_LINE_BREAK | LINE_ENDS_PAR | LINE_PAGE_BREAK | LINE_CONTAINER_BREAK;

// One visual line: its block, its first record and one past its last.
struct HitLine {
  int32_t block = -1;
  int32_t first = 0;
  int32_t end = 0;
};

int32_t LineEndOf(const LineStart* records, int32_t count, int32_t first) {
  int32_t k = first + 1;
  while (k < count && records[k].line_flags != kLineTerminator && !(records[k].line_flags & LINE_START)) k++;
  return k;
}

// The horizontal span of the part that holds a line's container, moved to its repetition.
bool ContainerSpan(StylerDocument* doc, int32_t container, int32_t* left, int32_t* right) {
  Shape page = doc->page_area.get();
  LongPoint repeat{0, 0};
  const int16_t part = sxPageRepeatOffset(doc, container, &repeat);
  if (!page || part < 0 || part >= sxNumRectsInShape(page)) return false;
  Rectangle r;
  GetMemoryRecord(page, part + 1, &r);
  *left = WrapAdd(r.left, repeat.h);
  *right = WrapAdd(r.right, repeat.h);
  return true;
}

// The visual line for point: the first in text order whose rectangle holds v and whose container holds h;
// else the first holding v; else, in a gap, the first below v; else the last line (below is true).
HitLine FindLine(StylerDocument* doc, Textblock* blocks, int32_t num_blocks, const LongPoint& point, bool* below) {
  HitLine match, by_v, next_below, last;
  *below = false;
  for (int32_t b = 0; b < num_blocks; b++) {
    Textblock* block = &blocks[b];
    sxLayOutTextblock(doc, block, nullptr, 0);
    if (block->block_flags & TB_OVERFLOW) break;
    if (block->block_flags & TB_NO_LINES) continue;
    MemoryRef lines = block->lines.get();
    const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
    const int32_t count = GetMemorySize(lines);
    for (int32_t i = 0; i < count && records[i].line_flags != kLineTerminator;) {
      const int32_t end = LineEndOf(records, count, i);
      int32_t top = records[i].bounds.top, bottom = records[i].bounds.bottom;
      for (int32_t k = i + 1; k < end; k++) bottom = std::max(bottom, records[k].bounds.bottom);
      const HitLine line{b, i, end};
      last = line;
      if (point.v >= top && point.v < bottom) {
        int32_t left = 0, right = 0;
        if (!ContainerSpan(doc, records[i].container, &left, &right) || (point.h >= left && point.h < right)) {
          match = line;
          break;
        }
        if (by_v.block < 0) by_v = line;
      } else if (top > point.v && next_below.block < 0) {
        next_below = line;
      }
      i = end;
    }
    UnuseMemory(lines);
    if (match.block >= 0) return match;
  }
  if (by_v.block >= 0) return by_v;
  if (next_below.block >= 0) return next_below;
  *below = true;
  return last;
}

}  // namespace

void sxStandardPointProc(StylerDocument* doc, LongPoint* point, int16_t point_flags, SelectPoint* out) {
  *out = SelectPoint{};
  MemoryRef list = doc->textblocks.get();
  const int32_t num_blocks = GetMemorySize(list);
  Textblock* blocks = static_cast<Textblock*>(UseMemory(list));
  const Rectangle& bounds = doc->doc_bounds;
  if (bounds.right > bounds.left) point->h = std::clamp(point->h, bounds.left, bounds.right - 1);
  bool below = false;
  const HitLine line = FindLine(doc, blocks, num_blocks, *point, &below);
  out->point_v = point->v;
  out->point_h = point->h;
  if (line.block < 0) {
    UnuseMemory(list);
    return;
  }
  Textblock* block = &blocks[line.block];
  MemoryRef lines = block->lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t length = block->end - block->begin;
  const int32_t h = below ? INT32_MAX : point->h;
  MemoryRef locs = nullptr, types_ref = nullptr;
  const int32_t* positions = sxBlockCharLocs(doc, block, &locs, &types_ref);
  const int16_t* types = static_cast<const int16_t*>(UseMemory(types_ref));
  UnuseMemory(types_ref);

  // Candidates: each record's start and every character boundary after it, left to right.
  int64_t best = INT64_MAX;
  int32_t best_offset = records[line.first].offset, best_record = line.first, best_caret = 0;
  bool best_line_end = false;
  const int32_t last = line.end - 1;
  const int32_t next_line = line.end < GetMemorySize(lines) ? records[line.end].offset : length;
  for (int32_t r = line.first; r <= last; r++) {
    const LineStart& record = records[r];
    int32_t record_end = r + 1 < GetMemorySize(lines) ? records[r + 1].offset : length;
    record_end = std::min(record_end, length);
    if (r == last && (record.line_flags & kEndsWithBreak) && record_end > record.offset) record_end--;
    for (int32_t k = record.offset; k <= record_end; k++) {
      if (k > record.offset && k < length && (types[k] & (kTypeLastByte | kTypeMiddleByte))) continue;
      const int32_t x = record.bounds.left + (positions[k] - positions[record.offset]);
      int64_t distance = int64_t(h) - x;
      if (point_flags & kPointWholeChars) {
        if (distance < 0) distance = k == record.offset ? INT64_MAX - 1 : INT64_MAX;
      } else if (distance < 0) {
        distance = -distance;
      }
      if (distance > best) continue;
      best = distance;
      best_offset = k;
      best_record = r;
      best_caret = x - record.bounds.left;
      best_line_end = k == next_line && k < length && k > records[line.first].offset;
    }
  }
  UnuseMemory(types_ref);
  UnuseMemory(locs);

  out->line_index = uint16_t(best_record);
  out->line_offset = block->begin + records[best_record].offset;
  if (out->line_offset >= doc->text_size) {
    out->offset = doc->text_size;
    out->caret_h = 0;
  } else {
    out->offset = block->begin + best_offset;
    out->caret_h = best_caret;
    if (best_line_end) out->select_flags |= kSelectLineEnd;
  }
  UnuseMemory(lines);
  // The end of a block that is not the text's end is the start of the next block.
  if (out->offset == block->end && out->offset < doc->text_size && line.block + 1 < num_blocks) {
    out->line_index = 0;
    out->line_offset = out->offset;
    out->caret_h = 0;
    out->select_flags &= uint16_t(~kSelectLineEnd);
  }
  out->alt_caret_h = out->caret_h;
  UnuseMemory(list);
}

void sxWindowToDocPoint(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra, LongPoint* out) {
  LongPoint p = *point;
  if (doc->view_scale.scale) {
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
    PageOfPoint(doc, &p, &repeat, nullptr, nullptr, nullptr, 0);
    if (view && p.v >= doc->doc_bounds.top && p.v < doc->doc_bounds.bottom) {
      Rectangle page;
      sxShapeBounds(doc->page_area.get(), &page);
      sxOffsetRect(&page, repeat.h, repeat.v);
      const bool down = doc->doc_info.info_flags & kInfoRepeatDown;
      const bool outside = down ? (p.v < page.top || p.v >= page.bottom) : (p.h < page.left || p.h >= page.right);
      if (outside) *view |= 0x10;
    }
  }
  return sxPtInShape(doc->page_area.get(), &p, &repeat, nullptr, nullptr);
}

}  // namespace textengine
