// Finding units of text: the word, control word, paragraph or line around an offset, as the object
// code and the selection code ask for them; and the standard smart-quote procedure (hook slot 24), which
// turns a typed straight quote into an opening or closing one.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Class bits of a typed character the smart-quote procedure reads.
constexpr int32_t kClassStraightQuote = 0x04000000;
constexpr int32_t kClassSingleQuote = 0x08000000;
// special_chars slots of the curly quotes.
enum : int { kOpenSingleSlot = 11, kCloseSingleSlot = 12, kOpenDoubleSlot = 13, kCloseDoubleSlot = 14 };

void sxFindWord(StylerRef ref, int32_t offset, int32_t* first, int32_t* last, int16_t prefer_left,
                int16_t include_blanks);
void sxFindCtlWord(StylerRef ref, int32_t offset, int32_t* first, int32_t* last, int16_t prefer_left);
void sxFindPar(StylerRef ref, int32_t offset, int32_t* first, int32_t* last);
void sxFindLine(StylerRef ref, int32_t offset, int32_t* first, int32_t* last);
// The engine's own forms, on a document in use.
void sxFindWordIn(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last, int16_t prefer_left,
                  int16_t include_blanks, bool control_word);

void sxStandardSmartQuoteProc(StylerDocument* doc, int32_t offset, int32_t class_bits, uint8_t* out,
                              int16_t* out_length);

}  // namespace textengine
