// Cut, copy and paste between documents. A copy is a document of its own (a shell): the copied text,
// its style runs with style and font records found or added in its tables, the formats of the
// paragraphs wholly inside it, and its pair list, the copied ranges relative to the first one's
// begin. Pasting inserts such a document, piece by piece when its pair list says the copied ranges
// had gaps, and maps its styles, fonts and paragraph formats into the target's tables. The same
// copies serve undo and merge.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// attributes2: copies made while this is set are undo copies (the bit travels into the copy).
constexpr int32_t kAttr2UndoCopy = 0x00200000;
// Copies and pastes longer than this report their progress through the wait proc.
constexpr int32_t kWaitProgressBytes = 24000;
enum : int16_t { kWaitCopying = 1, kWaitPasting = 2 };

// sxCopyText's data types.
enum : int16_t {
  kCopyAllText = 0,
  kCopySingleByteText = 1,
  kCopyWithoutDoubleByteChars = 2,
  kCopyVisibleText = 3,
  kCopyVisibleSingleByteText = 4,
  kCopyVisibleWithoutDoubleByteChars = 5,
};
// Character classes that sxCopyText's data types 2 and 5 leave out.
constexpr int32_t kDoubleByteCharClasses = 0x03000000;

// ---- the calls ----
StylerRef sxCopy(StylerRef ref, const SelectPair* pair);
StylerRef sxCut(StylerRef ref, const SelectPair* pair, int16_t draw_mode);
MemoryRef sxCopyText(StylerRef ref, const SelectPair* pair, int16_t data_type);
// Failures are passed on to the caller's failure frame, after the target is put back as it was.
void sxPaste(StylerRef target, StylerRef paste_ref, int32_t position, int16_t text_only, int16_t draw_mode);

// ---- on document records ----
// The copy of the ranges of pair (or the selection); nil when no range is selected. Raises failures
// (nothing made survives them).
StylerRef CopyOf(StylerDocument* doc, const SelectPair* pair);
// The paste on the target's record, inside an edit call of the target.
void PasteOf(StylerDocument* target, StylerDocument* source, int32_t position, int16_t text_only, int16_t draw_mode);
// The source's pair list when it describes its text (ascending, non-negative ranges whose lengths add
// up to the text size): a new list; otherwise nil, and the text is one piece.
MemoryRef sxCheckedPairList(StylerDocument* source);

// The source's style runs of [sb, se) laid over the target's [tb, te): each source record (with its
// font) found or added in the target, the text after te keeping the style it had (or resume, found
// or added with reason).
void sxCopyStyleRuns(StylerDocument* source, StylerDocument* target, const StyleInfo* resume, int16_t reason,
                     int32_t sb, int32_t se, int32_t tb, int32_t te);
// The source's paragraph formats of [sb, se) set over the paragraphs of the target's [tb, te) that
// the inserted text makes whole; a paragraph that began before tb keeps its format.
void sxCopyParFormats(StylerDocument* source, StylerDocument* target, int32_t sb, int32_t se, int32_t tb, int32_t te);

// Calls body(bytes, length, offset) for the pieces of [begin, end) that lie in one text block each
// (the block's text in use during the call).
template <class Body>
void ForEachTextPiece(StylerDocument* doc, int32_t begin, int32_t end, Body&& body) {
  MemoryRef blocks = doc->textblocks.get();
  const int32_t n = GetMemorySize(blocks);
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {  // the last block beginning at or before begin
    const int32_t mid = (lo + hi + 1) / 2;
    Textblock b;
    GetMemoryRecord(blocks, mid, &b);
    if (b.begin <= begin) lo = mid; else hi = mid - 1;
  }
  for (int32_t i = lo; i < n && begin < end; i++) {
    Textblock b;
    GetMemoryRecord(blocks, i, &b);
    if (b.end <= begin) continue;
    const int32_t stop = b.end < end ? b.end : end;
    const uint8_t* bytes = static_cast<const uint8_t*>(UseMemory(b.text.get()));
    body(bytes + (begin - b.begin), stop - begin, begin);
    UnuseMemory(b.text.get());
    begin = stop;
  }
}

// Reads [begin, end) of the text into out (end - begin bytes).
void sxReadText(StylerDocument* doc, int32_t begin, int32_t end, uint8_t* out);

}  // namespace textengine
