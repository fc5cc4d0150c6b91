/*
 * Answers questions about a document: the character at a point, a character's rectangle, type or
 * bytes, the bounds of the laid-out lines, and the selection as a list of pairs or as a shape.
 * sxSetSelectionList is the one function here that replaces the selection. Functions that take a
 * ref lock the document, do nothing more if it is refused, and unlock it before they return.
 * Character types come from the current style's own procedure, with TypeAt moving a style walk to
 * the byte first. Lists handed in by a caller go through NormalisedPairs.
 */
#include "textengine/document/queries.h"

#include <algorithm>
#include <vector>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/containers.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

constexpr int32_t kHiliteStateBits = 0x00030000;
constexpr int16_t kHiliteRedrawVerb = 4;
constexpr uint32_t kMultiByteBits = kTypeFirstByte | kTypeLastByte | kTypeMiddleByte;

// Must be matched by CloseBracket before the document is unlocked, on every way out of the
// function that calls it.
void OpenBracket(StylerDocument* doc) { Hook<kPortProc>(doc)(doc, kOpenBracket, &doc->device, &doc->page_color); }
void CloseBracket(StylerDocument* doc) { Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color); }

// Takes 64 bits so that an offset plus an extra is clamped before it can overflow: 2147483647 + 10
// comes back as text_size.
int32_t ClampToText(const StylerDocument* doc, int64_t offset) {
  return int32_t(std::clamp<int64_t>(offset, 0, doc->text_size));
}

// Only the offset and flags are filled in. The stale flag says that the point's place in the
// layout is still to be worked out.
SelectPoint StalePoint(int32_t offset, uint16_t flags = 0) {
  SelectPoint p{};
  p.offset = offset;
  p.select_flags = uint16_t(SELECT_STALE | flags);
  return p;
}

// The pairs of a caller's list of SelectPairs, moved by extra, each ordered and clamped to the text, sorted,
// with overlapping and touching pairs merged and empty ones dropped.
std::vector<SelectPair> NormalisedPairs(StylerDocument* doc, MemoryRef list, int32_t extra) {
  std::vector<SelectPair> pairs;
  const int32_t n = GetMemorySize(list);
  const SelectPair* in = static_cast<const SelectPair*>(UseMemory(list));
  for (int32_t i = 0; i < n; i++) {
    int32_t b = ClampToText(doc, int64_t(in[i].begin) + extra), e = ClampToText(doc, int64_t(in[i].end) + extra);
    if (b > e) std::swap(b, e);
    if (b < e) pairs.push_back(SelectPair{b, e});
  }
  UnuseMemory(list);
  // Merging looks only at the last pair made, so the pairs must be in order of begin. From 5 to 9,
  // 0 to 3 and 3 to 4, the result is 0 to 4 and 5 to 9.
  std::sort(pairs.begin(), pairs.end(), [](const SelectPair& a, const SelectPair& b) { return a.begin < b.begin; });
  std::vector<SelectPair> merged;
  for (const SelectPair& p : pairs) {
    // The test includes equality, so touching pairs join. Taking the larger end matters when a
    // pair lies inside the one before: 2 to 4 after 0 to 9 must not shorten it.
    if (!merged.empty() && p.begin <= merged.back().end)
      merged.back().end = std::max(merged.back().end, p.end);
    else
      merged.push_back(p);
  }
  return merged;
}

// The character-type bits of the byte at block-relative position, the walker moved there.
int32_t TypeAt(StylerDocument* doc, StyleWalk* walk, Textblock* block, uint8_t* text, int32_t position,
               int32_t mask) {
  // The walk has to move first, because the procedure called next belongs to the style at the
  // walk's position. The walk takes a document offset, while position counts from the block's
  // start.
  MoveStyleWalk(doc, walk, block->begin + position);
  return StyleProc<kStyleCharTypeProc>(walk->cur_style.get())(doc, walk, text, block->begin, 0,
                                                              block->end - block->begin, position, mask);
}

