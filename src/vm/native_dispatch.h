// The machine's native dispatch tables: traps 1..867, host callbacks 1..165, text-engine calls 1..280
// and library routines 0..137. Each entry is a routine that works on the machine state (its frame on the
// VM stack, or registers). At load every entry is a recording handler that runs nothing; the bridge and
// the run-time library install their handlers at start-up.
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

// Install one handler, or a whole table whose entry i serves number i (entries that are null keep the
// handler already installed). Numbers outside a table's range are ignored and return false.
bool InstallTrapHandler(int trap, NativeHandler handler);
bool InstallCallbackHandler(int callback, NativeHandler handler);
bool InstallStylerCallHandler(int call, NativeHandler handler);
bool InstallLibHandler(int routine, NativeHandler handler);
void InstallTrapHandlers(const NativeHandler* table, int count);
void InstallCallbackHandlers(const NativeHandler* table, int count);
void InstallStylerCallHandlers(const NativeHandler* table, int count);
void InstallLibHandlers(const NativeHandler* table, int count);

// Puts every entry back to its recording handler and clears the record. (ResetMachine leaves the
// tables alone, so handlers installed at start-up survive a machine reset.)
void ResetNativeDispatch();

// What the recording handlers saw: the call's kind and number, with SP and PC at the call.
enum class NativeCallKind { kTrap, kCallback, kStylerCall, kLibraryRoutine };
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
