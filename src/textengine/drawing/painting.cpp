/*
 * Paints a document's text into a device line by line, and walks the pages that meet the visible
 * rectangle. sxPaintDocument opens the port, lays out the text blocks in turn and passes each line
 * through sxDrawLine, DrawParagraphLine and DrawPieces, which draw straight to the port or through
 * offscreen bands. PaintState carries the offset, the visible rectangle, the open container and
 * the last line along that path, so lines have to come in text order. sxDrawPages works a level
 * higher and calls the page proc for each page repetition. A port opened by sxSetupDrawPort has to
 * be closed with kCloseBracket.
 */
#include "textengine/drawing/painting.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/drawing/regions.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/text_direction.h"
#include "textengine/styles/justify.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

constexpr int32_t kAttrLayoutDrawing = 0x00000400;
constexpr int32_t kAttr2PaginateFirst = 0x00002000;  // attributes2: the whole text is paginated before a paint
constexpr int32_t kMaxPages = 32768;                 // page numbers are 16-bit
// Lines up to this far above or below the visible rectangle are still drawn, as parts of
// characters may reach out of their line's rectangle.
constexpr int32_t kVisSlack = 8;
constexpr int32_t kMaxBands = 32768;
// draw_par verbs: inside each band pass, after a banded line, after a line drawn directly.
constexpr int16_t kParDrawInBand = 0;
constexpr int16_t kParDrawBanded = 1;
constexpr int16_t kParDrawDirect = 2;
// Cursor proc verbs used by painting.
constexpr int16_t kHideCaret = 4;
constexpr int16_t kDrawCaretIfShown = 8;
constexpr int16_t kRedrawHilite = 7;

bool Printing(const StylerDocument* doc) { return doc->attributes & kAttrPrinting; }

// The next record of a line list after index i, or nullptr at the terminator.
LineStart* Record(LineStart* lines, int32_t count, int32_t i) {
  if (i < 0 || i >= count || lines[i].line_flags == kLineTerminator) return nullptr;
  return &lines[i];
}

// Offset (block-relative) where record i ends: the next record's offset, or the block's length.
int32_t PieceEnd(const LineStart* lines, int32_t count, int32_t i, int32_t block_length) {
  // The terminator counts as a next record here, so its offset ends the last piece of the list.
  return i + 1 < count ? lines[i + 1].offset : block_length;
}

// The index of the record that ends the line starting at first.
int32_t LineLast(const LineStart* lines, int32_t count, int32_t first) {
  // A line ends at a record with LINE_END, before a record with LINE_START, or before the
  // terminator, whichever comes first. A line of one piece gives first itself.
  int32_t i = first;
  while (i + 1 < count && lines[i + 1].line_flags != kLineTerminator && !(lines[i].line_flags & LINE_END) &&
         !(lines[i + 1].line_flags & LINE_START))
    i++;
  return i;
}

// The area of one line: its first piece's rectangle widened to its container's edges.
Rectangle LineArea(StylerDocument* doc, const LineStart* first, const LineStart* last, bool continues) {
  Rectangle r = first->bounds;
  r.right = std::max(r.right, last->bounds.right);
  Shape page = doc->page_area.get();
  LongPoint repeat{0, 0};
  const int16_t part = sxPageRepeatOffset(doc, first->container, &repeat);
  // Without a page shape, or with a container outside it, the area stays that of the pieces.
  // Memory records count from 1, hence part + 1.
  if (page && part >= 0 && part < sxNumRectsInShape(page)) {
    Rectangle c;
    GetMemoryRecord(page, part + 1, &c);
    // The container is moved to its page repetition before the edges are compared. A line
    // continued from the block before keeps its own left edge, since what lies left of it was
    // drawn with that block.
    sxOffsetRect(&c, repeat.h, repeat.v);
    if (!continues) r.left = std::min(r.left, c.left);
    r.right = std::max(r.right, c.right);
  }
  return r;
}


// What one paint hands from line to line. It lives for a single sxPaintDocument call.
struct PaintState {
  StylerDocument* doc;
  // Whether the gaps between lines are erased; off for the transparent and xor modes and for
  // printing.
  bool erase;
  bool printing;
  Rectangle vis;     // window coordinates
  LongPoint offset;  // device origin - logical scroll (+ the caller's extra)
  // Together with lines_drawn this decides whether a paint that runs out of the visible rectangle
  // returns the block it stopped at.
  int32_t pieces_drawn = 0;
  int32_t not_fitting = -1;  // printing: the first line that did not fit
  // Counts lines that pass the visibility tests, also in mode kDrawNone where nothing is drawn.
  int32_t lines_drawn = 0;
  bool have_previous = false;
  DrawnLine previous{};
  // The container whose begin call has been made and whose end call is still due; -1 when there is
  // none.
  int32_t open_container = -1;
  // Passed by address to the begin, highlight and end calls, so a container proc can keep a value
  // from one to the next.
  int32_t container_refcon = 0;
};

// A rectangle in document coordinates moved by offset and scaled into the window.
Rectangle ToWindow(const Rectangle& r, const LongPoint& offset, const ScaleFactor* factor) {
  Rectangle out;
  sxScaleRectToRect(factor->scale ? factor : nullptr, &r, &out, &offset);
  return out;
}