// The highlight of pairs, as the selection's highlight is made.
void HiliteShapeOfPairs(StylerDocument* doc, const std::vector<SelectPair>& pairs, Shape result) {
  std::vector<SelectPoint> points;
  for (const SelectPair& pair : pairs) {
    if (pair.begin >= pair.end) continue;
    points.push_back(StalePoint(pair.begin));
    points.push_back(StalePoint(pair.end));
  }
  // The number of ranges is passed in 16 bits, so it is capped at 0x7FFF rather than allowed to
  // wrap.
  sxSelectionHiliteShape(doc, points.data(), int16_t(std::min<size_t>(points.size() / 2, 0x7FFF)), result);
}

}  // namespace

int32_t sxPtToChar(StylerRef ref, LongPoint* point, LongPoint* offset_extra) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  LongPoint p = *point;
  if (offset_extra) {
    p.v = WrapAdd(p.v, offset_extra->v);
    p.h = WrapAdd(p.h, offset_extra->h);
  }
  // A negated scale on a copy asks sxScalePt for the reverse scaling and leaves the document's own
  // factor alone.
  ScaleFactor inverse = doc->scale;
  inverse.scale = WrapNeg(inverse.scale);
  sxScalePt(&inverse, offset_extra, &p);
  // The scroll is added after the scaling is undone; sxCharacterRect goes the other way and takes
  // it off before scaling.
  p.v = WrapAdd(p.v, doc->logical_scroll.v);
  p.h = WrapAdd(p.h, doc->logical_scroll.h);
  SelectPoint out{};
  Hook<kPointProc>(doc)(doc, &p, 0, &out);
  UnuseDocument(ref);
  return out.offset;
}

int32_t sxPtToStyleInfo(StylerRef ref, LongPoint* point, int16_t point_flags, StyleInfo* style_out,
                        int32_t* range_out) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  OpenBracket(doc);
  LongPoint p;
  sxWindowToDocPoint(doc, point, nullptr, &p);
  int32_t offset;
  // A point outside the container is not given to the hook. Above the document's bounds it counts
  // as offset 0, and anywhere else outside, to the side included, as the text's end.
  if (sxPtInContainerPart(doc, point, nullptr, nullptr)) {
    SelectPoint out{};
    Hook<kPointProc>(doc)(doc, &p, point_flags, &out);
    offset = out.offset;
  } else {
    offset = p.v < doc->doc_bounds.top ? 0 : doc->text_size;
  }
  if (style_out || range_out) {
    int32_t index = 0;
    StyleRun* run = sxFindStyleRun(doc, offset, &index);
    if (style_out) {
      MemoryRef styles = doc->styles.get();
      // A run whose index is past the style table gets style 0 instead of a read beyond the table.
      GetMemoryRecord(styles, run->index < GetMemorySize(styles) ? run->index : 0, style_out);
    }
    if (range_out) {
      range_out[0] = run->offset;
      // A run ends where the next one starts. In a text of 20 with runs at 0 and 12, the first
      // gives 0 to 12 and the last gives 12 to 20.
      const int32_t next = index + 1 < GetMemorySize(doc->style_runs.get()) ? run[1].offset : doc->text_size;
      range_out[1] = std::min(next, doc->text_size);  // a copy: run records are packed
    }
    // Releases the lock that sxFindStyleRun left on the runs; run must not be used after this.
    UnuseMemory(doc->style_runs.get());
  }
  CloseBracket(doc);
  UnuseDocument(ref);
  return offset;
}

