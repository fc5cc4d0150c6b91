// Text-query scripts (text_query_script.h): a document filled with text of any bytes, in a single-byte
// or a double-byte font, asked about offsets, points, ranges and lists of pairs from outside. After a
// list is set, the selection must hold ordered, disjoint ranges inside the text, and reading it back must
// give those ranges; a character's bytes go into a heap buffer of exactly the most one character can
// take, so that the address sanitizer sees any byte written past it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "macshim/fonts/Fonts.h"
#include "target_support.h"
#include "text_query_script.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/printing.h"
#include "textengine/document/queries.h"
#include "textengine/drawing/fonts.h"
#include "textengine/editing/insertion.h"
#include "textengine/layout/shapes.h"

using namespace textengine;

namespace {

#define CHECK(condition) FUZZ_CHECK("text_queries_fuzz", condition)

// Takes the low byte first and goes through uint16_t to get the sign: the bytes FB FF become
// 0xFFFB, which is -5.
int16_t S16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// Replaces font record 0 and style record 0 in place rather than adding records. The font is set
// up first because the style's init procedure takes it as input. The caller must hold the document
// in use.
void UseDoubleByteFont(StylerDocument* doc) {
  FontInfo* font = static_cast<FontInfo*>(UseMemoryRecordAt(doc->fonts.get(), 0, 0, 0));
  std::memset(font, 0, sizeof *font);
  GetFontName(macshim::kJapaneseFontNumber, font->name);
  font->font_type = 1;
  sxStandardFontInitProc(doc, font);
  StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), 0, 0, 0));
  sxStandardStyleInitProc(doc, style, font);
}

