#include "textengine/layout/line_building.h"

#include <algorithm>
#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/style_walk.h"

// One call of the line proc builds a line in passes: a pass scans the characters that fit, writes the
// pieces and their heights, and then either finishes the line or undoes it (sxRetryLine) to build it
// again around the exclusion rectangles it cuts, or lower down. Positions come from the block's cached
// arrays only; a piece's left and right are document coordinates: the line's left plus the cached
// distance from the line's first character plus what tabs, zero-width characters and exclusion jumps
// before it added.

namespace textengine {
namespace {

constexpr uint32_t kBreakChars = kTypeParBreak | kTypeLineBreak | kTypeContainerBreak | kTypePageBreak;  // 0xC300
constexpr uint32_t kTabLike = kTypeTab | kTypeLineBreak | kTypeSoftHyphen;                               // 0x0608
constexpr uint32_t kHanging = kTypeTab | kTypeSoftHyphen | kTypeBlank;                                  // 0x0409
constexpr int32_t kUnlimited = 0x7FFFFFF0;
constexpr int32_t kAttrNoWrap = 0x1;
constexpr int32_t kAttrLineBreakInPar = 0x2;

LineStart* Records(const LineInfo* info) {
  return reinterpret_cast<LineStart*>(reinterpret_cast<char*>(info->lines_ref->get()) + kMemoryHeaderSize);
}

bool Hidden(const StylerDocument* doc, const StyleInfo* style) {
  return (doc->attributes & kAttrHideHidden) && style->styles[kHidden];
}

// ---- the tabs list: held in use by the line proc, so its records are read in place ----

TabEntry* Tabs(const LineInfo* info) {
  return reinterpret_cast<TabEntry*>(reinterpret_cast<char*>(info->tabs_ref->get()) + kMemoryHeaderSize);
}
void ResetTabs(LineInfo* info) {
  SetMemorySize(info->tabs_ref, 1);
  TabEntry sentinel{};
  sentinel.offset = kNoTabEntry;
  Tabs(info)[0] = sentinel;
}
TabEntry GetTab(const LineInfo* info, int32_t i) { return Tabs(info)[i]; }
void PutTab(LineInfo* info, int32_t i, const TabEntry& e) { Tabs(info)[i] = e; }
// A new entry at offset, after any already there.
int32_t InsertTab(LineInfo* info, int32_t offset) {
  int32_t i = 0;
  while (Tabs(info)[i].offset <= offset) i++;
  TabEntry* e = static_cast<TabEntry*>(InsertMemory(info->tabs_ref, i, 1));  // the line proc's use stays held
  std::memset(e, 0, sizeof *e);
  e->offset = offset;
  return i;
}
// Drops the tabs and zero-width entries past end (the break moved back over them) and gives back the
// width they added.
void DropTabsAfter(LineInfo* info, int32_t end, int32_t* extra) {
  for (int32_t i = GetMemorySize(info->tabs_ref) - 2; i >= 0; i--) {
    const TabEntry e = GetTab(info, i);
    if (e.offset <= end) break;
    if (e.char_type == 0) continue;
    *extra = LayoutClamp(int64_t(*extra) - (int64_t(e.width) - e.char_width));
    DeleteMemory(info->tabs_ref, i, 1);
  }
}

// ---- the exclusion list: rectangles sorted by left, then a sentinel ----

int32_t ActiveExclusions(const LineInfo* info) {
  return info->exclusions_ref ? std::max(GetMemorySize(info->exclusions_ref) - 1, 0) : 0;
}
Rectangle Exclusion(const LineInfo* info, int32_t i) {
  Rectangle r;
  GetMemoryRecord(info->exclusions_ref, i, &r);
  return r;
}
void DropExclusions(LineInfo* info) {
  if (info->exclusions_ref) SetMemorySize(info->exclusions_ref, 0);
}

// ---- line height ----

struct LineMetrics {
  int16_t ascent = 0, descent = 0, leading = 0;
};

// Merges a piece's style into the line's height (sxLineHeight): the line's bottom moves, and when
// the part below the baseline grew, every earlier piece keeps its text in place by a larger baseline.
void sxLineHeight(StylerDocument* doc, LineInfo* info, int32_t first_index, LineStart* piece, const StyleInfo* style,
                  const ParInfo* par, LineMetrics* m) {
  const int32_t top = info->line_rect.top;
  piece->bounds.top = top;
  if (Hidden(doc, style)) {
    piece->bounds.bottom = info->line_rect.bottom;
    return;
  }
  const int32_t a = style->ascent + style->top_extra;
  const int32_t bottom_extra = style->bottom_extra;  // packed: copied before std::min binds it
  const int32_t d = std::max(0, style->descent + std::min(bottom_extra, 0));
  const int32_t g = std::max(0, style->leading + bottom_extra + par->extra_leading);
  auto raised = [&](int16_t slot) {
    return style->relative_super_sub == 1 ? (a + d) * slot / 100 : int32_t(slot);
  };
  const int32_t s = style->styles[kSuperscript] ? raised(style->styles[kSuperscript]) : 0;
  const int32_t b = style->styles[kSubscript] ? raised(style->styles[kSubscript]) : 0;
  const int32_t old_total = m->ascent + m->descent + m->leading;
  m->ascent = int16_t(std::max<int32_t>(m->ascent, a));
  int32_t delta = 0;
  if (d > m->descent || g > m->leading) {
    const int32_t below = std::max<int32_t>(m->descent, d) + std::max<int32_t>(m->leading, g);
    delta = below - (m->descent + m->leading);
    m->descent = int16_t(std::max<int32_t>(m->descent, d));
    m->leading = int16_t(std::max<int32_t>(m->leading, g));
  }
  int32_t height = par->fixed_height ? par->fixed_height : m->ascent + m->descent + m->leading;
  bool no_leading = false;
  if (height < par->min_height) {
    height = par->min_height;
    no_leading = true;
  }
  if (height < old_total && !par->fixed_height) height = old_total;
  const int32_t bottom = LayoutClamp(int64_t(top) + height);
  info->line_rect.bottom = bottom;
  LineStart* records = Records(info);
  if (delta || height != old_total) {
    for (LineStart* p = records + first_index; p < piece; p++) {
      p->bounds.bottom = bottom;
      p->baseline = int16_t(p->baseline + delta);
    }
  }
  piece->bounds.bottom = bottom;
  piece->baseline = int16_t((no_leading ? 0 : m->leading) + m->descent + s - b);
}

// ---- one pass ----

enum class Pass { kDone, kRetry };

struct LineBuilder {
  StylerDocument* doc;
  LineInfo* info;
  Textblock* block;
  uint8_t* text;
  int32_t length;
  int32_t* lowest;  // the smallest bottom among the exclusion rectangles the line hit
  LineBreakProc* line_break = Hook<kLineBreakProc>(doc);
  PieceLimitProc* piece_limit = Hook<kPieceLimitProc>(doc);

