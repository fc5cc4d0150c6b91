// The library's steps of the formula code interpreter. The operators, and what an operand reference
// stands for, are the object code's; the library starts an evaluation, fetches code bytes, decodes the
// literals and references onto the value stack, drops stale scope marks and evaluates to an integer.
//
// FormulaCode, read at R2 (multi-byte fields as marked):
//
//   0                                        end of the formula            -> hook slot 6
//   255 '"' text... closing-char 0           text literal                  -> hook slot 7
//   249 t value                              number literal, t its tag:    -> hook slot 8
//                                            10 value bytes when t = 5, else 4, most significant first
//   251 k value(LE32) n(LE16) data[n]        operand reference of kind k   -> hook slot 9
//                                            (n and data are an ErrorRecord when value = -1)
//   any other b                              operator (b + 7) AND 0xFF, handed back in R1
//
// The hook slots named hold code offsets in the image where the object code continues.
#pragma once
#include <cstdint>

namespace runtime {

namespace formula_code {
constexpr uint8_t kEnd = 0;
constexpr uint8_t kTextLiteral = 255;
constexpr uint8_t kNumberLiteral = 249;
constexpr uint8_t kOperandReference = 251;
constexpr uint8_t kQuote = 34;
constexpr uint8_t kErrorConstant = 31;  // operand kind: the reference carries a message
constexpr uint8_t kOperandKindMask = 31;
constexpr uint8_t kRefusedKind = 30;    // kinds whose low five bits are 30 are refused
constexpr uint32_t kOperatorBias = 7;
// The VMHookTable slots where the object code continues.
constexpr uint32_t kErrorOperandSlot = 4;
constexpr uint32_t kEndSlot = 6;
constexpr uint32_t kTextLiteralSlot = 7;
constexpr uint32_t kNumberLiteralSlot = 8;
constexpr uint32_t kOperandReferenceSlot = 9;
// The hook slots lib 72 runs: the integer formula's evaluation and a value's conversion.
constexpr uint32_t kEvaluateSlot = 11;
constexpr uint32_t kConvertSlot = 13;
// What lib 72 reports through ReportVMError.
constexpr uint32_t kEvaluationErrorReport = 7001;
constexpr uint32_t kTextWhereIntegerReport = 3;
}  // namespace formula_code

// Lib 71: starts an evaluation: EvaluationSP := SP, the debugger's crawl depth saved unless shared
// variable 262 says not to, the floor at the work area's half-way mark, R5 at its top (made even),
// FloatErrorCode and EvaluationFlag cleared, EvaluationCount counted.
void InitValueStack();

// Lib 69: fetches the code byte at R2 and dispatches on it (the table above): PC set to a slot's
// target, with 8 bytes reserved on the VM stack for a literal or a reference; or, for an operator,
// R1 := its number, R2 (past the byte) pushed and kept in OperatorPosition, PC unchanged. Fails
// without reading the byte when a floating-point error is pending (its code: 5 or 17 as it is, else
// 6) or R5 lies below the floor (FormulaErrStackFull).
uint32_t FetchFormulaCode();

// Lib 63: drops the 8 reserved bytes and pushes the number literal whose type byte is at R2, its value
// bytes turned little-endian; R2 moves past it. No room test, as the fetch made one.
void PushNumberLiteral();

// Lib 64: pushes the text literal whose quote is at R2 (the bytes between the quote and the closing
// character) and moves R2 past its 0 byte. FormulaErrStackFull when it would end below the floor + 10,
// FormulaErrNoQuote when R2 is not at a quote.
uint32_t PushTextLiteral();

// Lib 67: drops the 8 reserved bytes and decodes the operand reference whose kind byte is at R2 into
// OperandKind, OperandData and OperandDataLength; then R0 := value, R3 := kind, R2 past the data. A value
// of -1 pushes an error item naming the reference's ErrorRecord, and PC goes to hook slot 4. An error
// constant (kind 31) copies its message to ErrorMessageBuffer, as far as that holds, and fails with
// FormulaErrValue; kinds 30, 62, ... fail with FormulaErrOperandKind. R0, R2, R3 stay on a failure.
uint32_t DecodeOperandRef();

// Lib 70: skips the scope marks (12-byte entries from ScopeMarkList, a 0 word ending them) whose stack
// address lies below R5.
void PopValueScopes();

// Lib 72: evaluates IntegerFormula (shared variable 84) through hook slot 11 and gives its integer, or
// -1 after reporting 7001 with the error number + 1, or with 3 for a text; a value of another kind is
// converted through hook slot 13. R5 is as it was.
uint32_t EvaluateToInteger();

// The room of the buffer at ErrorMessageBuffer: the block's size when it starts a Memory Manager block,
// the rest of the image when it lies in the image, else kErrorMessageRoom; 0 for a nil buffer.
constexpr uint32_t kErrorMessageRoom = 256;
uint32_t ErrorMessageBufferRoom(uint32_t buffer);

}  // namespace runtime
