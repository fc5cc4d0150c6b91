// The formulas' text functions on the value stack: case, append, concatenation, length, search,
// containment and replacement. Each checks every text it takes (an error value gives FormulaErrValue
// with its message, any other item that is not text FormulaErrNotText) and returns a FormulaErrorCode,
// 0 when it went through; after a failure the stack holds what was already popped or pushed.
#pragma once
#include <cstdint>

namespace runtime {

// Lib 57, 58: every byte of the top text through UpperChar / LowerChar, in place.
uint32_t UppercaseTextItem();
uint32_t LowercaseTextItem();

// Lib 59: pops the top text and copies its bytes to R0; R1 := their count, R0 advances past them.
uint32_t AppendTextItem();

// Lib 60: pops the top text b and appends it to the text a below it (a, b -> ab). The joined item ends
// where a ended; b's bytes pass through the scratch space.
uint32_t ConcatTextItems();

// Lib 61: the top text replaced by the integer item of its length.
uint32_t TextItemLength();

// Lib 62: pops the needle and the haystack below it and pushes the 1-based position of the needle's
// first occurrence, 0 when it does not occur or is empty. Shared variable 63 non-zero: case ignored.
uint32_t FindTextPosition();

// Lib 65: as lib 62, always ignoring case, pushing -1 when the haystack holds the needle, else 0.
uint32_t TextContains();

// Lib 134: pops the replacement, the search text and the subject, and pushes the subject with every
// occurrence of the search text, left to right without overlap, replaced. The result is built in the
// scratch space, which must not reach the stack: FormulaErrStackFull before any write that would.
uint32_t ReplaceAllText();

// Lib 136: pops a separator text (its first byte separates pieces; an empty one is FormulaErrNotText),
// a replacement list and a search list, and replaces in the subject below them every occurrence of
// search piece i by replacement piece i (nothing when the replacement list is shorter), i = 0, 1, ...
// The two lists are kept in the scratch space meanwhile; ScratchStart is as it was afterwards.
uint32_t ReplaceTextLists();

// The search both finds use: the offset of the first occurrence of the needle in the haystack, or -1
// (also for an empty needle). `ignoreCase` compares both sides through LowerChar.
int64_t FindText(const uint8_t* haystack, uint32_t haystackLength, const uint8_t* needle, uint32_t needleLength,
                 bool ignoreCase);

}  // namespace runtime
