// LibHandlers and LibraryNames, generated from library.def, and the placeholders of the routines not
// built yet.
#include "runtime/library_table.h"

#include <cstdio>
#include <cstring>

#include "host/debugger/symbol_map.h"
#include "vm/native_dispatch.h"
#include "win/trace.h"

namespace runtime {

namespace {

bool traced[kLibraryRoutineCount];

// A routine not built yet: the object code runs on with SP, the registers and PC as they were; the
// debug output says once which routine it was and where it was called from.
template <int N>
void Placeholder() {
  if (traced[N]) return;
  traced[N] = true;
  Trace(TraceChannel::runtime, "Library routine %d %s is not built yet (first call at %s)", N, LibraryTable[N].name,
        CallingSite());
}

}  // namespace

#define RUNTIME_HANDLER_LATER(number, handler) &Placeholder<number>
#define RUNTIME_HANDLER_BUILT(number, handler) &lib::handler

const vm::NativeHandler LibHandlers[kLibraryRoutineCount] = {
#define LIBRARY(number, name, handler, state, arguments, results, pops) RUNTIME_HANDLER_##state(number, handler),
#define LIBRARY_VARIABLE(number, name, handler, state) RUNTIME_HANDLER_##state(number, handler),
#include "runtime/library.def"
};

const char* const LibraryNames[kLibraryRoutineCount] = {
#define LIBRARY(number, name, handler, state, arguments, results, pops) name,
#define LIBRARY_VARIABLE(number, name, handler, state) name,
#include "runtime/library.def"
};

const char* FindLibraryRoutineName(int32_t number) {
  if (number < 0 || number >= kLibraryRoutineCount) return nullptr;
  return LibraryNames[number];
}

void InstallLibraryRoutines() { vm::InstallLibHandlers(LibHandlers, kLibraryRoutineCount); }

void ResetPlaceholderTraces() { std::memset(traced, 0, sizeof traced); }

const char* CallingSite() {
  static char site[96];
  if (host::FindNearestSymbol(vm::PC))
    std::snprintf(site, sizeof site, "%s+%d", host::SymbolName, int(host::SymbolOffset));
  else
    std::snprintf(site, sizeof site, "unknown address");
  return site;
}

}  // namespace runtime