// A point in document coordinates moved by offset and scaled into the window, as ToWindow does.
LongPoint PointToWindow(LongPoint p, const LongPoint& offset, const ScaleFactor* factor) {
  p.v = WrapAdd(p.v, offset.v);
  p.h = WrapAdd(p.h, offset.h);
  if (factor->scale) sxScalePt(factor, &offset, &p);
  return p;
}

// Edges that merely touch do not meet: a rectangle ending at 20 and one starting at 20 have no
// overlap.
bool Meets(const Rectangle& a, const Rectangle& b) {
  return a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right;
}

// The range test relies on the banded modes having consecutive values.
bool BandMode(int16_t mode) { return mode >= kDrawBanded && mode <= kDrawBandedXor; }

}  // namespace

// Finds how many bytes of a piece are really drawn. Blanks at the end go first, then one control
// character. At a line end "ab" with two blanks gives 2, but "ab", a blank and a return gives 3,
// because the return stops the search for blanks. A style with char_bytes above 0 keeps the full
// length.
int32_t sxDrawCharsCount(StylerDocument* doc, StyleWalk* walk, const uint8_t* text, int32_t length,
                         const LineStart* piece, const LineStart* next) {
  (void)doc;
  if (length <= 0) return 0;
  const StyleInfo* style = walk ? walk->cur_style.get() : nullptr;
  if (style && style->char_bytes > 0) return length;
  int32_t n = length;
  const bool line_end = piece->line_flags & LINE_END;
  const bool before_zero_width =
      next && (next->line_flags & LINE_ZERO_WIDTH) && sxDecodeExtra(piece->piece_extra) != 0;
  if (line_end || before_zero_width)
    while (n > 0 && text[n - 1] == ' ') n--;
  if (n > 0 && text[n - 1] < 0x20) n--;
  return n;
}

// Opens the port bracket on target, or on the document's own device when target is null. The clip
// is set after the port is opened, so that it applies to the port being drawn in.
StylerDevice* sxSetupDrawPort(StylerDocument* doc, StylerDevice* target, Shape clip, int16_t use_vis) {
  StylerDevice* device = target ? target : &doc->device;
  Hook<kPortProc>(doc)(doc, kOpenBracket, device, &doc->page_color);
  if (use_vis) sxClipToVisArea(doc, clip, 1, 0);
  return device;
}

// Works on a caret alone: with a selection, or with no select point, nothing happens. The cursor
// proc gets a pointer into the point list, which is why the list stays in use during the call.
void sxCaretVerb(StylerDocument* doc, int16_t verb) {
  if (doc->num_selections != 0) return;
  MemoryRef points = doc->select_list.get();
  if (!points || GetMemorySize(points) == 0) return;
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  Hook<kCursorProc>(doc)(doc, p, verb);
  UnuseMemory(points);
}