int16_t sxCharacterRect(StylerRef ref, int32_t offset, int16_t want_scroll, int16_t want_scaled, Rectangle* out) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  OpenBracket(doc);
  offset = sxClampOffset(doc, offset);
  SelectPoint point = StalePoint(offset);
  sxLocateSelectPoint(doc, &point);
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 1, 1);
  Rectangle line;
  int16_t baseline = 0;
  const int32_t h = sxSelectPointGeometry(doc, block, &point, &line, &baseline);
  // Starts with no width at the character's left edge and stays that way at the text's end, where
  // there is no character to measure.
  Rectangle r{line.top, h, line.bottom, h};
  if (offset < doc->text_size) {
    const int32_t position = offset - block->begin, length = block->end - block->begin;
    const StyleInfo* style = sxStyleAtOffset(doc, offset);
    // char_bytes is one less than the bytes in a character, so 1 means two bytes. The lower limit
    // keeps a negative value from giving no bytes at all.
    const int32_t char_bytes = std::max<int32_t>(style->char_bytes + 1, 1);
    UnuseMemory(doc->styles.get());
    // Cut to what is left of the block, so that the index position + n does not go past the
    // block's end.
    const int32_t n = std::min(char_bytes, length - position);
    MemoryRef locs = nullptr;
    const int32_t* positions = sxBlockCharLocs(doc, block, &locs, nullptr);
    // The entries are distances along the text, so the difference between two of them is a width:
    // 14 and 21 make a rectangle 7 wide.
    r.right = r.left + (positions[position + n] - positions[position]);
    UnuseMemory(locs);
  }
  UnuseMemory(doc->textblocks.get());
  if (want_scroll) sxOffsetRect(&r, WrapNeg(doc->logical_scroll.h), WrapNeg(doc->logical_scroll.v));
  if (want_scaled) {
    // With the scroll already taken off, the scaling is told by how much; otherwise it gets nil.
    const LongPoint amount{WrapNeg(doc->logical_scroll.v), WrapNeg(doc->logical_scroll.h)};
    sxScaleRect(&doc->view_scale, want_scroll ? &amount : nullptr, &r);
  }
  if (out) *out = r;
  CloseBracket(doc);
  UnuseDocument(ref);
  return baseline;
}

void sxMaxTextBounds(StylerRef ref, Rectangle* out, int16_t paginate) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  MemoryRef list = doc->textblocks.get();
  Textblock* blocks = static_cast<Textblock*>(UseMemory(list));
  const int32_t n = GetMemorySize(list);
  Rectangle r{0, 0, 0, 0};
  if (doc->text_size == 0 && n > 0) {
    // With no text there are no characters to bound, so the first block's own bounds stand in.
    r = blocks[0].bounds;
  } else {
    bool any = false;
    for (int32_t b = 0; b < n; b++) {
      Textblock* block = &blocks[b];
      // Blocks are laid out only when paginate is set. Without it, a block still marked TB_REBUILD
      // is skipped just below, and the result covers only lines that are already built.
      if ((block->block_flags & (TB_REBUILD | TB_REPOSITION)) && paginate) sxLayOutTextblock(doc, block, nullptr, 0);
      if (block->block_flags & (TB_REBUILD | TB_NO_LINES)) continue;
      MemoryRef lines = block->lines.get();
      const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
      for (int32_t k = 0, count = GetMemorySize(lines); k < count && records[k].line_flags != kLineTerminator; k++) {
        const Rectangle& line = records[k].bounds;
        if (!any) {
          // The first line replaces the zero rectangle instead of being joined to it, which would
          // stretch the result to the point 0, 0.
          r = line;
          any = true;
          continue;
        }
        r.top = std::min(r.top, line.top);
        r.left = std::min(r.left, line.left);
        r.bottom = std::max(r.bottom, line.bottom);
        r.right = std::max(r.right, line.right);
      }
      UnuseMemory(lines);
    }
  }
  UnuseMemory(list);
  if (out) *out = r;
  UnuseDocument(ref);
}

int32_t sxCharType(StylerRef ref, int32_t offset, int32_t mask) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  offset = sxClampOffset(doc, offset);
  int32_t bits = 0;
  if (offset < doc->text_size) {  // no character at the text's end
    Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 1);
    StyleWalk walk;
    sxSetStyleWalk(doc, &walk, offset);
    MemoryRef text = block->text.get();
    bits = TypeAt(doc, &walk, block, static_cast<uint8_t*>(UseMemory(text)), offset - block->begin, mask);
    UnuseMemory(text);
    sxEndStyleWalk(doc, &walk);
    UnuseMemory(doc->textblocks.get());
  }
  UnuseDocument(ref);
  return bits;
}

