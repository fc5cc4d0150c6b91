#include "textengine/layout/text_direction.h"

#include <algorithm>

#include "textengine/document/invalidation.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_walk.h"

// Every walk over pieces stays inside one visual line: forwards it stops at a piece with LINE_END,
// backwards at one with LINE_START. The terminator record has both bits, so a walk that reaches it
// (a line list whose last line lost its LINE_END) stops there too.

namespace textengine {
namespace {

bool RightToLeft(const LineStart* piece) { return (piece->line_flags & LINE_RIGHT_TO_LEFT) != 0; }
int16_t Direction(const LineStart* piece) { return RightToLeft(piece) ? -1 : 1; }
bool EndsLine(const LineStart* piece) {
  return (piece->line_flags & LINE_END) || piece[1].line_flags == kLineTerminator;
}

// The first piece of the run holding piece.
const LineStart* RunStart(const LineStart* piece) { return piece - (sxRunLength(piece, 0, 1) - 1); }

// How far a run spanning left to right moves when mirrored in the wrap. A run wider than the wrap (its
// trailing blanks hang past the edge) keeps its start inside the wrap: mirrored whole, its first
// characters would lie outside it and be clipped.
int32_t MirrorShift(const Rectangle* wrap, int32_t left, int32_t right) {
  // In 64 bits: areas read from a file may lie anywhere in the 32-bit plane.
  const int64_t shift = int64_t(wrap->left) + wrap->right - right - left;
  const int64_t moved = left >= wrap->left && left + shift < wrap->left ? int64_t(wrap->left) - left : shift;
  return int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

// The extent of the whole run that starts at first.
void WholeRunExtent(const LineStart* first, int32_t* left, int32_t* right) {
  sxRunExtent(first, sxRunLength(first, 0, 0), left, right);
}

}  // namespace

int16_t sxRunLength(const LineStart* piece, int16_t limit, int16_t backwards) {
  const bool rtl = RightToLeft(piece);
  int16_t count = 1;
  for (const LineStart* p = piece; limit <= 0 || count < limit; count++) {
    if (backwards) {
      if (p->line_flags & LINE_START) break;
      p--;
    } else {
      if (EndsLine(p)) break;
      p++;
    }
    if (RightToLeft(p) != rtl) break;
  }
  return count;
}

int16_t sxLineHasRightToLeft(const LineStart* piece, int16_t limit) {
  for (int16_t n = 1;; n++, piece++) {
    if (RightToLeft(piece) && piece->line_flags != kLineTerminator) return 1;
    if (EndsLine(piece) || (limit > 0 && n >= limit)) return 0;
  }
}

void sxRunExtent(const LineStart* piece, int16_t count, int32_t* left, int32_t* right) {
  int32_t l, r;
  if (count > 0) {
    const LineStart* last = piece + count - 1;
    l = std::min(piece->bounds.left, last->bounds.left);
    r = std::max(piece->bounds.right, last->bounds.right);
  } else {
    l = piece->bounds.left;
    r = piece->bounds.right;
    for (const LineStart* p = piece; !EndsLine(p);) {
      p++;
      l = std::min(l, p->bounds.left);
      r = std::max(r, p->bounds.right);
    }
  }
  if (left) *left = l;
  if (right) *right = r;
}

int16_t sxOrderRect(Rectangle* rect) {
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
  return rect->right > rect->left;
}

void sxReverseRightToLeftRuns(LineStart* pieces, int16_t count, const ParInfo*) {
  if (std::none_of(pieces, pieces + std::max<int16_t>(count, 0), [](const LineStart& p) { return RightToLeft(&p); }))
    return;
  for (int16_t rest = count; rest > 0;) {
    const int16_t n = sxRunLength(pieces, rest, 0);
    if (n > 1 && RightToLeft(pieces)) {
      // The run keeps its extent; its pieces follow each other from its left in reverse order.
      int32_t x = pieces->bounds.left;
      for (LineStart* p = pieces + n - 1; p >= pieces; p--) {
        const int32_t width = p->bounds.right - p->bounds.left;
        p->bounds.left = x;
        x += width;
        p->bounds.right = x;
      }
    }
    pieces += n;
    rest = int16_t(rest - n);
  }
}

int32_t sxMirrorShift(const Rectangle* wrap, const LineStart* piece) {
  int32_t left, right;
  WholeRunExtent(RunStart(piece), &left, &right);
  return MirrorShift(wrap, left, right);
}

// The runs are taken within count, so that a line still being built (whose last piece may lack
// LINE_END when it is hidden) is never read past.
void sxMirrorRuns(const Rectangle* wrap, LineStart* pieces, int16_t count) {
  for (int16_t rest = count; rest > 0;) {
    const int16_t n = sxRunLength(pieces, rest, 0);
    int32_t left, right;
    sxRunExtent(pieces, n, &left, &right);
    const int32_t shift = MirrorShift(wrap, left, right);
    for (LineStart* p = pieces; p < pieces + n; p++) {
      p->bounds.left += shift;
      p->bounds.right += shift;
    }
    pieces += n;
    rest = int16_t(rest - n);
  }
}

int16_t sxParagraphDirection(StylerGlobals* globals, const ParInfo* par) {
  if (par && par->stored_2 != 0) return par->stored_2 < 0 ? -1 : 1;
  return sxSystemDirection(globals);
}

int16_t sxCheckSystemDirection(StylerDocument* doc) {
  const int32_t system = sxSystemDirection(doc->globals.get());
  const int32_t current = doc->direction == -1 ? -1 : 1;
  if (system == current) return 0;
  doc->direction = system;
  if (MemoryRef blocks = doc->textblocks.get()) {
    Textblock* list = static_cast<Textblock*>(UseMemory(blocks));
    // A block still waiting for the last change is back in the direction it was laid out for.
    for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) list[i].block_flags ^= TB_REMIRROR;
    UnuseMemory(blocks);
  }
  sxFlagSelectionStale(doc);
  doc->caret_memory = LongPoint{0, 0};
  return 1;
}

void sxDirectionCarets(StylerDocument* doc, Textblock* block, SelectPoint* point) {
  point->alt_caret_h = point->caret_h;
  if (doc->text_size == 0) return;
  MemoryRef lines = block->lines.get();
  if (!lines) return;
  const int32_t size = GetMemorySize(lines);
  const int32_t index = point->line_index;
  // The piece after the point's own must exist: the terminator at least.
  if (index + 1 >= size) return;
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  const LineStart* piece = records + index;
  if (piece->line_flags == kLineTerminator) {
    UnuseMemory(lines);
    return;
  }
  const int32_t rel = point->offset - block->begin;
  const bool at_start = rel <= piece->offset;
  const bool at_end = !at_start && rel >= piece[1].offset;
  const int16_t own = Direction(piece);
  int16_t other = own;
  int16_t par_direction = 1;
  if (at_start || at_end) {
    const ParInfo* par = UseParagraphAt(doc, point->offset);
    par_direction = sxParagraphDirection(doc->globals.get(), par);
    UnuseMemory(doc->pars.get());
    if (at_start) other = (index == 0 || (piece->line_flags & LINE_START)) ? par_direction : Direction(piece - 1);
    else other = EndsLine(piece) ? par_direction : Direction(piece + 1);
  }
  if (other != own) {
    const bool ltr = par_direction > 0;
    int32_t left, right;
    if (own == par_direction) {
      // The other caret goes to the far edge of the neighbouring run across the boundary.
      if (at_start) {
        WholeRunExtent(RunStart(piece - 1), &left, &right);
        point->alt_caret_h = (ltr ? left : right) - piece->bounds.left;
      } else {
        WholeRunExtent(piece + 1, &left, &right);
        point->alt_caret_h = (ltr ? right : left) - piece->bounds.left;
      }
    } else {
      // Against the paragraph: the caret goes to the edge of its own run on the paragraph's side.
      WholeRunExtent(RunStart(piece), &left, &right);
      if (at_end) point->caret_h = (ltr ? right : left) - piece->bounds.left;
      else point->caret_h = (ltr ? left : right) - piece->bounds.left;
    }
  }
  UnuseMemory(lines);
}

}  // namespace textengine