namespace {

// Erases what lies between the previously drawn line and this one, container by container.
void sxEraseBetweenLines(PaintState& s, const DrawnLine& current) {
  StylerDocument* doc = s.doc;
  // The first line has nothing before it to measure a gap from, so it is just remembered.
  if (!s.have_previous) {
    s.previous = current;
    s.have_previous = true;
    return;
  }
  const DrawnLine& p = s.previous;
  // Lines in one container with no gap between them need no erasing. With a previous bottom of 40
  // and a current top of 52, the strip from 40 to 52 is cleared.
  if (p.rect.bottom < current.rect.top || p.container != current.container) {
    ContainerProc* proc = Hook<kContainerProc>(doc);
    int32_t refcon = 0, last = -1;
    Rectangle last_rect{};
    // The first container is cut to what lies below the previous line and the last to what lies
    // above the current one; those between are erased whole. Container procs count containers from
    // 1, hence c + 1.
    for (int32_t c = p.container; c <= current.container; c++) {
      Rectangle r = sxRepeatedContainerRect(doc, c);
      if (c == p.container) r.top = std::max(r.top, p.rect.bottom);
      if (c == current.container) r.bottom = std::min(r.bottom, current.rect.top);
      if (r.top >= r.bottom || r.left >= r.right) continue;
      proc(doc, int16_t(c + 1), &r, &doc->view_scale, &s.offset, kContainerBegin, &refcon);
      proc(doc, int16_t(c + 1), &r, &doc->scale, &s.offset, kContainerEraseVerb, &refcon);
      last = c;
      last_rect = r;
    }
    if (last >= 0) proc(doc, int16_t(last + 1), &last_rect, &doc->scale, &s.offset, kContainerEnd, &refcon);
  }
  // p refers to this same record, so it may be replaced only after the gap has been worked out.
  s.previous = current;
}

// One pass over the pieces of a line (records first..last), each drawn with mode through its style's
// draw proc, then the invisibles and tab-leader procs; shift moves a banded line into its band.
void DrawPieces(PaintState& s, Textblock* block, uint8_t* text, LineStart* lines, int32_t count, int32_t first,
                int32_t last, int32_t draw_from, StyleWalk* walk, const ParInfo* par, int16_t mode,
                const LongPoint& shift, bool band) {
  StylerDocument* doc = s.doc;
  const int32_t block_length = block->end - block->begin;
  const ScaleFactor* scale = &doc->scale;
  const bool scaled = scale->scale != 0;
  // The band shift is added to the offset alone; the pieces' own bounds stay in document
  // coordinates and can be used again for the next band.
  const LongPoint offset{WrapAdd(s.offset.v, shift.v), WrapAdd(s.offset.h, shift.h)};
  StylerGlobals* g = doc->globals.get();
  const bool invisibles = (doc->attributes & kAttrShowInvisibles) && !s.printing;
  // The first piece's style is installed before the loop. Inside it, an unscaled document installs
  // a style again only when the style run changes, while a scaled one does so for each drawn
  // piece.
  MoveStyleWalk(doc, walk, block->begin + lines[first].offset);
  StyleProc<kStyleInstallProc>(walk->cur_style.get())(doc, &walk->work_style, walk->cur_font.get(), nullptr, 0);
  const StyleRun* run = walk->cur_style_run.get();
  for (int32_t i = first; i <= last; i++) {
    LineStart* piece = &lines[i];
    const int32_t start = piece->offset;
    const int32_t end = PieceEnd(lines, count, i, block_length);
    // draw_from is relative to the block. A piece that ends at or before it is skipped, except an
    // empty piece exactly there. A piece that straddles it is drawn whole: with draw_from 5, a
    // piece from 3 to 8 starts at 3.
    if (end <= draw_from && !(start == end && start == draw_from)) continue;
    if (piece->line_flags & LINE_HIDDEN) continue;
    s.pieces_drawn++;
    MoveStyleWalk(doc, walk, block->begin + start);
    if (walk->cur_style_run.get() != run || scaled) {
      run = walk->cur_style_run.get();
      StyleProc<kStyleInstallProc>(walk->cur_style.get())(doc, &walk->work_style, walk->cur_font.get(), nullptr, 0);
    }
    DrawPosition pos;
    std::memset(&pos, 0, sizeof pos);
    // A piece's baseline field counts up from its bottom edge: bottom 100 with baseline 4 puts the
    // pen at 96. The same field serves as the descent.
    const int32_t baseline = piece->bounds.bottom - piece->baseline;
    pos.from = PointToWindow(LongPoint{baseline, piece->bounds.left}, offset, scale);
    pos.to = PointToWindow(LongPoint{baseline, piece->bounds.right}, offset, scale);
    pos.text_offset = block->begin + start;
    pos.ascent = baseline - piece->bounds.top;
    pos.descent = piece->baseline;
    // from and to are already in window units, so the ascent and descent must be scaled to match
    // them.
    if (scaled) {
      sxScaleLong(scale->scale, 0, &pos.ascent);
      sxScaleLong(scale->scale, 0, &pos.descent);
    }
    pos.piece = piece;
    if (band) {
      pos.offscreen_shape = g->empty_shape;
      pos.offscreen_target = LongPoint{g->offscreen_target.top, g->offscreen_target.left};
    }
    pos.draw_offset = offset;
    pos.block = block;
    // The piece's right edge is kept now, because the draw proc gets pos and may move to.h to the
    // pen's end.
    const int32_t right = pos.to.h;
    const int32_t length = end - start;
    // The next piece is looked up within this line only, so the last piece is never trimmed on
    // account of the following line.
    const LineStart* next = i + 1 <= last ? &lines[i + 1] : nullptr;
    const int32_t n = sxDrawCharsCount(doc, walk, text + start, length, piece, next);
    if (n > 0)
      StyleProc<kStyleDrawProc>(walk->cur_style.get())(doc, walk, text, int16_t(start), int16_t(n), &pos,
                                                       sxDecodeExtra(piece->piece_extra), mode);
    else
      pos.to.h = pos.from.h;  // nothing drawn: the pen's end is the piece's start
    // The invisibles get the full length, not n, so that trimmed blanks and break characters can
    // still be marked.
    if (invisibles) Hook<kInvisiblesProc>(doc)(doc, walk, text, int16_t(start), int16_t(length), &pos, 0);
    if (piece->line_flags & LINE_TAB) {
      TabStop tab;
      std::memset(&tab, 0, sizeof tab);
      // The high bit says that the low 15 bits are an index into the paragraph's tabs: 0x8002
      // means tabs[2]. Without that bit, or with an index out of range, the leader proc receives a
      // zeroed tab stop.
      const uint16_t ref = uint16_t(piece->piece_extra);
      if ((ref & 0x8000) && par && (ref & 0x7FFF) < par->num_tabs && (ref & 0x7FFF) < kMaxTabs)
        tab = par->tabs[ref & 0x7FFF];
      // The space from the pen's end to the piece's right edge, on the baseline.
      Rectangle space{pos.from.v, std::min(pos.to.h, right), pos.from.v, right};
      if (par) ParProc<kParTabLeaderProc>(par)(doc, walk, &tab, &space);
    }
  }
}

// Draws one line of block, from record first, in paragraph par; the number of records.
int32_t DrawParagraphLine(PaintState& s, Textblock* block, uint8_t* text, LineStart* lines, int32_t count,
                          int32_t first, int32_t draw_from, StyleWalk* walk, ParInfo* par, Glitter* glitter,
                          DrawnLine* drawn, int16_t mode) {
  StylerDocument* doc = s.doc;
  const int32_t last = LineLast(lines, count, first);
  const int32_t block_length = block->end - block->begin;
  LineStart* head = &lines[first];
  const bool continues = first == 0 && (block->block_flags & TB_CONTINUES);
  const Rectangle area = LineArea(doc, head, &lines[last], continues);
  drawn->rect = area;
  drawn->container = head->container;
  // Drawn in the document's scale, tested against the visible rectangle in the display's.
  const Rectangle draw_area = ToWindow(area, s.offset, &doc->scale);
  const Rectangle test_area = ToWindow(area, s.offset, &doc->view_scale);

  // Lines and paragraphs are counted before the visibility tests, so that the numbers stay right
  // when a line is not drawn.
  glitter->line_number++;
  int32_t slack_top = kVisSlack;
  if (head->line_flags & LINE_PAR_START) {
    glitter->par_number++;
    glitter->par_first_line = *head;
    if (par) slack_top += par->space_before;
  }
  const int32_t records = last - first + 1;
  // Printing takes a line only when it fits whole; on screen a line that is partly visible is
  // drawn as well.
  const bool inside = test_area.top >= s.vis.top && test_area.bottom <= s.vis.bottom;
  if (s.printing && !inside) {
    // A line taller than the page that comes first on it is drawn, cut, so that every page moves on.
    const bool over_tall = test_area.bottom - test_area.top > s.vis.bottom - s.vis.top &&
                           test_area.top >= s.vis.top && test_area.top < s.vis.bottom && s.lines_drawn == 0;
    if (!over_tall) {
      // The first line that runs over the bottom is kept as a text offset, and becomes the result
      // that sxPaintDocument returns.
      if (s.not_fitting < 0 && test_area.bottom > s.vis.bottom) s.not_fitting = block->begin + head->offset;
      return records;
    }
  }
  // The space before a paragraph widens the test at the top, so a paragraph starting a little
  // below the visible rectangle is still drawn.
  if (test_area.bottom + kVisSlack < s.vis.top || test_area.top - slack_top > s.vis.bottom) return records;
  glitter->line_end = block->begin + PieceEnd(lines, count, last, block_length);
  // Counted before the mode test, so that a pass in kDrawNone can tell how many lines would have
  // been drawn.
  s.lines_drawn++;
  if (mode == kDrawNone) return records;

  const LongPoint no_shift{0, 0};
  if (!BandMode(mode)) {
    DrawPieces(s, block, text, lines, count, first, last, draw_from, walk, par, mode, no_shift, false);
    if (par) ParProc<kParDrawProc>(par)(doc, par, head, kParDrawDirect);
    return records;
  }
  // Through the offscreen bands: the band is erased and drawn transparently, as often as the band
  // protocol asks for another band; each band must reach further down than the one before.
  StylerGlobals* g = doc->globals.get();
  LongPoint shift{0, 0};
  sxBeginOffscreenBand(doc, &draw_area, nullptr, &shift, 0, head, 0);
  int32_t reached = INT32_MIN;
  for (int32_t bands = 0;; bands++) {
    DrawPieces(s, block, text, lines, count, first, last, draw_from, walk, par, kDrawTransparent, shift,
               true);
    if (par) ParProc<kParDrawProc>(par)(doc, par, head, kParDrawInBand);
    // The band's bottom is read before the band is ended, since ending it may set the target for
    // the next band.
    const int32_t bottom = g->offscreen_target.bottom;
    if (sxEndOffscreenBand(doc, int16_t(head->container), head, &shift, nullptr, mode)) break;
    // A band that reaches no further than the last would repeat for ever. The loop is broken off
    // and the offscreen state reset here, because the band protocol has not reported its end.
    if (bottom <= reached || bands >= kMaxBands) {
      g->offscreen_state = 0;
      break;
    }
    reached = bottom;
  }
  if (par) ParProc<kParDrawProc>(par)(doc, par, head, kParDrawBanded);
  return records;
}

// Draws one line of block with the paragraph that holds it, which the walker shows meanwhile.
int32_t sxDrawLine(PaintState& s, Textblock* block, uint8_t* text, LineStart* lines, int32_t count, int32_t first,
                 int32_t draw_from, StyleWalk* walk, Glitter* glitter, DrawnLine* drawn, int16_t mode) {
  StylerDocument* doc = s.doc;
  ParInfo* par = nullptr;
  // Using the paragraph keeps its memory in use for the whole line, and this is matched by the
  // UnuseMemory below.
  if (doc->pars && doc->par_runs) par = UseParagraphAt(doc, block->begin + lines[first].offset);
  walk->cur_par = par;
  const int32_t records = DrawParagraphLine(s, block, text, lines, count, first, draw_from, walk, par, glitter,
                                            drawn, mode);
  // The walk drops the pointer before the paragraph memory is released, as it holds good only
  // while that memory is in use.
  walk->cur_par = nullptr;
  if (par) UnuseMemory(doc->pars.get());
  return records;
}

}  // namespace

