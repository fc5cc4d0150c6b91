// Fields of a text: the text split at every occurrence of a separator byte. Field 0 runs from the
// start to the first separator, the last field from the last separator to the end; an empty text is one
// empty field. The field procedures (lib 95, 96, 97) are meant to be handed to the field walk (lib 94)
// and keep their state in shared variables 157, 158, 164 and 165.
#pragma once
#include <cstdint>

namespace runtime {

struct TextField {
  uint32_t start;
  uint32_t length;
};

// Lib 135: field n, or {0, 0} when the text has fewer than n + 1 fields.
TextField NthPiece(uint32_t text, uint32_t length, uint32_t n, uint8_t separator);

// Lib 94: runs the PieceProcedure at `procedure` for each field in order until one answers non-zero.
// While it runs for the last field, R0, R2 and R3 hold that field's start, length and index. R0-R5
// and shared variable 161 are as they were afterwards.
void ForEachPiece(uint32_t procedure, uint8_t separator, uint32_t text, uint32_t length);

// The field procedures, given field n at `start` of `length` bytes.
uint32_t MarkCountedItem(uint32_t n, uint32_t start, uint32_t length);   // lib 95
uint32_t BumpItemCounter();                                             // lib 96
uint32_t MarkCountedRange(uint32_t n, uint32_t start, uint32_t length);  // lib 97

}  // namespace runtime
