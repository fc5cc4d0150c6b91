// The interpreter loops and the opcode handlers.
#pragma once
#include "vm/machine_state.h"
#include "vm/opcode_table.h"

namespace vm {

// One handler per opcode: runs the instruction whose opcode word has just been read (PC after it).
extern const NativeHandler OpcodeHandlers[kOpcodeCount];

// Fetch and dispatch through OpcodeHandlers while PC is not 0; an opcode past the table consumes only
// its word.
void HandlerLoop();

// The fast loop: every instruction inline, PC in a local. Runs from PC until the object code returns to
// address 0 or the BadAddressFlag stops it.
void RunInterpreter();

// Runs the loaded program from PC. A flag stop in the fast loop clears the flag and resumes the fast
// loop, so one flagged instruction does not slow the rest of the run; returns when PC reaches 0.
void RunEmulator();

}  // namespace vm
