// The machine's native dispatch tables: traps 1..867, host callbacks 1..165, text-engine calls 1..280
// and library routines 0..137. Each entry is a routine that works on the machine state (its frame on the
// VM stack, or registers), with its name beside it: the one place where the disassembler, the debugger and
// the traces find what a number calls. At load every entry is a recording handler that runs nothing and
// has no name; the bridge and the run-time library install their handlers and names at start-up.
#pragma once
#include <cstdint>
#include <vector>

#include "vm/machine_state.h"

namespace vm {

// The tables hold their recording handlers from the start of the program (constant-initialised), so
// handlers installed from any static initialiser stay installed.
extern NativeHandler (&TrapDispatch)[kLastTrap + 1];
extern NativeHandler (&CallbackDispatch)[kLastCallback + 1];
extern NativeHandler (&StylerDispatch)[kLastStylerCall + 1];
extern NativeHandler (&LibDispatch)[kLastLibraryRoutine + 1];
// The library's name for its table: the same array.
inline NativeHandler (&LibHandlers)[kLastLibraryRoutine + 1] = LibDispatch;

// Install one handler, or a whole table whose entry i serves number i, with the names beside them
// (entries that are null keep the handler or name already installed; a null name keeps the entry's name).
// Numbers outside a table's range are ignored and return false.
bool InstallTrapHandler(int trap, NativeHandler handler, const char* name = nullptr);
bool InstallCallbackHandler(int callback, NativeHandler handler, const char* name = nullptr);
bool InstallStylerCallHandler(int call, NativeHandler handler, const char* name = nullptr);
bool InstallLibHandler(int routine, NativeHandler handler, const char* name = nullptr);
void InstallTrapHandlers(const NativeHandler* table, const char* const* names, int count);
void InstallCallbackHandlers(const NativeHandler* table, const char* const* names, int count);
void InstallStylerCallHandlers(const NativeHandler* table, const char* const* names, int count);
void InstallLibHandlers(const NativeHandler* table, const char* const* names, int count);

// Puts every entry back to its recording handler, forgets the names and clears the record. (ResetMachine
// leaves the tables alone, so handlers installed at start-up survive a machine reset.)
void ResetNativeDispatch();

enum class NativeCallKind { kTrap, kCallback, kStylerCall, kLibraryRoutine };

// The name installed beside native call `number` of a table; nil for a number outside it or one that
// has no name (a gap, or a table not installed).
const char* NativeCallName(NativeCallKind kind, int number);

// What the recording handlers saw: the call's kind and number, with SP and PC at the call.
struct NativeCallRecord {
  NativeCallKind kind;
  int number;
  uint32_t sp;
  uint32_t pc;
};
const std::vector<NativeCallRecord>& RecordedNativeCalls();
void ClearRecordedNativeCalls();

// Runs library routine n when 0 <= n <= 137; any other number runs nothing.
inline void CallLibraryRoutine(int n) {
  if (n >= 0 && n <= kLastLibraryRoutine) LibDispatch[n]();
}

}  // namespace vm
