// The symbol map: the ".map" text that the assembler writes beside each object-code image (one line per
// global label: name, "=1:", the value in upper-case hex, CR), and the look-ups and address expressions
// built on it. A value with its top bit set names a library routine.
//
// The look-ups answer exactly as a scan of the text from its first line would (the first line that
// satisfies a rule wins), but through an index built once for each map.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"

namespace host {

// The map text (NUL-terminated), nil while none is loaded. Read-only here: a map is put in place (and
// the previous one disposed) only through SetSymbolMap, so that the index always belongs to it.
extern Handle const& SymbolMap;
constexpr int32_t kSymbolLineSize = 64;  // at most 63 characters of a line are seen
extern char SymbolName[kSymbolLineSize];  // the name found by the last look-up
extern int32_t SymbolOffset;              // address minus the nearest symbol's address
extern uint32_t NearestSymbolValue;
extern uint32_t RegisterSuffix;     // last expression's register: 0 none, 1..8 R0..R7, 9 PC
extern uint32_t LastExpressionBase; // last expression's sum before relocation, without the register

// Makes the handle the symbol map (nil for none), disposing the previous one.
void SetSymbolMap(Handle map);
// The map's lines that are neither blank nor NAME=n:HEX (a look-up skips them).
int32_t CountUnreadableSymbolLines();

// 1 and the map value (an offset) when a line's name equals the text's name, case-insensitively, and the
// text's name ends there; ParseCursor moves past the name.
int FindSymbolValue(const char* text, uint32_t* value);
// 1 and SymbolName when a line's value equals the value exactly.
int FindSymbolName(uint32_t value);
// 1 when a code symbol lies at or below the host address: sets NearestSymbolValue (its host address),
// SymbolOffset and SymbolName. Library entries never count.
int FindNearestSymbol(uint32_t address);
// 1 when a symbol lies above the offset (signed): NearestSymbolValue = the lowest such value, SymbolName.
int FindNextSymbol(uint32_t offset);
// Lines whose start equals the prefix at ParseCursor (case-insensitively) go into ListLines as their read
// positions in the map text; returns how many (at most 8000).
int32_t CollectSymbols();
// The symbols-list line n: the value as 8 hex digits, a blank and the name, appended to TypeLine.
void FormatSymbolLine(int32_t line);
// Appends "+" and the offset in hex: 4 digits, or 8 when it does not fit in 4.
void AppendSymbolOffset(uint32_t offset);

// Symbols, numbers (hex unless a "." follows), sums and differences, a leading "+" for ListBase and a
// register suffix such as "(r3)" or "(PC)", at ParseCursor. 1 and a host address, or 0.
int ParseAddressExpression(uint32_t* value);

void ResetSymbolMap();

}  // namespace host