void sxUpdateTextExtent(StylerDocument* doc, int16_t at_end, int32_t container, int32_t v, LongPoint* offset,
                        int16_t erase) {
  Rectangle& extent = doc->text_extent;  // end container, end bottom, start container, start top
  // The start of the text moved down, so what lies between the old and the new start is erased.
  // Containers are compared first, then the vertical position: going from container 0 at 10 to
  // container 0 at 40 clears 10 to 40. A start that moves up erases nothing.
  if (!at_end) {
    if (erase && (container > extent.bottom || (container == extent.bottom && v > extent.right))) {
      const int32_t from[2] = {extent.bottom, extent.right}, to[2] = {container, v};
      sxEraseContainerRange(doc, &doc->scale, offset, from, to);
    }
    extent.bottom = container;
    extent.right = v;
  } else {
    if (erase && (container < extent.top || (container == extent.top && v < extent.left))) {
      const int32_t from[2] = {container, v}, to[2] = {extent.top, extent.left};
      sxEraseContainerRange(doc, &doc->scale, offset, from, to);
    }
    // For the end it is the other way round: text that has become shorter leaves old lines below
    // the new end, and these were erased above, before the old end is overwritten.
    extent.top = container;
    extent.left = v;
  }
}

// Returns 1 when nothing from the block's last line onward can meet the visible rectangle, so that
// the paint may stop, and 0 as soon as one container does. Without containers there is nothing to
// see and the answer is 1.
int16_t sxRestBeyondVisArea(StylerDocument* doc, const Textblock* block, const Rectangle* vis_rect,
                            const LongPoint* offset) {
  Shape page = doc->page_area.get();
  const int32_t parts = page ? sxNumRectsInShape(page) : 0;
  if (parts <= 0) return 1;
  const LongPoint at = offset ? *offset : LongPoint{0, 0};
  const bool repeats = PagesRepeat(doc);
  Rectangle page_bounds;
  sxShapeBounds(page, &page_bounds);
  const int32_t first = std::max<int32_t>(block->last_line.container, 0);
  // Page numbers are 16-bit: no repetition past the last one is looked at.
  const int64_t stop = repeats ? int64_t(kMaxPages) * parts : parts;
  int32_t previous_page_top = 0, previous_page_left = 0;
  // With repeating pages c runs on past the shape's containers: with 3 parts, container 7 is the
  // second one of page 2, counted from 0.
  for (int64_t c = first; c < stop; c++) {
    if (repeats && (c == first || c % parts == 0)) {
      // A repetition wholly below or right of the visible rectangle ends the walk, as does one that
      // does not move on from the last.
      LongPoint repeat{0, 0};
      sxPageRepeatOffset(doc, int32_t(c), &repeat);
      Rectangle bounds = page_bounds;
      sxOffsetRect(&bounds, repeat.h, repeat.v);
      bounds = ToWindow(bounds, at, &doc->view_scale);
      if (bounds.top >= vis_rect->bottom || bounds.left >= vis_rect->right) return 1;
      if (c != first && bounds.top <= previous_page_top && bounds.left <= previous_page_left) return 1;
      previous_page_top = bounds.top;
      previous_page_left = bounds.left;
    }
    Rectangle r = sxRepeatedContainerRect(doc, int32_t(c));
    // In the starting container only the space from the top of the block's last line downward
    // counts; what is above it belongs to earlier text.
    if (c == first) r.top = std::max(r.top, block->last_line.bounds.top);
    if (r.top >= r.bottom) continue;
    if (Meets(ToWindow(r, at, &doc->view_scale), *vis_rect)) return 0;
  }
  return 1;
}

