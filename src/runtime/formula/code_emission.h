// The formula compiler's output: code bytes written into the compile buffer, quoted literals, and the
// operator-precedence step. The compiler itself is object code; these are the byte-level pieces it calls.
//
// The compile buffer runs from where the compiler starts to its end: CompileArea + CompileAreaSize - 20
// when CompileArea (shared variable 181) is set, else the image start + hook slot 21. CompileCursor (178)
// is the next free byte, and a 0 byte always follows the last byte written. A byte that finds the cursor
// at the end is not written: R5 := 1 (FormulaErrCodeFull) and PC := the image start + hook slot 19.
//
// The operator stack lives at R5 and grows downward, one pair per pending operator: its precedence byte
// at R5, its code byte at R5 + 1. OperatorStackBase (191) is the empty position; a smaller precedence
// binds tighter.
#pragma once
#include <cstdint>

namespace runtime {

namespace compile_buffer {
constexpr uint32_t kEndMargin = 20;  // an explicit area keeps its last 20 bytes free
constexpr uint32_t kDefaultEndSlot = 21;
constexpr uint32_t kFullSlot = 19;
constexpr uint8_t kTextLiteralMarker = 255;
constexpr uint8_t kQuote = 34;
}  // namespace compile_buffer

// The byte the compiler may not write at.
uint32_t CompileBufferEnd();

// Writes b at CompileCursor, advances it and puts 0 after it; false (after the full exit) when the
// buffer is full. A cursor found past the end counts as full.
bool EmitCodeByteValue(uint8_t b);

// Lib 118: emits the bytes from R4 - 1 down to R5, at least one; R4 ends at the last byte emitted. A full
// buffer ends the routine at once.
void EmitReversedBytes();

// Lib 120: the quoted literal whose opening character is at R2 (its closing character in QuoteCloseChar,
// lib 112) as 255 '"' text closer 0; LiteralStart := where the text starts. A closer followed by a double
// quote keeps the closer and goes on. A 0 before the closer leaves R2 at the 0 and R5 = 3
// (FormulaErrOpenLiteral), with no jump; a full buffer ends the routine at its first full exit.
void EmitQuotedLiteral();

// Lib 116: R0 points at {code byte, precedence byte} of a new operator. Pops and emits every pending
// operator whose precedence is at most the new one (operators of one precedence associate to the left),
// then pushes the new one; LastOperandByte := -1, OperatorFlag := 0. A full buffer ends it at once.
void PushOperator();

// Lib 107: sets bit 7 of the code byte LastOperandByte points at, unless it is 0 or -1.
void MarkLastOperand();

}  // namespace runtime