// The selection after a list was set: ordered, disjoint, non-empty ranges inside the text.
void CheckSelection(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  const int32_t n = doc->num_selections;
  // Each range takes two records, its begin at 2 * i and its end at 2 * i + 1, and the list must
  // hold two more besides: three ranges need at least eight records.
  CHECK(GetMemorySize(doc->select_list.get()) >= 2 * n + 2);
  std::vector<SelectPair> ranges;
  for (int32_t i = 0; i < n; i++) {
    SelectPoint b, e;
    GetMemoryRecord(doc->select_list.get(), 2 * i, &b);
    GetMemoryRecord(doc->select_list.get(), 2 * i + 1, &e);
    CHECK(0 <= b.offset && b.offset < e.offset && e.offset <= doc->text_size);
    // The comparison is strict, so ranges that merely touch are rejected too: 4 to 10 followed by
    // 10 to 12 breaks the check.
    CHECK(ranges.empty() || ranges.back().end < b.offset);
    ranges.push_back(SelectPair{b.offset, e.offset});
  }
  UnuseDocument(ref);
  MemoryRef back = sxGetSelectionList(ref, 0);
  // An empty selection must come back as a null list, not as a list of no records.
  CHECK((back == nullptr) == (n == 0));
  if (back) {
    CHECK(GetMemorySize(back) == n);
    for (int32_t i = 0; i < n; i++) {
      SelectPair p;
      GetMemoryRecord(back, i, &p);
      CHECK(p.begin == ranges[size_t(i)].begin && p.end == ranges[size_t(i)].end);
    }
    DisposeMemory(back);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  (void)fuzz::DocumentWindow();
  StylerGlobals* globals = fuzz::StartEngine();
  MemoryGlobals* mem = globals->mem_globals.get();
  StylerRef ref = fuzz::NewDocument(globals, 4000);
  if (!ref) {
    fuzz::StopEngine(globals);
    return 0;
  }
  Shape hilite = sxRectToShape(mem, nullptr);  // for the highlight regions
  size_t i = 0;
  for (int steps = 0; steps < 256 && i < size; steps++) {
    const uint8_t op = data[i++];
    if (op == fuzz::kQueryText && i + 1 <= size) {
      // The length byte is cut to what is left: 200 with 50 bytes after it inserts 50.
      const size_t n = std::min<size_t>(data[i], size - i - 1);
      StylerDocument* doc = UseDocument(ref);
      const int32_t end = doc->text_size;
      UnuseDocument(ref);
      // Once the text holds 20000 bytes the insertion is skipped, but i still moves over the bytes
      // so that the next step is read from the right place.
      if (end < 20000) sxInsert(ref, data + i + 1, int32_t(n), end, kInsertData, 0, 0);
      i += 1 + n;
    } else if (op == fuzz::kQueryDoubleByte) {
      UseDoubleByteFont(UseDocument(ref));
      UnuseDocument(ref);
    } else if (op == fuzz::kQueryList && i + 3 <= size) {
      // The count wraps to 0 to 16, so a byte of 20 asks for 3 pairs, and it is then cut to the
      // whole four-byte pairs left in the input.
      const size_t count = std::min<size_t>(data[i] % 17, (size - i - 3) / 4);
      const int16_t extra = S16(data + i + 1);
      MemoryRef list = MemoryAlloc(mem, sizeof(SelectPair), int32_t(count), 0);
      for (size_t k = 0; k < count; k++) {
        const SelectPair pair{S16(data + i + 3 + 4 * k), S16(data + i + 5 + 4 * k)};
        *static_cast<SelectPair*>(UseMemoryRecordAt(list, int32_t(k), 0, 0)) = pair;
      }
      sxSetSelectionList(ref, list, extra, 1);
      DisposeMemory(list);
      CheckSelection(ref);
      i += 3 + 4 * count;
    } else if (op == fuzz::kQueryChar && i + 2 <= size) {
      const int16_t offset = S16(data + i);
      i += 2;
      StylerDocument* doc = UseDocument(ref);
      // Only the position handed to sxFindCharType is clamped; the other calls take the offset as
      // read, negative or past the end included.
      int32_t at = std::clamp<int32_t>(offset, 0, doc->text_size);
      const StyleInfo* style = static_cast<const StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), 0, 0, 0));
      // One byte more than the style's char_bytes and at least two: 0 or 1 gives 2, and 2 gives 3.
      const size_t limit = size_t(std::max<int32_t>(style->char_bytes + 1, 2));
      UnuseDocument(ref);
      uint8_t* bytes = static_cast<uint8_t*>(std::malloc(limit));
      const int16_t n = sxCharByte(ref, offset, bytes);
      CHECK(n >= 0 && size_t(n) <= limit);
      std::free(bytes);
      (void)sxCharType(ref, offset, -1);
      uint8_t found = 0;
      (void)sxFindCharType(ref, int32_t(uint16_t(offset)) | 0x100, &at, &found);
      Rectangle r;
      (void)sxCharacterRect(ref, offset, 1, 1, &r);
    } else if (op == fuzz::kQueryPoint && i + 4 <= size) {
      LongPoint point{S16(data + i), S16(data + i + 2)};
      i += 4;
      // sxPtToChar takes its point through a non-const pointer, so it works on a copy and
      // sxPtToStyleInfo starts from the point as it was read.
      LongPoint copy = point;
      const int32_t offset = sxPtToChar(ref, &copy, nullptr);
      int32_t range[2];
      StyleInfo style;
      const int32_t other = sxPtToStyleInfo(ref, &point, 0, &style, range);
      StylerDocument* doc = UseDocument(ref);
      CHECK(offset >= 0 && offset <= doc->text_size && other >= 0 && other <= doc->text_size);
      CHECK(range[0] <= other && other <= range[1] && range[1] <= doc->text_size);
      UnuseDocument(ref);
    } else if (op == fuzz::kQueryHilite && i + 4 <= size) {
      const int32_t range[2] = {S16(data + i), S16(data + i + 2)};
      i += 4;
      (void)sxGetHiliteRgn(ref, range, nullptr, hilite);
      (void)sxGetHiliteRgn(ref, nullptr, nullptr, hilite);
    } else if (op == fuzz::kQueryPages && i + 2 <= size) {
      // A height of 0 or below becomes 1, so the sheet is never empty.
      Rectangle sheet{0, 0, std::max<int32_t>(S16(data + i), 1), 300};
      i += 2;
      const int16_t pages = sxNumPages(ref, &sheet);
      CHECK(pages >= 1);
    } else {
      // An unknown step byte and a step whose operands are cut short both end the script here.
      break;
    }
  }
  // The shape and the document go before the engine, because StopEngine shuts down the memory
  // manager they were made with.
  DisposeMemory(hilite);
  sxDispose(ref);
  fuzz::StopEngine(globals);
  return 0;
}
