// What the standard text draw proc draws around a piece's text: the underline kinds the engine draws
// itself (double, dotted, word, overline, the underline of double-byte text), the frame of boxed text,
// shared by adjacent boxed runs, and the inversion of blinking inverted text.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"
#include "textengine/core/records.h"

namespace textengine {

struct DrawPosition;

// Underline kinds (sxEngineUnderlines), plus 8 for a single underline the engine draws itself.
enum : int16_t {
  kUnderlineDouble = 1,
  kUnderlineDotted = 2,
  kUnderlineWord = 4,
  kUnderlineSingle = 8,
  kUnderlineOver = 0x10,
};

// Lines of kinds under width pixels from start (v: the baseline): one line below the baseline, dotted
// for kUnderlineDotted, a second two pixels lower for kUnderlineDouble; an overline runs along the
// style's ascent above the baseline. Drawn with patOr; nothing for a width below 1.
void sxDrawUnderlines(StylerDocument* doc, Point start, int16_t width, const StyleInfo* style, int16_t kinds);

// The next word of text[*at, length) for word underlining: the characters before its first word
// character are skipped; it ends before the first blank or control, or before a word edge. Answers
// whether there was one, with its bounds in *begin and *end; *at moves to where the next scan starts.
// doc_offset is the document offset of text[0]; the walker's offset follows the skipped characters.
int16_t sxWordSpan(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int32_t doc_offset,
                   int32_t* at, int32_t* begin, int32_t* end);

// The kinds under each word of the piece's length characters at text (document offset
// position->text_offset), from start.
void sxDrawWordUnderlines(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t length,
                          DrawPosition* position, Point start, int16_t kinds);

// The area of the piece that a box frame and an inversion cover: from the line's ascent above the
// baseline to its largest descent below, over the piece's width.
Rect sxPieceFrameRect(StylerDocument* doc, StyleWalk* walk, const DrawPosition* position);
// The frame of a boxed piece; a side is left out where the next or the previous style run, on the
// same line, is boxed too, so that adjacent boxed runs share one frame.
void sxDrawBoxFrame(StylerDocument* doc, StyleWalk* walk, DrawPosition* position);
// In blink phase 1 the piece's frame area is hilited; in phase 0 nothing is drawn.
void sxInvertPiece(StylerDocument* doc, StyleWalk* walk, DrawPosition* position);

}  // namespace textengine
