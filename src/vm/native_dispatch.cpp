#include "vm/native_dispatch.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vm {

namespace {

std::vector<NativeCallRecord> record;

template <NativeCallKind Kind, int N>
void RecordingHandler() {
  record.push_back({Kind, N, SP, PC});
}

template <NativeCallKind Kind, class Numbers>
struct RecordingTable;
template <NativeCallKind Kind, int... N>
struct RecordingTable<Kind, std::integer_sequence<int, N...>> {
  static constexpr NativeHandler kDefaults[] = {&RecordingHandler<Kind, N>...};
  static inline NativeHandler table[] = {&RecordingHandler<Kind, N>...};
  static void Reset() { std::copy(std::begin(kDefaults), std::end(kDefaults), std::begin(table)); }
};

using Traps = RecordingTable<NativeCallKind::kTrap, std::make_integer_sequence<int, kLastTrap + 1>>;
using Callbacks = RecordingTable<NativeCallKind::kCallback, std::make_integer_sequence<int, kLastCallback + 1>>;
using StylerCalls = RecordingTable<NativeCallKind::kStylerCall, std::make_integer_sequence<int, kLastStylerCall + 1>>;
using Library =
    RecordingTable<NativeCallKind::kLibraryRoutine, std::make_integer_sequence<int, kLastLibraryRoutine + 1>>;

bool Install(NativeHandler* table, int last, int n, NativeHandler handler) {
  if (n < 0 || n > last || handler == nullptr) return false;
  table[n] = handler;
  return true;
}

void InstallAll(NativeHandler* table, int last, const NativeHandler* from, int count) {
  for (int n = 0; n < count && n <= last; ++n)
    if (from[n]) table[n] = from[n];
}

}  // namespace

NativeHandler (&TrapDispatch)[kLastTrap + 1] = Traps::table;
NativeHandler (&CallbackDispatch)[kLastCallback + 1] = Callbacks::table;
NativeHandler (&StylerDispatch)[kLastStylerCall + 1] = StylerCalls::table;
NativeHandler (&LibDispatch)[kLastLibraryRoutine + 1] = Library::table;

void ResetNativeDispatch() {
  Traps::Reset();
  Callbacks::Reset();
  StylerCalls::Reset();
  Library::Reset();
  record.clear();
}

bool InstallTrapHandler(int n, NativeHandler h) { return Install(TrapDispatch, kLastTrap, n, h); }
bool InstallCallbackHandler(int n, NativeHandler h) { return Install(CallbackDispatch, kLastCallback, n, h); }
bool InstallStylerCallHandler(int n, NativeHandler h) { return Install(StylerDispatch, kLastStylerCall, n, h); }
bool InstallLibHandler(int n, NativeHandler h) { return Install(LibDispatch, kLastLibraryRoutine, n, h); }
void InstallTrapHandlers(const NativeHandler* t, int count) { InstallAll(TrapDispatch, kLastTrap, t, count); }
void InstallCallbackHandlers(const NativeHandler* t, int count) {
  InstallAll(CallbackDispatch, kLastCallback, t, count);
}
void InstallStylerCallHandlers(const NativeHandler* t, int count) {
  InstallAll(StylerDispatch, kLastStylerCall, t, count);
}
void InstallLibHandlers(const NativeHandler* t, int count) { InstallAll(LibDispatch, kLastLibraryRoutine, t, count); }

const std::vector<NativeCallRecord>& RecordedNativeCalls() { return record; }
void ClearRecordedNativeCalls() { record.clear(); }

}  // namespace vm
