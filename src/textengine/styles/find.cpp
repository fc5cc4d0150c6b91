/*
 * Turns a document offset into the begin and end offsets of the unit around it, with the end just
 * past the unit, and picks the curly quote for a typed straight one. The two word calls hold the
 * document and pass the work to sxFindWordIn, which scans outward byte by byte, asking
 * sxCharTypeAt for type bits. Paragraph bounds come from the document's boundary hook, and line
 * bounds from the line records of the text block holding the offset. Whatever is taken into use
 * must be released on each way out.
 */
#include "textengine/styles/find.h"

#include <algorithm>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/editing/typing.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_runs.h"

namespace textengine {
namespace {

constexpr int32_t kInsideCharacter = int32_t(kTypeLastByte | kTypeMiddleByte);  // 0x3000

// Bytes per character of the style at offset (char_bytes + 1).
int32_t CharLength(StylerDocument* doc, int32_t offset) {
  const int32_t bytes = sxStyleAtOffset(doc, offset)->char_bytes + 1;
  UnuseMemory(doc->styles.get());
  // Never below 1, because sxFindWordIn divides by this length and steps by it.
  return std::max(bytes, 1);
}
bool Multibyte(StylerDocument* doc, int32_t offset) { return CharLength(doc, offset) > 1; }

}  // namespace

void sxFindWordIn(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last, int16_t prefer_left,
                  int16_t include_blanks, bool control_word) {
  const int32_t size = doc->text_size;
  offset = sxClampOffset(doc, offset);
  if (size == 0) {
    *first = *last = 0;
    return;
  }
  const bool word = !control_word;
  // A control word is bounded by control characters alone, so the tests on multibyte styles below
  // are skipped for it.
  const int32_t mask = control_word ? int32_t(kTypeControl) : int32_t(kTypeWordEdge);
  // 1. In a style of several bytes a character, the word is the character holding the offset.
  if (word && offset < size && Multibyte(doc, offset)) {
    int32_t run = 0;
    // Characters are counted from the run's start, since the byte length belongs to the style:
    // with a run at 10, offset 15 and 2 bytes a character, the word is 14 to 16.
    const int32_t run_start = sxFindStyleRun(doc, offset, &run)->offset;
    UnuseMemory(doc->style_runs.get());
    const int32_t n = CharLength(doc, offset);
    *first = run_start + (offset - run_start) / n * n;
    *last = *first + n;
    return;
  }
  const Textblock* block = sxLocateTextblock(doc, offset, nullptr, 0, 0);
  const int32_t block_begin = block->begin, block_end = block->end;
  UnuseMemory(doc->textblocks.get());
  // 2. Back to just after a character with the mask bit; on to one (taken in when it is part of a word).
  int32_t b = offset;
  while (b > block_begin) {
    if (word && Multibyte(doc, b - 1)) break;
    const int32_t bits = sxCharTypeAt(doc, b - 1, mask | kInsideCharacter);
    // A mask bit counts only on a character's first byte; a later byte is stepped over.
    if (!(bits & kInsideCharacter) && (bits & mask)) break;
    b--;
  }
  int32_t e = offset;
  while (e < block_end) {
    if (word && Multibyte(doc, e)) break;
    const int32_t bits = sxCharTypeAt(doc, e, mask | int32_t(kTypeWordChar));
    if (bits & mask) {
      // A control word takes in the control character that ends it, while a word takes in its edge
      // character only if that has kTypeWordChar.
      if (!word || (bits & kTypeWordChar)) e++;
      break;
    }
    e++;
  }
  // 3. Trailing blanks.
  if (include_blanks)
    while (e < block_end) {
      const int32_t bits = sxCharTypeAt(doc, e, kBlankQuery);
      if (!(bits & kInsideCharacter) && !((bits & kBlankClass) && !(bits & kBlankNotClass))) break;
      e++;
    }
  // 4. An empty unit takes the character beside it.
  if (b == e) {
    // Only one side is tried, so the result stays empty at the start of the text when preferring
    // left, or at its end otherwise.
    if (prefer_left) {
      if (b > 0) b = std::max(0, b - CharLength(doc, b - 1));
    } else if (e < size) {
      e = std::min(size, e + CharLength(doc, e));
    }
  }
  // 5. Both ends on character boundaries.
  auto boundary = [&](int32_t p) {
    while (p < block_end && (sxCharTypeAt(doc, p, kInsideCharacter) & kInsideCharacter)) p++;
    return p;
  };
  *first = boundary(b);
  *last = boundary(e);
}

void sxFindWord(StylerRef ref, int32_t offset, int32_t* first, int32_t* last, int16_t prefer_left,
                int16_t include_blanks) {
  StylerDocument* doc = UseDocument(ref);
  sxFindWordIn(doc, offset, first, last, prefer_left, include_blanks, false);
  UnuseDocument(ref);
}

void sxFindCtlWord(StylerRef ref, int32_t offset, int32_t* first, int32_t* last, int16_t prefer_left) {
  StylerDocument* doc = UseDocument(ref);
  sxFindWordIn(doc, offset, first, last, prefer_left, 0, true);
  UnuseDocument(ref);
}

void sxFindPar(StylerRef ref, int32_t offset, int32_t* first, int32_t* last) {
  StylerDocument* doc = UseDocument(ref);
  int32_t b = offset, e = offset;
  // Both ends start at the offset, so a hook that leaves them alone yields an empty range.
  Hook<kParBoundaryProc>(doc)(doc, offset, &b, &e);
  *first = b;
  *last = e;
  UnuseDocument(ref);
}

void sxFindLine(StylerRef ref, int32_t offset, int32_t* first, int32_t* last) {
  StylerDocument* doc = UseDocument(ref);
  Hook<kPortProc>(doc)(doc, kOpenBracket, &doc->device, &doc->page_color);
  offset = sxClampOffset(doc, offset);
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 1, 0);
  const int32_t relative = offset - block->begin;
  MemoryRef lines = block->lines.get();
  const LineStart* r = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t n = GetMemorySize(lines);
  // Without a terminator record the search stops at the last record, which then serves as the end.
  int32_t terminator = 0;
  while (terminator < n - 1 && r[terminator].line_flags != kLineTerminator) terminator++;
  // The last record at or before the offset, widened to its whole line.
  int32_t k = 0;
  while (k + 1 < terminator && r[k + 1].offset <= relative) k++;
  // A line can span several records, with LINE_START on its first. For records at 0, 5, 9 and a
  // terminator at 14, with starts at 0 and 9, relative offset 6 gives 0 to 9.
  int32_t begin = k;
  while (begin > 0 && !(r[begin].line_flags & LINE_START)) begin--;
  int32_t end = begin + 1;
  while (end < terminator && !(r[end].line_flags & LINE_START)) end++;
  *first = block->begin + r[begin].offset;
  *last = block->begin + r[std::min(end, terminator)].offset;
  UnuseMemory(lines);
  UnuseMemory(doc->textblocks.get());
  Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
  UnuseDocument(ref);
}

