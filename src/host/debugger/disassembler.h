// The disassembler: one instruction of the object code as a line of text in TypeLine, with map symbols
// in place of code addresses and the names of traps and host callbacks (and, once their table exists, of
// text-engine calls) in place of their numbers. It reads the instruction's bytes from host memory
// itself, never executes anything and never changes the machine state.
//
// Memory it cannot read is never touched: each read is probed first, and an unreadable opcode word,
// mode byte or extension word shows as "??" in place of its text (the cursor still advances past it,
// so a listing keeps its step).
#pragma once
#include <cstdint>

namespace host {

// Host address of the next byte to read; the disassembler advances it past the instruction it shows.
// The structure view owns it and walks memory the same way.
extern uint32_t DataCursor;

// The operand notation of the 32 addressing modes: "x" stands for the register digit, "y" for the
// 32-bit extension word shown as a code address.
extern const char* const ModeNames[32];

// Appends the instruction at DataCursor to TypeLine (the caller clears it) and advances DataCursor past
// it. Offsets are counted from ListBase; with ListBase 0 they are host addresses and the columns are
// not padded.
void DisassembleInstruction();
// Advances DataCursor past the instruction at it exactly as DisassembleInstruction would, looking up no
// names and leaving TypeLine as it was (listings measure their lines this way).
void SkipInstruction();

// The map name whose value equals the value exactly (in lower case for a library routine, a negative
// value); otherwise the value as 8 hex digits.
void TypeCodeAddress(uint32_t value);
// Reads the two mode bytes at DataCursor (register = the top 3 bits, mode = the low 5 bits of each) and
// advances it by 2. False when the bytes cannot be read (the outputs are then 0).
bool DecodeModeBytes(uint8_t* firstRegister, uint8_t* firstMode, uint8_t* secondRegister, uint8_t* secondMode);
// The mode's text with "x" replaced by the register digit and each "y" by TypeCodeAddress of the next
// 32-bit word at DataCursor (advancing it by 4).
void FormatOperand(uint32_t reg, uint32_t mode);

// Names of numbered native calls, nil when the number has none (out of range, or no name table yet).
const char* TrapName(int32_t trap);
const char* CallbackName(int32_t callback);
const char* StylerCallName(int32_t call);
// The name tables live a layer above the host, beside the handlers: the bridge installs its look-ups
// with its handlers (bridge::InstallTrapHandlers, bridge::InstallCallbackHandlers). nullptr forgets one.
using CallNameLookup = const char* (*)(int32_t number);
void SetTrapNameLookup(CallNameLookup lookup);
void SetCallbackNameLookup(CallNameLookup lookup);

// True when every byte of the range can be read. Probes at most one byte per page, without touching
// memory itself; a range that wraps past the top of the address space is unreadable.
bool MemoryReadable(uint32_t address, uint32_t length);

}  // namespace host
