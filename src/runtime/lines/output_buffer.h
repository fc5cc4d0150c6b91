// The output buffer: the bytes from OutputCursor (132) to OutputEnd (133), where report text is appended
// and cut at the end (lib 87), and the report procedure that appends one formatted field of every line
// whose value names the field wanted (lib 88).
#pragma once
#include <cstdint>

namespace runtime {

// Appends as much of the text as there is room for and moves OutputCursor past it; nothing when the
// cursor is at or past OutputEnd.
void AppendOutput(uint32_t text, uint32_t length);

// Lib 88, a LineFieldProcedure: when the value equals the name that VMHookTable slot 16 gives ({pointer,
// length}), formats field OutputField (119) of the line with FormatRoutine (120) and appends the text,
// after the separator of slot 17 unless it is the first text of the buffer (OutputFieldCount 0 and
// OutputCursor still at OutputStart). Counts the text in OutputFieldCount and sets OutputMark from
// OutputMarkValue when the count reaches OutputMarkCount. Answers 0.
uint32_t EmitNamedFieldText(uint32_t line, uint32_t data, uint32_t length);

}  // namespace runtime
