// Calls from native code into the object code. Each runs a nested loop on the one machine: only PC is
// saved and restored; registers, SP and the condition are shared with the interrupted run. The caller
// pushes its arguments (result room first) before the call; the called code pops them.
#pragma once
#include <cstdint>

namespace vm {

// Runs VMHookTable slot `slot` (the table whose address shared variable 33 holds). A slot from
// 0x80000000 up names a library routine, run directly with nothing pushed; any other value is a code
// offset, run in the fast loop on a pushed 0 return address. Runs nothing while shared variable 33 is 0.
void CallVMHook(uint32_t slot);

// Runs the VM procedure at host address `address` in the handler loop. From 0x7FFFFFFF up the address
// names a library routine; 0 runs nothing and pushes nothing.
void CallVMCode(uint32_t address);

// The procedure trampolines' form: the VM procedure at `address` in the handler loop, without the
// library test. 0 runs nothing and pushes nothing.
void RunVMProc(uint32_t address);
void CallVMProc(uint32_t address);

// The mechanics of a routine slot, for callers that find the code elsewhere (the library's routine
// table): pushes the 0 return address, runs the fast loop from host address `address` until the code
// returns to it, and restores PC.
void RunNestedFast(uint32_t address);

}  // namespace vm