int32_t sxPaintDocument(StylerDocument* doc, StylerDevice* target, int32_t begin, int32_t end, Shape vis,
                        LongPoint* offset_extra, int16_t draw_mode, int16_t show_hilite) {
  // 1. The device, pagination and the text direction.
  StylerDevice saved_device;
  // The target stands in for the document's device during the paint, so the procs and helpers that
  // read doc->device draw to it. The old device comes back at the end.
  if (target) {
    saved_device = doc->device;
    doc->device = *target;
  }
  doc->attributes &= ~kAttrLayoutDrawing;
  if (doc->attributes & kAttrRebuildRegions) {
    sxUpdateVisRegion(doc, 1, 1, 1, 0);
    doc->attributes &= ~kAttrRebuildRegions;
  }
  if ((doc->attributes2 & kAttr2PaginateFirst) && doc->own_ref) sxPaginateNow(doc->own_ref.get(), doc->text_size, 0);
  // This range takes in the banded and the offscreen modes; the flag is taken off again before
  // returning.
  const bool offscreen_attr = draw_mode >= kDrawBanded && draw_mode <= kDrawOffscreenXor;
  if (offscreen_attr) doc->attributes |= kAttrOffscreenDrawing;
  sxCheckSystemDirection(doc);
  PaintState s;
  s.doc = doc;
  s.printing = Printing(doc);
  // 2. Offset, port, visible rectangle.
  s.offset = doc->device.origin;
  s.offset.v -= doc->logical_scroll.v;
  s.offset.h -= doc->logical_scroll.h;
  if (offset_extra) {
    s.offset.v += offset_extra->v;
    s.offset.h += offset_extra->h;
  }
  Shape vis_shape = vis ? vis : doc->vis_area.get();
  // The target is already in doc->device, so none is passed. Printing does not clip to the visible
  // area.
  sxSetupDrawPort(doc, nullptr, vis_shape, s.printing ? 0 : 1);
  sxShapeBounds(vis_shape, &s.vis);
  if ((doc->attributes & kAttrScaledDrawing) && doc->view_scale.scale) sxScaleRect(&doc->view_scale, nullptr, &s.vis);
  // 3. Erasing.
  s.erase = !(draw_mode == kDrawTransparent || draw_mode == kDrawXor || draw_mode == kDrawBandedOr ||
              draw_mode == kDrawBandedXor || s.printing);
  // An offscreen mode is brought down by six to the mode its lines are drawn in. draw_mode keeps
  // the caller's value for the tests further down.
  int16_t mode = draw_mode;
  if (mode >= kDrawOffscreenOpaque && mode <= kDrawOffscreenXor) mode = int16_t(mode - 6);
  // 4. The caret.
  const bool caret_modes = draw_mode == kDrawDefault || draw_mode == kDrawOpaque || draw_mode == kDrawBanded ||
                           draw_mode == kDrawOffscreenOpaque;
  bool caret_hidden = false, caret_was_shown = false;
  if (caret_modes && doc->num_selections == 0 && !s.printing) {
    caret_hidden = true;
    // The flag is read before the caret is hidden, because the cursor proc may change it.
    caret_was_shown = doc->attributes & kAttrCaretShown;
    sxCaretVerb(doc, kHideCaret);
  }
  // 5. The first block.
  if (end < 0 || end > doc->text_size) end = doc->text_size;
  // The range is brought into the text, with end settled first. A begin beyond end becomes an
  // empty range at end.
  if (begin < 0) begin = 0;
  if (begin > end) begin = end;
  // The whole text is the result unless the paint stops early, either at a block out of sight or
  // at a line that does not fit while printing.
  int32_t result = doc->text_size;
  MemoryRef blocks = doc->textblocks.get();
  const int32_t num_blocks = GetMemorySize(blocks);
  if (doc->text_size == 0 && !s.printing &&
      (draw_mode == kDrawBanded || (draw_mode >= kDrawOffscreenOpaque && draw_mode <= kDrawOffscreenXor)))
    sxEraseContainerRange(doc, &doc->scale, &s.offset, nullptr, nullptr);
  if (draw_mode >= kDrawOffscreenOpaque && draw_mode <= kDrawOffscreenXor)
    Hook<kOffscreenProc>(doc)(doc, 0, &doc->device, &doc->globals->offscreen_target, &s.offset);
  if (mode == kDrawDefault) mode = kDrawOpaque;

  // 6. The blocks.
  Textblock* list = static_cast<Textblock*>(UseMemory(blocks));
  // Looks for the first block that reaches past begin. A begin on the boundary of two blocks goes
  // to the later one, while the block that ends the text is never passed over.
  int32_t b = 0;
  while (b + 1 < num_blocks && list[b].end <= begin && list[b + 1].begin <= begin && list[b].end < doc->text_size) b++;
  bool first_line_drawn = false;
  for (; b < num_blocks; b++) {
    Textblock* block = &list[b];
    // The flags and bounds tested below are good only once the block has been laid out.
    sxLayOutTextblock(doc, block, nullptr, 0);
    if (block->block_flags & TB_OVERFLOW) break;
    if (block->block_flags & TB_NO_LINES) {
      if (block->end >= end) break;
      continue;
    }
    Rectangle bounds = ToWindow(block->bounds, s.offset, &doc->view_scale);
    // A block of no height could never meet the visible rectangle, so it is tested as one unit
    // high.
    if (bounds.bottom <= bounds.top) bounds.bottom = bounds.top + 1;
    if (!Meets(bounds, s.vis)) {
      // A block out of sight does not end the paint by itself, since a later container may stand
      // beside it or higher up.
      if (sxRestBeyondVisArea(doc, block, &s.vis, &s.offset)) {
        // Nothing further can be seen. A print that only measures counts the lines it would draw.
        if (s.pieces_drawn > 0 || (s.printing && s.lines_drawn > 0)) result = block->begin;
        break;
      }
    } else {
      sxLayOutTextblock(doc, block, nullptr, 1);
      Glitter glitter;
      std::memset(&glitter, 0, sizeof glitter);
      // Numbering starts from the block's own first numbers, so lines and paragraphs of blocks
      // that were skipped are still counted.
      glitter.line_number = block->first_line_num;
      glitter.par_number = block->first_par_num;
      StyleWalk& walk = glitter.walker;
      sxSetStyleWalk(doc, &walk, std::max(begin, block->begin));
      Hook<kTextblockProc>(doc)(doc, block);
      MemoryRef lines_ref = block->lines.get();
      MemoryRef text_ref = block->text.get();
      // Both pointers hold only while their memory is in use, which lasts until all the lines of
      // the block are done.
      LineStart* lines = static_cast<LineStart*>(UseMemory(lines_ref));
      uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref));
      const int32_t count = GetMemorySize(lines_ref);
      // Kept per block: once a line switches it to kDrawBanded, the lines after it in the same
      // block are banded too.
      int16_t block_mode = mode;
      for (int32_t i = 0; Record(lines, count, i);) {
        const int32_t last = LineLast(lines, count, i);
        const int32_t line_begin = block->begin + lines[i].offset;
        const int32_t line_end = block->begin + PieceEnd(lines, count, last, block->end - block->begin);
        // An empty line exactly at begin still counts as part of the range. With begin 10, a line
        // from 4 to 10 is passed over, but one from 10 to 10 is drawn.
        if (line_end <= begin && !(line_end == begin && line_begin == begin)) {
          // A line before begin: counted, not drawn.
          glitter.line_number++;
          if (lines[i].line_flags & LINE_PAR_START) glitter.par_number++;
          i = last + 1;
          continue;
        }
        // A line that starts at end is left out, except an empty one there, such as the last line
        // after a closing paragraph break.
        if (line_begin >= end && !(line_begin == end && line_end == end)) break;
        // The start of the text extent can be told only from a paint that begins at 0, and only
        // from its first line.
        if (begin == 0 && !first_line_drawn)
          sxUpdateTextExtent(doc, 0, lines[i].container, lines[i].bounds.top, &s.offset, s.erase && mode != kDrawNone);
        if (block_mode == kDrawOpaque && !s.printing)
          for (int32_t k = i; k <= last; k++)
            if (lines[k].line_flags & LINE_CLASS_20) block_mode = kDrawBanded;
        // The old container is ended before the new one begins, so container calls never overlap;
        // the highlight call comes ahead of the text.
        if (lines[i].container != s.open_container) {
          if (s.open_container >= 0)
            sxCallContainerProc(doc, int16_t(s.open_container), &s.offset, kContainerEnd, &doc->scale,
                                &s.container_refcon);
          s.open_container = lines[i].container;
          sxCallContainerProc(doc, int16_t(s.open_container), &s.offset, kContainerBegin, &doc->scale,
                              &s.container_refcon);
          sxCallContainerProc(doc, int16_t(s.open_container), &s.offset, kContainerHilite, &doc->scale,
                              &s.container_refcon);
        }
        DrawnLine drawn;
        // For blocks after the one holding begin the difference is zero or negative, so none of
        // their pieces is skipped.
        sxDrawLine(s, block, text, lines, count, i, begin - block->begin, &walk, &glitter, &drawn,
                 mode == kDrawNone ? int16_t(kDrawNone) : block_mode);
        first_line_drawn = true;
        // The gap above a line is erased after the line is drawn, as it needs the rectangle that
        // drawing filled in.
        if (s.erase && mode != kDrawNone) sxEraseBetweenLines(s, drawn);
        i = last + 1;
      }
      UnuseMemory(text_ref);
      UnuseMemory(lines_ref);
      sxEndStyleWalk(doc, &walk);
    }
    if (block->end >= end || block->end >= doc->text_size) break;
  }
  UnuseMemory(blocks);
  // 7. The last container, and the extent.
  if (s.open_container >= 0)
    sxCallContainerProc(doc, int16_t(s.open_container), &s.offset, kContainerEnd, &doc->scale, &s.container_refcon);
  // The end of the extent is known only when the range runs to the end of the text.
  if (end == doc->text_size && num_blocks > 0) {
    Textblock last;
    GetMemoryRecord(blocks, num_blocks - 1, &last);
    if (doc->text_size == 0 && (doc->doc_info.info_flags & kInfoOverflowRequest)) {
      Textblock first;
      GetMemoryRecord(blocks, 0, &first);
      doc->text_extent.left = first.bounds.bottom + s.offset.v;
    } else if (!(last.block_flags & 0x008B) && !(last.block_flags & TB_NO_LINES)) {
      sxUpdateTextExtent(doc, 1, last.last_line.container, last.last_line.bounds.bottom, &s.offset,
                         s.erase && mode != kDrawNone);
    }
  }
  // A line that did not fit overrides the earlier result, so the caller can start the next page
  // from that offset.
  if (s.printing && s.not_fitting >= 0) result = s.not_fitting;
  // 8. The caret and the highlight, drawn again over the new text (nothing at all in mode 0).
  if (show_hilite && !(doc->attributes & kAttrInactive) && !s.printing && draw_mode != kDrawNone) {
    sxCaretVerb(doc, kDrawCaretIfShown);
    if (caret_hidden) {
      if (caret_was_shown)
        doc->attributes |= kAttrCaretShown;
      else
        doc->attributes &= ~kAttrCaretShown;
    }
    sxDrawHiliteState(doc, kRedrawHilite);
  }
  // 9. Closing.
  if (draw_mode >= kDrawOffscreenOpaque && draw_mode <= kDrawOffscreenXor)
    Hook<kOffscreenProc>(doc)(doc, 1, &doc->device, &doc->globals->offscreen_target, &s.offset);
  // Closes the bracket that sxSetupDrawPort opened. It has to come while doc->device is still the
  // device that was drawn to.
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
  if (offscreen_attr) doc->attributes &= ~kAttrOffscreenDrawing;
  if (target) {
    *target = doc->device;
    // The target has been given the device as the paint left it; the visible region is then
    // updated for the document's own device.
    doc->device = saved_device;
    sxUpdateVisRegion(doc, 1, 0, 0, 0);
  }
  return result;
}

