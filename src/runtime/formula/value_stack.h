// The formula value stack: the typed items that formulas are evaluated on, and the work area it shares
// with the scratch space of text results.
//
// The work area runs from ScratchStart (shared variable 60) to ValueStackLimit (62). Its lower half is
// scratch space for results built before they are pushed; the stack grows downward from its top, never
// below ValueStackFloor (61), the half-way mark. R5 addresses the top item, which starts at an even
// address; the item pushed before it starts right after its end.
//
//   offset 0  int16  tag: 0 text, 6 integer, 5 extended number, -1 error (others are the object code's)
//   offset 2         text: int32 length n, then the n bytes, then one pad byte when n is odd
//                    integer: int32;  extended: 10 bytes;  error: int32 address of an ErrorRecord
//
// An ErrorRecord is an int16 message length m and the m bytes of the message.
//
// The routines here and their users report failures as a FormulaErrorCode (0 = none); the frame
// adapter then takes the formula error exit with it, so a routine that runs others stops at the first.
#pragma once
#include <cstdint>

namespace runtime {

namespace value_item {
constexpr int16_t kText = 0;
constexpr int16_t kExtended = 5;
constexpr int16_t kInteger = 6;
constexpr int16_t kError = -1;
constexpr uint32_t kHeaderBytes = 6;    // tag and the 32-bit field: a whole integer or error item
constexpr uint32_t kExtendedBytes = 10;
}  // namespace value_item

enum FormulaErrorCode : uint32_t {
  kFormulaOk = 0,
  FormulaErrCodeFull = 1,
  FormulaErrOpenLiteral = 3,
  FormulaErrNoQuote = 4,
  FormulaErrDivideByZero = 5,  // FormulaErrFloat, as the floating-point traps report it
  FormulaErrFloat = 6,
  FormulaErrValue = 7,
  FormulaErrNotText = 9,
  FormulaErrStackFull = 14,
  FormulaErrFloatPending = 17,  // FormulaErrFloat, passed on as FloatErrorCode holds it
  FormulaErrOperandKind = 18,
};

// Room a push leaves above the floor: a push that would end below ValueStackFloor + 10 fails.
constexpr uint32_t kFloorMargin = 10;

// A text on the stack: its bytes' address and count.
struct TextOperand {
  uint32_t data;
  uint32_t length;
};

// The top item's tag.
int16_t TopTag();

// When the top item is an error value: ErrorText := its message, ErrorTextLength := the message's
// length, and FormulaErrValue. Else kFormulaOk.
uint32_t CheckErrorItem();

// The top item as a text operand: FormulaErrValue for an error value, FormulaErrNotText for any item
// that is not text. TopText leaves it on the stack; PopText moves R5 past it.
uint32_t TopText(TextOperand& text);
uint32_t PopText(TextOperand& text);

// Lib 66's core: pushes the `length` bytes at `source` as a text item (BlockMove, so the source may
// overlap the stack). FormulaErrStackFull when less than `length` bytes lie between ScratchStart and
// R5, or when the push would end below ValueStackFloor + 10 (an empty text skips this test).
uint32_t PushText(uint32_t source, uint32_t length);

// Pushes the integer item {6, value}; a text just popped always leaves room for it.
void PushInteger(uint32_t value);

// Takes the formula error exit for a failed routine; nothing for kFormulaOk.
void TakeFormulaExit(uint32_t code);

}  // namespace runtime