// Goes back to the first byte of the character that holds offset, then copies forward to its last.
// With offset on the second byte of a two-byte character, it moves back one and returns 2. When
// out is given, it must have room for the whole character, not just one byte.
int16_t sxCharByte(StylerRef ref, int32_t offset, uint8_t* out) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  offset = sxClampOffset(doc, offset);
  int16_t count = 0;
  if (offset < doc->text_size) {
    Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 1);
    MemoryRef text_ref = block->text.get();
    uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref));
    const int32_t length = block->end - block->begin;
    StyleWalk walk;
    sxSetStyleWalk(doc, &walk, offset);
    const StyleInfo* style = walk.cur_style.get();
    const FontInfo* font = walk.cur_font.get();
    // At most one character: a fixed-width multibyte style's bytes, two for Script Manager text, else one.
    const int32_t limit = style->char_bytes > 0                                ? style->char_bytes + 1
                          : (font && (font->script & kScriptCodeMask) != 0) ? 2
                                                                            : 1;
    int32_t position = offset - block->begin;
    // Takes at most limit - 1 steps back and stops at the block's start, so a one-byte style takes
    // none.
    for (int32_t back = 0; back + 1 < limit && position > 0; back++) {
      if (!(TypeAt(doc, &walk, block, text, position, kTypeLastByte | kTypeMiddleByte) &
            (kTypeLastByte | kTypeMiddleByte)))
        break;
      position--;
    }
    while (count < limit && position < length) {
      const uint8_t byte = text[position];
      const uint32_t bits = uint32_t(TypeAt(doc, &walk, block, text, position, int32_t(kMultiByteBits)));
      if (out) out[count] = byte;
      count++;
      // Ends after a last byte, or after a byte with no multibyte bits, which is a whole character
      // by itself.
      if ((bits & kTypeLastByte) || !(bits & kMultiByteBits)) break;
      position++;
    }
    sxEndStyleWalk(doc, &walk);
    UnuseMemory(text_ref);
    UnuseMemory(doc->textblocks.get());
  }
  UnuseDocument(ref);
  return count;
}

// Looks at one byte after another from *offset, or from 0 when offset is nil, and stops at the
// first with at least one bit of char_type. *offset then holds that byte's position, or the text's
// size when none matched. The result is the bits found, which may be only some of those asked for.
int32_t sxFindCharType(StylerRef ref, int32_t char_type, int32_t* offset, uint8_t* char_out) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  int32_t at = sxClampOffset(doc, offset ? *offset : 0);
  int32_t found = 0;
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, at);
  // Each turn takes one block and locks its text only while that block is searched; the one style
  // walk carries on across blocks.
  while (at < doc->text_size && !found) {
    Textblock* block = sxLocateTextblock(doc, at, nullptr, 0, 1);
    const int32_t block_end = block->end;
    if (block_end <= at) {  // no block holds the offset: nothing further can be read
      UnuseMemory(doc->textblocks.get());
      break;
    }
    MemoryRef text_ref = block->text.get();
    uint8_t* text = static_cast<uint8_t*>(UseMemory(text_ref));
    while (at < block_end) {
      const int32_t bits = TypeAt(doc, &walk, block, text, at - block->begin, char_type);
      if (char_type & bits) {
        if (char_out) *char_out = text[at - block->begin];
        found = bits;
        break;
      }
      at++;
    }
    UnuseMemory(text_ref);
    UnuseMemory(doc->textblocks.get());
  }
  sxEndStyleWalk(doc, &walk);
  if (!found) at = doc->text_size;
  if (offset) *offset = at;
  UnuseDocument(ref);
  return found;
}

MemoryRef sxGetSelectionList(StylerRef ref, int16_t whole_paragraphs) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return nullptr;
  // nil stands for an insertion point as well as for a refused ref, so callers can't tell the two
  // apart by the result.
  MemoryRef list = doc->num_selections == 0 ? nullptr : sxSelectionRanges(doc, nullptr, whole_paragraphs, 0);
  UnuseDocument(ref);
  return list;
}

