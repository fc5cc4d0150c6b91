#include "vm/native_dispatch.h"

#include <utility>

namespace vm {

NativeHandler TrapDispatch[kLastTrap + 1];
NativeHandler CallbackDispatch[kLastCallback + 1];
NativeHandler StylerDispatch[kLastStylerCall + 1];
NativeHandler LibDispatch[kLastLibraryRoutine + 1];

namespace {

std::vector<NativeCallRecord> gRecord;

template <NativeCallKind Kind, int N>
void RecordingHandler() {
  gRecord.push_back({Kind, N, SP, PC});
}

template <NativeCallKind Kind, int... N>
void FillRecording(NativeHandler* table, std::integer_sequence<int, N...>) {
  ((table[N] = &RecordingHandler<Kind, N>), ...);
}

bool Install(NativeHandler* table, int last, int n, NativeHandler handler) {
  if (n < 0 || n > last || handler == nullptr) return false;
  table[n] = handler;
  return true;
}

void InstallAll(NativeHandler* table, int last, const NativeHandler* from, int count) {
  for (int n = 0; n < count && n <= last; ++n)
    if (from[n]) table[n] = from[n];
}

struct FillAtLoad {
  FillAtLoad() { ResetNativeDispatch(); }
} gFillAtLoad;

}  // namespace

void ResetNativeDispatch() {
  FillRecording<NativeCallKind::kTrap>(TrapDispatch, std::make_integer_sequence<int, kLastTrap + 1>());
  FillRecording<NativeCallKind::kCallback>(CallbackDispatch, std::make_integer_sequence<int, kLastCallback + 1>());
  FillRecording<NativeCallKind::kStylerCall>(StylerDispatch, std::make_integer_sequence<int, kLastStylerCall + 1>());
  FillRecording<NativeCallKind::kLibraryRoutine>(LibDispatch,
                                                 std::make_integer_sequence<int, kLastLibraryRoutine + 1>());
  gRecord.clear();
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

const std::vector<NativeCallRecord>& RecordedNativeCalls() { return gRecord; }
void ClearRecordedNativeCalls() { gRecord.clear(); }

}  // namespace vm