// Erases from the top of the first container to the bottom of the last one. With first_container 4
// and num_containers 2, the range runs from container 4 to container 5.
void sxErasePage(StylerDocument* doc, int32_t first_container, int32_t num_containers, const LongPoint* offset) {
  if (num_containers <= 0) return;
  const Rectangle top = sxRepeatedContainerRect(doc, first_container);
  const Rectangle bottom = sxRepeatedContainerRect(doc, first_container + num_containers - 1);
  const int32_t from[2] = {first_container, top.top};
  const int32_t to[2] = {first_container + num_containers - 1, bottom.bottom};
  LongPoint o = offset ? *offset : LongPoint{0, 0};
  sxEraseContainerRange(doc, &doc->scale, &o, from, to);
}

void sxDrawPages(StylerDocument* doc, StylerDevice* target, LongPoint* offset_extra, Shape vis, int16_t draw_mode) {
  if (draw_mode == kDrawNone) return;
  if (draw_mode == kDrawDefault) draw_mode = kDrawBanded;
  StylerDevice saved_device;
  if (target) {
    saved_device = doc->device;
    doc->device = *target;
  }
  const LongPoint saved_scroll = doc->logical_scroll;
  // During the walk the caller's extra offset replaces the logical scroll, negated because the
  // scroll is subtracted. An extra of 30 gives a scroll of -30 and so moves the pages by +30.
  if (offset_extra) doc->logical_scroll = LongPoint{-offset_extra->v, -offset_extra->h};
  Shape vis_shape = vis ? vis : doc->vis_area.get();
  sxSetupDrawPort(doc, nullptr, nullptr, 0);
  LongPoint offset = doc->device.origin;
  offset.v -= doc->logical_scroll.v;
  offset.h -= doc->logical_scroll.h;
  Shape page = doc->page_area.get();
  const int16_t parts = sxNumRectsInShape(page);
  // The visible rectangle in document units: its extent unscaled by the display scale, moved by the
  // scroll of the walk.
  Rectangle vis_rect;
  sxShapeBounds(vis_shape, &vis_rect);
  // Only the far edges are scaled back, each measured from the near one, so the top left corner
  // stays where it is.
  if (doc->view_scale.scale) {
    sxScaleLong(WrapNeg(doc->view_scale.scale), vis_rect.top, &vis_rect.bottom);
    sxScaleLong(WrapNeg(doc->view_scale.scale), vis_rect.left, &vis_rect.right);
  }
  sxOffsetRect(&vis_rect, doc->logical_scroll.h, doc->logical_scroll.v);
  // The page proc gets its own copy of the container rectangles, so the page shape need not stay
  // in use during the calls.
  std::vector<Rectangle> containers(size_t(std::max<int16_t>(parts, 0)));
  for (int16_t k = 0; k < parts; k++) GetMemoryRecord(page, k + 1, &containers[size_t(k)]);
  if (parts > 0 && PagesRepeat(doc)) {
    LongPoint repeat{0, 0};
    int32_t page_width = 0, page_height = 0, max_bottom = 0;
    const LongPoint corner{vis_rect.top, vis_rect.left};
    // The walk starts at the page repetition that holds the top left corner of the visible
    // rectangle, not at page 0.
    int32_t number = PageOfPoint(doc, &corner, &repeat, &page_width, &page_height, &max_bottom, 0);
    const int32_t lowest = std::min(vis_rect.bottom, max_bottom);
    Rectangle bounds;
    sxShapeBounds(page, &bounds);
    for (int16_t index = 0;; index++, number++) {
      // Whether this page is the last must be known before it is drawn, so the place of the next
      // one is worked out first. A step of zero both ways ends the walk, as it would never move
      // on.
      const LongPoint next{repeat.v + page_height, repeat.h + page_width};
      const bool last = (page_height == 0 && page_width == 0) || bounds.top + next.v >= lowest ||
                        bounds.left + next.h >= vis_rect.right;
      if (draw_mode == kDrawErasePages) {
        // Containers are numbered on through the repetitions: with 3 parts, page 2 starts at
        // container 6.
        sxErasePage(doc, number * parts, parts, &offset);
      } else {
        LongPoint at{repeat.v + offset.v, repeat.h + offset.h};
        // index counts the pages of this walk from 0, while number is the page's place in the
        // document; -1 in place of index marks the last page.
        Hook<kDrawPageProc>(doc)(doc, containers.data(), parts, number, &at, draw_mode, last ? -1 : index);
      }
      // The second test ends the walk before the 16-bit index can overflow.
      if (last || index >= 0x7FFE) break;
      repeat = next;
    }
  } else if (draw_mode == kDrawErasePages) {
    sxErasePage(doc, 0, parts, &offset);
  } else {
    Hook<kDrawPageProc>(doc)(doc, containers.data(), parts, 0, &offset, draw_mode, -1);
  }
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
  // The scroll is put back whether or not it was replaced, and after the port is closed, so the
  // port proc still sees the walk's scroll.
  doc->logical_scroll = saved_scroll;
  if (target) {
    *target = doc->device;
    doc->device = saved_device;
  }
}

}  // namespace textengine