void sxSetSelectionList(StylerRef ref, MemoryRef list, int32_t offset_extra, int16_t show_hilite) {
  if (!list) return;
  if (!IsLiveRecordRef(list, int16_t(sizeof(SelectPair)))) return;
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  const std::vector<SelectPair> pairs = NormalisedPairs(doc, list, offset_extra);
  // With any of the highlight state bits set, the selection changes without drawing, even if
  // show_hilite asks for it.
  const bool draw = show_hilite && !(doc->attributes & kHiliteStateBits);
  // Must come before the points are replaced, while select_list still describes the highlight
  // being hidden.
  if (draw) sxHideHiliteForEdit(doc, 1);
  MemoryRef points_ref = doc->select_list.get();
  const int32_t n = int32_t(pairs.size()), old_size = GetMemorySize(points_ref);
  // Two points for each range and two more after them, so 3 ranges take 8.
  SetMemorySize(points_ref, 2 * n + 2);
  SelectPoint* points = static_cast<SelectPoint*>(UseMemory(points_ref));
  for (int32_t i = 0; i < n; i++) {
    points[2 * i] = StalePoint(pairs[size_t(i)].begin);
    points[2 * i + 1] = StalePoint(pairs[size_t(i)].end);
  }
  // The two points after the ranges keep what they held; new ones stand at the last range's end.
  for (int32_t i = std::max(2 * n, old_size); i < 2 * n + 2; i++) points[i] = StalePoint(n > 0 ? pairs.back().end : 0);
  UnuseMemory(points_ref);
  // If no pair is left this becomes 0, and the first point, which kept its old offset if it had
  // one, serves as the insertion point.
  doc->num_selections = uint16_t(n);
  if (draw) {
    sxSetupDrawPort(doc, nullptr, nullptr, 1);
    sxDrawHiliteState(doc, kHiliteRedrawVerb);
    // Closes the bracket that sxSetupDrawPort opened.
    CloseBracket(doc);
  }
  UnuseDocument(ref);
}

int16_t sxGetHiliteRgn(StylerRef ref, const int32_t* range, MemoryRef select_list, Shape result) {
  if (!IsLiveRecordRef(result, int16_t(sizeof(Rectangle)))) return 0;
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  std::vector<SelectPair> pairs;
  // A range goes before a list, and the document's own selection is used only when neither is
  // given.
  if (range) {
    int32_t b = ClampToText(doc, range[0]), e = ClampToText(doc, range[1]);
    if (b > e) std::swap(b, e);
    pairs.push_back(SelectPair{b, e});
    HiliteShapeOfPairs(doc, pairs, result);
  } else if (select_list) {
    if (IsLiveRecordRef(select_list, int16_t(sizeof(SelectPair)))) pairs = NormalisedPairs(doc, select_list, 0);
    HiliteShapeOfPairs(doc, pairs, result);
  } else {
    MemoryRef points_ref = doc->select_list.get();
    // Clearing the lowest bit rounds the list's size down to whole pairs, 5 to 4, so that reading
    // points[i + 1] stays inside the list.
    const int32_t count = std::min<int32_t>(2 * doc->num_selections, GetMemorySize(points_ref) & ~1);
    const SelectPoint* points = static_cast<const SelectPoint*>(UseMemory(points_ref));
    for (int32_t i = 0; i < count; i += 2) {
      const int32_t b = ClampToText(doc, points[i].offset), e = ClampToText(doc, points[i + 1].offset);
      pairs.push_back(SelectPair{std::min(b, e), std::max(b, e)});
    }
    UnuseMemory(points_ref);
    Shape hilite = doc->hilite_shape.get();
    // A highlight shape the document already has is brought up to date and copied; the pairs
    // gathered above are used only when there is none.
    if (hilite) {
      sxUpdateHiliteShape(doc);
      MemoryCopy(hilite, result);
    } else {
      HiliteShapeOfPairs(doc, pairs, result);
    }
  }
  // The shape is made in document coordinates, so the scroll is taken off here for all three
  // sources alike.
  sxOffsetShape(result, WrapNeg(doc->logical_scroll.h), WrapNeg(doc->logical_scroll.v));
  const int16_t shown = sxEmptyShape(result) ? 0 : 1;
  UnuseDocument(ref);
  return shown;
}

}  // namespace textengine
