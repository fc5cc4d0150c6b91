#include "textengine/styles/justify.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "macshim/fixedmath/FixMath.h"
#include "textengine/layout/line_building.h"

namespace textengine {
namespace {

constexpr uint16_t kNoSpreadFlags = LINE_PAGE_BREAK | LINE_CONTAINER_BREAK | LINE_ENDS_LINE_BREAK | LINE_ENDS_PAR;

// Coordinates come from areas and paragraph formats that files and callers give: sums far out in the
// plane stop at the 32-bit limits instead of wrapping.
int32_t Saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void MoveRight(LineStart* piece, int32_t dx) {
  piece->bounds.left = Saturated(int64_t(piece->bounds.left) + dx);
  piece->bounds.right = Saturated(int64_t(piece->bounds.right) + dx);
}

// A piece's share of the spread: moved when it neither starts the line nor stretches, else its right
// edge grows when it ends the line.
void Widen(LineStart* piece, int32_t add) {
  if (!(piece->line_flags & (LINE_START | LINE_STRETCH))) MoveRight(piece, add);
  else if (piece->line_flags & LINE_END) piece->bounds.right = Saturated(int64_t(piece->bounds.right) + add);
}

// Spreads slack over pieces [start, end): each piece's width as a share of the span, the fractions
// carried on to the next piece. The whole slack is placed: what the truncated ratios leave over goes to
// the last piece that took a share.
void Spread(LineStart* pieces, int32_t start, int32_t end, int32_t slack) {
  const int32_t sign = slack < 0 ? -1 : 1;
  const int32_t magnitude = std::abs(slack);
  const int32_t span = Saturated(int64_t(pieces[end - 1].bounds.right) - pieces[start].bounds.left);
  if (span <= 0) return;
  const Fixed total = Fixed(magnitude) << 16;
  int32_t moved = 0, spread = 0, last_share = -1, last_add = 0;
  Fixed acc = 0;
  bool prev_zero = false;
  for (int32_t k = start; k < end; k++) {
    LineStart& p = pieces[k];
    MoveRight(&p, sign * moved);
    const int32_t w = p.bounds.right - p.bounds.left;
    if (w == 0) continue;
    const bool zero = p.line_flags & LINE_ZERO_WIDTH;
    Fixed amount = FixMul(FixRatio(int16_t(std::min(w, 0x7FFF)), int16_t(std::min(span, 0x7FFF))), total);
    int32_t add = int16_t(amount >> 16);
    const bool shares = !prev_zero || !zero;
    if (shares) {
      if (amount > 0) amount &= 0xFFFF;
    } else {
      add = 0;
    }
    acc += amount;
    if (!zero) {
      add += int16_t(acc >> 16);
      if (acc > 0) acc &= 0xFFFF;
    }
    p.piece_extra = shares ? sxEncodeExtra(sign * add) : 0;
    if (shares) {
      last_share = k;
      last_add = add;
    }
    moved += add;
    spread += add;
    prev_zero = zero;
    Widen(&p, sign * add);
  }
  const int32_t left_over = magnitude - spread;
  if (left_over == 0 || last_share < 0) return;
  LineStart& p = pieces[last_share];
  const int32_t extra = sign * left_over;
  // The pieces after it move with it.
  p.piece_extra = sxEncodeExtra(sign * (last_add + left_over));
  Widen(&p, extra);
  for (int32_t k = last_share + 1; k < end; k++) MoveRight(&pieces[k], extra);
}

}  // namespace

int16_t sxEncodeExtra(int32_t v) {
  const int32_t m = std::min(std::abs(v), 0x1FFF);
  return v > 0 ? int16_t(m) : int16_t(m | 0x4000);
}

int32_t sxDecodeExtra(int16_t piece_extra) {
  const uint16_t bits = uint16_t(piece_extra);
  if (bits & 0xA000) return 0;
  const int32_t magnitude = bits & 0x3FFF;
  return (bits & 0x4000) ? -magnitude : magnitude;
}

void sxStandardJustifyProc(StylerDocument* doc, LineInfo* info, LineStart* first, int16_t num_pieces,
                           Rectangle* segment, ParInfo* par) {
  if (num_pieces <= 0) return;
  const Textblock* block = info->block;
  LineStart* line_first = first;
  while (!(line_first->line_flags & LINE_START) && line_first->offset != 0) line_first--;
  LineStart* last = first + num_pieces - 1;
  // The record after the segment holds its end only when the line is complete; a segment that ends at
  // an exclusion inside the line does not end the text.
  const int32_t segment_end = last + 1 <= info->line ? block->begin + (last + 1)->offset : block->begin + last->offset + 1;

  int64_t above = 0, below = 0;
  if ((line_first->line_flags & LINE_PAR_START) && par->space_before != 0) {
    bool skip = line_first->offset == 0 && block->begin == 0;
    if (!skip && (doc->doc_info.info_flags & kInfoRepeatDown)) {
      if (line_first->offset != 0) skip = line_first->container != (line_first - 1)->container;
      else skip = block->begin > 0 && line_first->container != (block - 1)->last_line.container;
    }
    if (!skip) above = par->space_before;
  }
  if (last->line_flags & LINE_ENDS_PAR) below = par->space_after;
  if (par->line_spacing != 0) {
    const int32_t h = Saturated(int64_t(first->bounds.bottom) - first->bounds.top);
    below += int16_t(FixMul(Fixed(uint32_t(h) << 16), par->line_spacing) >> 16) - int64_t(h);
  }
  if (above != 0 || below != 0) {
    for (LineStart* p = first; p <= last; p++) {
      p->bounds.bottom = LayoutClamp(p->bounds.bottom + above + below);
      p->baseline = int16_t(p->baseline + below);
    }
    segment->bottom = LayoutClamp(segment->bottom + above + below);
  }

  const int16_t justification = par->justification;
  if (justification == kJustifyLeft) return;
  int32_t slack = Saturated(int64_t(segment->right) - last->bounds.right);
  if (slack < 0 && justification != kJustifyFull) slack = 0;
  int32_t shift = 0;
  if (justification == kJustifyCentre) shift = slack / 2;
  else if (justification == kJustifyRight) shift = slack;
  if (justification == kJustifyFull && segment_end < doc->text_size && !(last->line_flags & kNoSpreadFlags) &&
      slack != 0) {
    int32_t start = 0;
    for (int32_t k = 0; k < num_pieces; k++)
      if (first[k].line_flags & LINE_TAB) start = k + 1;
    if (num_pieces == 1 && start == 0) {
      first->piece_extra = sxEncodeExtra(slack);
      first->bounds.right = Saturated(int64_t(first->bounds.right) + slack);
    } else if (start < num_pieces) {
      Spread(first, start, num_pieces, slack);
    }
  }
  if (shift != 0)
    for (LineStart* p = first; p <= last; p++) MoveRight(p, shift);
}

}  // namespace textengine