  Pass Build();
  void EmptyLine(int32_t start, ParInfo* par, uint16_t old_flags);
  int32_t Scan(int32_t start, int32_t available, ParInfo* par, int32_t* extra, int32_t* hyphen, bool* hyphenated);
  void WritePieces(int32_t start, int32_t end, int32_t first_index, ParInfo* par, LineStart** segment_first,
                   int16_t* segment_count);
  void EndLine(int32_t start, int32_t end, int32_t x_end, bool hyphenated, bool par_and_line_break,
               uint16_t old_flags);
  void FinalSegment(int32_t end, LineStart* segment_first, int16_t segment_count, ParInfo* par);
};

// Scans from start for the characters that fit (steps of the scan: breaks, tabs, exclusion jumps) and
// answers where the line ends.
int32_t LineBuilder::Scan(int32_t start, int32_t available, ParInfo* par, int32_t* extra_out, int32_t* hyphen,
                          bool* hyphenated) {
  const int32_t* pos = info->positions_base;
  const int16_t* types = info->types_base;
  StyleWalk* walk = info->walker;
  const int32_t left = info->line_rect.left;
  const int32_t line_width = (doc->attributes & kAttrNoWrap) ? kUnlimited : info->line_rect.right - left;
  const bool lone_line_breaks = (doc->attributes & kAttrLineBreakInPar) != 0;
  const int32_t active = ActiveExclusions(info);
  int32_t next_exclusion = 0;
  int32_t exclusion_dist = active ? Exclusion(info, 0).left - left : kUnlimited;
  const int32_t limit = start + available, base = pos[start];
  int32_t run_begin = 0, run_end = 0;
  int32_t italic = WalkStyleAt(walk, block->begin + start, &run_begin, &run_end)->italic_extra;
  run_end -= block->begin;
  int32_t segment_start = start;
  int32_t extra = *extra_out;  // kept in a register while scanning
  auto done = [&](int32_t end) {
    *extra_out = extra;
    return end;
  };
  for (int32_t k = start;;) {
    if (k >= limit) return done(k);
    if (k >= run_end) {
      italic = WalkStyleAt(walk, block->begin + k, &run_begin, &run_end)->italic_extra;
      run_end -= block->begin;
    }
    // Plain characters that fit, in one tight loop; the rest of the body sees the first character
    // that is special (a break, a tab, a zero-width character) or does not fit.
    const int32_t stop = std::min(limit, run_end);
    const int64_t reach = int64_t(std::min(line_width, exclusion_dist)) - italic + base - extra;
    while (k < stop && !(types[k] & (kBreakChars | kTabLike)) && pos[k + 1] <= reach) k++;
    if (k >= stop) continue;
    const uint32_t t = uint16_t(types[k]);
    if ((t & kBreakChars) && !(lone_line_breaks && (t & kBreakChars) == kTypeLineBreak)) return done(k + 1);
    if (t & kTabLike) {
      const int32_t i = sxTabEntryAt(info, k + 1);
      TabEntry e = GetTab(info, i);
      e.char_width = pos[k + 1] - pos[k];
      e.char_type = int16_t(t);
      if (t & kTypeTab) {
        // Tab stops come from files: the jumps and what they add are kept inside the layout.
        const int32_t x = LayoutClamp(int64_t(left) + pos[k] - base + extra);
        MoveStyleWalk(doc, walk, block->begin + k);
        int16_t tab_ref = 0;
        const int32_t after = ParProc<kParTabProc>(par)(doc, walk, x, block->begin + k + 1, info->wrap_rect.left,
                                                        text + k + 1, length - (k + 1), info->positions_base + k + 1,
                                                        &tab_ref);
        e.width = LayoutClamp(e.width + std::max<int64_t>(int64_t(after) - x, 0));
        e.tab_ref = tab_ref;
      }
      extra = LayoutClamp(int64_t(extra) + e.width - e.char_width);
      PutTab(info, i, e);
    }
    const int64_t width = int64_t(pos[k + 1]) - base + extra + italic;
    if (width <= line_width && width <= exclusion_dist) {
      k++;
      continue;
    }
    // Character k does not fit: back to where the line may break, then the blanks after it hang.
    int32_t end = k;
    int32_t hyphen_width = 0;
    const int16_t soft = line_break(doc, block, walk, text, segment_start, &end, info->positions_base,
                                                   info->types_base, &hyphen_width, int16_t(active > 0));
    end = std::clamp(end, segment_start, k);
    DropTabsAfter(info, end, &extra);
    if (soft) {
      *hyphenated = true;
      *hyphen = hyphen_width;
    }
    while (end < limit && (uint16_t(types[end]) & kHanging)) {
      if ((types[end] & kTypeTab) && end > start) break;
      end++;
    }
    // A break character right after the hanging blanks ends the line with them, not a line of its own.
    const uint32_t after = end < limit ? uint16_t(types[end]) : 0;
    if (end > start && (after & kBreakChars) && !(lone_line_breaks && (after & kBreakChars) == kTypeLineBreak))
      return done(end + 1);
    if (width > line_width || next_exclusion >= active || *hyphenated) return done(end);
    // An exclusion rectangle lies inside the line: the text jumps over it.
    const Rectangle r = Exclusion(info, next_exclusion);
    const int32_t here = left + pos[end] - base + extra;
    const int32_t i = InsertTab(info, end);
    TabEntry jump = GetTab(info, i);
    jump.excl_dist = exclusion_dist;
    jump.excl_left = r.left;
    jump.x = here;
    jump.width = std::max(r.right - here, 0);
    PutTab(info, i, jump);
    extra += jump.width;
    next_exclusion++;
    exclusion_dist = next_exclusion < active ? Exclusion(info, next_exclusion).left - left : kUnlimited;
    segment_start = end;
    k = end;
  }
}

void LineBuilder::EmptyLine(int32_t start, ParInfo* par, uint16_t old_flags) {
  LineStart* line = info->line;
  line->line_flags |= LINE_END;
  line->piece_extra = 0;
  line->baseline = 0;
  const int32_t left = info->line_rect.left, top = info->line_rect.top;
  line->bounds = Rectangle{top, left, top, left};
  int32_t run_begin = 0, run_end = 0;
  LineMetrics m;
  sxLineHeight(doc, info, int32_t(line - Records(info)), line,
               WalkStyleAt(info->walker, block->begin + start, &run_begin, &run_end), par, &m);
  info->num_pieces = 1;
  EndLine(start, start, left, false, false, old_flags);
}

// Writes the pieces of characters [start, end): one per style run, tab, zero-width character or
// exclusion jump, or shorter where the piece-limit proc says.
void LineBuilder::WritePieces(int32_t start, int32_t end, int32_t first_index, ParInfo* par,
                              LineStart** segment_first, int16_t* segment_count) {
  const int32_t* pos = info->positions_base;
  const int16_t* types = info->types_base;
  const int32_t left = info->line_rect.left, base = pos[start];
  int32_t shift = 0;
  int32_t entry_index = 0;
  TabEntry entry = GetTab(info, 0);
  LineMetrics m;
  int32_t segment_index = first_index;
  *segment_count = 0;
  bool next_starts_segment = false;
  for (int32_t p = start; p < end;) {
    // A jump where no piece ends: at the line's start, when nothing fit before the first exclusion.
    while (entry.offset == p) {
      if (entry.char_type == 0) shift += entry.width;
      entry = GetTab(info, ++entry_index);
    }
    LineStart* line = info->line;
    if (next_starts_segment) {
      segment_index = int32_t(line - Records(info));
      next_starts_segment = false;
    }
    int32_t run_begin = 0, run_end = 0;
    const StyleInfo* style = WalkStyleAt(info->walker, block->begin + p, &run_begin, &run_end);
    int32_t n = std::min({end - p, run_end - block->begin - p, entry.offset - p});
    n = piece_limit(doc, info, text, line, p, std::max(n, int32_t(1)));
    n = std::clamp(n, int32_t(1), end - p);
    const int32_t x = left + pos[p] - base + shift;
    line->offset = uint16_t(p);
    line->piece_extra = 0;
    line->container = info->container_index;
    line->bounds = Rectangle{info->line_rect.top, x, info->line_rect.bottom, x};
    if (style->class_bits & kClassHidden) line->line_flags |= LINE_CLASS_20;
    if (style->class_bits & kClassScriptRightToLeft) line->line_flags |= LINE_RIGHT_TO_LEFT;
    if (Hidden(doc, style)) line->line_flags |= LINE_HIDDEN;
    sxLineHeight(doc, info, first_index, line, style, par, &m);
    if (par->justification == 3) {
      for (int32_t i = p; i + 1 < p + n; i++)
        if ((types[i] & kTypeBlank) && !(types[i + 1] & kTypeBlank)) {
          line->line_flags |= LINE_STRETCH;
          break;
        }
    }
    p += n;
    int32_t right = LayoutClamp(int64_t(left) + pos[p] - base + shift);
    info->num_pieces++;
    ++*segment_count;
    while (p == entry.offset) {
      if (entry.char_type != 0) {
        const int64_t added = int64_t(entry.width) - entry.char_width;
        right = LayoutClamp(right + added);
        shift = LayoutClamp(shift + added);
        line->piece_extra = entry.tab_ref;
        line->line_flags |= (entry.char_type & kTypeTab) ? LINE_TAB : LINE_ZERO_WIDTH;
      } else if (p < end) {
        // An exclusion jump ends a segment; one at the line's end is the final segment's business.
        line->bounds.right = right;
        Rectangle segment{info->line_rect.top, Records(info)[segment_index].bounds.left, info->line_rect.bottom,
                          entry.excl_left};
        sxJustifySegment(doc, info, Records(info) + segment_index, *segment_count, &segment, par);
        shift += entry.width;
        *segment_count = 0;
        next_starts_segment = true;
      }
      entry = GetTab(info, ++entry_index);
    }
    line->bounds.right = right;
    if (p < end) {
      sxNextLineRecord(info);
      info->line->line_flags = LINE_VALID;
    }
  }
  *segment_first = Records(info) + segment_index;
}

void LineBuilder::EndLine(int32_t start, int32_t end, int32_t x_end, bool hyphenated, bool par_and_line_break,
                          uint16_t old_flags) {
  LineStart* last = info->line;
  if (!(last->line_flags & LINE_HIDDEN)) last->line_flags |= LINE_END;
  if (hyphenated) last->line_flags |= LINE_HYPHENATED;
  last->bounds.right = x_end;
  if (end > start) {
    const uint32_t t = uint16_t(info->types_base[end - 1]);
    if (par_and_line_break) last->line_flags |= LINE_ENDS_PAR | LINE_ENDS_LINE_BREAK;
    else if (t & kTypeParBreak) last->line_flags |= LINE_ENDS_PAR;
    else if (t & kTypeLineBreak) last->line_flags |= LINE_ENDS_LINE_BREAK;
    if (t & kTypeContainerBreak) last->line_flags |= LINE_CONTAINER_BREAK;
    if (t & kTypePageBreak) last->line_flags |= LINE_PAGE_BREAK;
  }
  info->slack = info->wrap_rect.right - x_end;
  info->saved_flags = old_flags;
  info->line_flags = last->line_flags;
  sxNextLineRecord(info);
  info->saved_line_offset = info->line->offset;
  info->line->offset = uint16_t(end);
  info->positions = info->positions_base + end;
  info->types = info->types_base + end;
  info->line_chars = end - start;
}

// The last segment (the whole line without exclusions) goes to the justify proc up to the line's right,
// or up to the exclusion that ends it.
void LineBuilder::FinalSegment(int32_t end, LineStart* segment_first, int16_t segment_count, ParInfo* par) {
  if (!segment_count) return;
  const int32_t left = info->line_rect.left;
  Rectangle segment{info->line_rect.top, segment_first->bounds.left, info->line_rect.bottom, info->line_rect.right};
  bool at_jump = false;
  for (int32_t i = 0, n = GetMemorySize(info->tabs_ref) - 1; i < n; i++) {
    const TabEntry e = GetTab(info, i);
    if (e.char_type == 0 && e.offset == end) {
      segment.right = left + e.excl_dist;
      at_jump = true;
    }
  }
  if (!at_jump) {
    for (int32_t i = 0, n = ActiveExclusions(info); i < n; i++) {
      const Rectangle r = Exclusion(info, i);
      if (r.left > segment.left && r.left < segment.right) {
        segment.right = r.left;
        break;
      }
    }
  }
  sxJustifySegment(doc, info, segment_first, segment_count, &segment, par);
}

Pass LineBuilder::Build() {
  LineStart* line = info->line;
  const int32_t start = line->offset;
  const int32_t first_index = int32_t(line - Records(info));
  ParInfo* par = UseParagraphAt(doc, block->begin + start);
  MoveStyleWalk(doc, info->walker, block->begin + std::min(start, std::max(length - 1, 0)));
  const uint16_t old_flags = info->line_flags;

  ResetTabs(info);
  line->line_flags = LINE_START | LINE_VALID;
  if (info->line_flags & LINE_ENDS_PAR) line->line_flags |= LINE_PAR_START;
  line->container = info->container_index;
  const bool par_start = (line->line_flags & LINE_PAR_START) != 0;

  const bool had_exclusions = ActiveExclusions(info) > 0;
  if (had_exclusions) {
    const Rectangle last = Exclusion(info, ActiveExclusions(info) - 1);
    if (last.right >= info->wrap_rect.right) info->wrap_rect.right = last.left;
    const Rectangle first = Exclusion(info, 0);
    if (first.left <= info->wrap_rect.left) {
      info->wrap_rect.left = first.right;
      DeleteMemory(info->exclusions_ref, 0, 1);
    }
  }
  info->line_rect = info->wrap_rect;
  if (par_start || start != 0) sxApplyIndents(info, par, par_start);
  info->line_rect.bottom = info->line_rect.top;
  info->num_pieces = 0;

  const int32_t available = std::min(info->max_chars, length - start);
  if (available <= 0) {
    EmptyLine(start, par, old_flags);
    UnuseMemory(doc->pars.get());
    return Pass::kDone;
  }
  int32_t extra = 0, hyphen = 0;
  bool hyphenated = false;
  const int32_t active = ActiveExclusions(info);
  int32_t end = Scan(start, available, par, &extra, &hyphen, &hyphenated);
  const int32_t* pos = info->positions_base;
  const int16_t* types = info->types_base;
  bool par_and_line_break = false;
  if ((doc->attributes & kAttrLineBreakInPar) && end > start && end < start + available &&
      (types[end - 1] & kTypeParBreak) && (types[end] & kTypeLineBreak)) {
    extra -= pos[end + 1] - pos[end];  // taken in with no width, as every line break under this attribute
    end++;
    par_and_line_break = true;
  }
  if (end <= start && info->container_index == info->last_index && !active) {
    int32_t run_begin = 0, run_end = 0;
    const StyleInfo* style = WalkStyleAt(info->walker, block->begin + start, &run_begin, &run_end);
    end = std::min(start + style->char_bytes + 1, length);
  }
  int32_t run_begin = 0, run_end = 0;
  const int32_t first_italic = WalkStyleAt(info->walker, block->begin + start, &run_begin, &run_end)->italic_extra;
  const int32_t x_end = pos[end] - pos[start] + extra + hyphen + first_italic + info->line_rect.left;

  LineStart* segment_first = line;
  int16_t segment_count = 0;
  WritePieces(start, end, first_index, par, &segment_first, &segment_count);
  const int32_t segment_index = int32_t(segment_first - Records(info));
  EndLine(start, end, x_end, hyphenated, par_and_line_break, old_flags);

  StylerGlobals* g = doc->globals.get();
  Shape exclude = doc->exclude_area.get();
  if (!had_exclusions && end > start && exclude && info->exclusions_ref) {
    Rectangle cut = info->line_rect;
    if (sxExcludedSpans(exclude, &cut, g->min_exclusion_width, lowest, info->exclusions_ref) > 0) {
      UnuseMemory(doc->pars.get());
      sxRetryLine(info);
      block->block_flags |= TB_EXCLUDED;
      if (cut.right - cut.left < g->min_exclusion_width) {
        sxSkipToWrapTop(info, *lowest);
        DropExclusions(info);
      }
      return Pass::kRetry;
    }
    DropExclusions(info);
  } else if (had_exclusions && end <= start) {
    UnuseMemory(doc->pars.get());
    DropExclusions(info);
    sxRetryLine(info);
    sxSkipToWrapTop(info, *lowest);
    return Pass::kRetry;
  }
  FinalSegment(end, Records(info) + segment_index, segment_count, par);
  DropExclusions(info);  // they cut this line only
  if (info->repeating) {
    const int32_t page_height = info->page_bounds.bottom - info->page_bounds.top;
    if (info->line_rect.bottom - info->line_rect.top > page_height) info->line_rect.bottom = info->line_rect.top + page_height;
  }
  UnuseMemory(doc->pars.get());
  return Pass::kDone;
}

}  // namespace

void sxApplyIndents(LineInfo* info, const ParInfo* par, int16_t par_start) {
  // Indents from a file can be anything: the sums are taken in 64 bits and kept inside the layout.
  info->line_rect.left = LayoutClamp(int64_t(info->line_rect.left) + par->left_indent + par->inset_left +
                                     (par_start ? par->first_indent : 0));
  info->line_rect.right = LayoutClamp(int64_t(info->line_rect.right) - par->right_indent - par->inset_right);
}

void sxNextLineRecord(LineInfo* info) {
  LineStart* line = info->line;
  if (info->num_pieces > 1 && line->bounds.left > line->bounds.right) std::swap(line->bounds.left, line->bounds.right);
  if (info->records_left < 1) {
    const int32_t index = int32_t(line - Records(info));
    AppendMemory(info->lines_ref, kLineRecordsGrowth, 1);  // the driver's level of use stays held
    info->records_left = int16_t(info->records_left + kLineRecordsGrowth);
    line = Records(info) + index;
  }
  info->line = line + 1;
  info->records_left--;
}

int32_t sxTabEntryAt(LineInfo* info, int32_t offset) {
  int32_t i = 0;
  while (Tabs(info)[i].offset < offset) i++;
  if (Tabs(info)[i].offset == offset) return i;
  return InsertTab(info, offset);
}

void sxJustifySegment(StylerDocument* doc, LineInfo* info, LineStart* first, int16_t count, Rectangle* segment,
                      ParInfo* par) {
  Hook<kJustifyProc>(doc)(doc, info, first, count, segment, par);
  info->line_rect.bottom = segment->bottom;
}

void sxEndUnusedRecords(LineInfo* info) {
  LineStart* records = Records(info);
  for (int32_t i = int32_t(info->line - records) + 1, n = GetMemorySize(info->lines_ref); i < n; i++)
    records[i].line_flags = kLineTerminator;
}

void sxRetryLine(LineInfo* info) {
  info->line->offset = info->saved_line_offset;
  info->line -= info->num_pieces;
  info->records_left = int16_t(info->records_left + info->num_pieces);
  info->num_pieces = 0;
  info->page_num = info->saved_page_num;
  info->positions = info->positions_base + info->line->offset;
  info->types = info->types_base + info->line->offset;
  info->line_flags = info->saved_flags;
  if (const Rectangle* c = info->container) {
    const int32_t h = info->repeat_offset ? info->repeat_offset->h : 0;
    int32_t left = c->left + h + info->margins[1], right = c->right + h - info->margins[3];
    if (info->max_right > info->min_left) {
      left = std::clamp(left, info->min_left, info->max_right);
      right = std::clamp(right, info->min_left, info->max_right);
    }
    info->wrap_rect.left = left;
    info->wrap_rect.right = right;
  }
}

void sxSkipToWrapTop(LineInfo* info, int32_t top) {
  if (top <= info->wrap_rect.top) return;
  info->wrap_rect.top = top;
  if (info->wrap_rect.bottom < top) info->wrap_rect.bottom = top;
}

void sxStandardLineProc(StylerDocument* doc, LineInfo* info) {
  Textblock* block = info->block;
  MemoryRef text_ref = block->text.get();
  int32_t lowest = 0;
  LineBuilder builder{doc, info, block, static_cast<uint8_t*>(UseMemory(text_ref)), block->end - block->begin, &lowest};
  UseMemory(info->tabs_ref);
  while (builder.Build() == Pass::kRetry) {}
  UnuseMemory(info->tabs_ref);
  UnuseMemory(text_ref);
}

}  // namespace textengine