void sxStandardSmartQuoteProc(StylerDocument* doc, int32_t offset, int32_t class_bits, uint8_t* out,
                              int16_t* out_length) {
  *out_length = 0;
  if (!(class_bits & kClassStraightQuote)) return;
  // The character before: the start of a multibyte character, stepping back over its later bytes.
  int32_t before = std::min(offset, doc->text_size) - 1;
  while (before > 0 && (sxCharTypeAt(doc, before, kInsideCharacter) & kInsideCharacter)) before--;
  // At the start of the text before is -1, and the short circuit keeps that offset from being
  // queried.
  const bool opens = before < 0 || (sxCharTypeAt(doc, before, kTypeBlank) & kTypeBlank);
  const bool single = (class_bits & kClassSingleQuote) != 0;
  const int slot = single ? (opens ? kOpenSingleSlot : kCloseSingleSlot) : (opens ? kOpenDoubleSlot : kCloseDoubleSlot);
  const uint8_t* s = doc->globals->special_chars[slot];
  int16_t n = 0;
  // The first byte of the slot is its length; at most 3 bytes are copied, so out needs room for 3,
  // and a zero byte ends the copy early.
  for (int32_t i = 1; i <= std::min<int32_t>(s[0], 3) && s[i] != 0; i++) out[n++] = s[i];
  *out_length = n;
}

}  // namespace textengine
