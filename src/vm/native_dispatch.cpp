/*
 * Gives each of the four kinds of native call its own table of handlers and names, all made from
 * one template, and one log that the default handlers share. Callers reach a table through its
 * public reference, so a call goes to whichever handler was put in that entry last. Only entries
 * still at their default add to the log.
 */
#include "vm/native_dispatch.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vm {

namespace {

std::vector<NativeCallRecord> record;

// A handler takes no arguments, so kind and number are fixed at compile time: each entry has its
// own instantiation, which is how a record knows the number called. SP and PC are read but not
// changed.
template <NativeCallKind Kind, int N>
void RecordingHandler() {
  record.push_back({Kind, N, SP, PC});
}

template <NativeCallKind Kind, class Numbers>
struct RecordingTable;
// The sequence starts at 0, so a call's number is its index: with a last trap of 867 there are 868
// entries, 0 to 867.
template <NativeCallKind Kind, int... N>
struct RecordingTable<Kind, std::integer_sequence<int, N...>> {
  static constexpr NativeHandler kDefaults[] = {&RecordingHandler<Kind, N>...};
  // Spelled out again rather than copied from kDefaults at start-up, since a copy made then could
  // overwrite handlers that an earlier static initialiser had installed.
  static inline NativeHandler table[] = {&RecordingHandler<Kind, N>...};
  static inline const char* names[sizeof...(N)] = {};
  static void Reset() {
    std::copy(std::begin(kDefaults), std::end(kDefaults), std::begin(table));
    std::fill(std::begin(names), std::end(names), nullptr);
  }
  static bool Install(int n, NativeHandler handler, const char* name) {
    // A refused call changes neither handler nor name. Null is refused because dispatch calls the
    // entry without testing it.
    if (n < 0 || n >= int(sizeof...(N)) || handler == nullptr) return false;
    table[n] = handler;
    // Only the pointer is kept, so the string must outlive its place in the table.
    if (name) names[n] = name;
    return true;
  }
  static void InstallAll(const NativeHandler* from, const char* const* fromNames, int count) {
    // Entries past the table's end are dropped: 200 callbacks offered to a table ending at 165
    // install at most the first 166.
    for (int n = 0; n < count && n < int(sizeof...(N)); ++n) {
      if (from[n]) table[n] = from[n];
      if (fromNames && fromNames[n]) names[n] = fromNames[n];
    }
  }
  static const char* Name(int n) { return n >= 0 && n < int(sizeof...(N)) ? names[n] : nullptr; }
};

using Traps = RecordingTable<NativeCallKind::kTrap, std::make_integer_sequence<int, kLastTrap + 1>>;
using Callbacks = RecordingTable<NativeCallKind::kCallback, std::make_integer_sequence<int, kLastCallback + 1>>;
using StylerCalls = RecordingTable<NativeCallKind::kStylerCall, std::make_integer_sequence<int, kLastStylerCall + 1>>;
using Library =
    RecordingTable<NativeCallKind::kLibraryRoutine, std::make_integer_sequence<int, kLastLibraryRoutine + 1>>;

}  // namespace

// The array bound is part of the type, so a table of another size would not compile here.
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

bool InstallTrapHandler(int n, NativeHandler h, const char* name) { return Traps::Install(n, h, name); }
bool InstallCallbackHandler(int n, NativeHandler h, const char* name) { return Callbacks::Install(n, h, name); }
bool InstallStylerCallHandler(int n, NativeHandler h, const char* name) { return StylerCalls::Install(n, h, name); }
bool InstallLibHandler(int n, NativeHandler h, const char* name) { return Library::Install(n, h, name); }
void InstallTrapHandlers(const NativeHandler* t, const char* const* names, int count) {
  Traps::InstallAll(t, names, count);
}
void InstallCallbackHandlers(const NativeHandler* t, const char* const* names, int count) {
  Callbacks::InstallAll(t, names, count);
}
void InstallStylerCallHandlers(const NativeHandler* t, const char* const* names, int count) {
  StylerCalls::InstallAll(t, names, count);
}
void InstallLibHandlers(const NativeHandler* t, const char* const* names, int count) {
  Library::InstallAll(t, names, count);
}

const char* NativeCallName(NativeCallKind kind, int number) {
  switch (kind) {
    case NativeCallKind::kTrap: return Traps::Name(number);
    case NativeCallKind::kCallback: return Callbacks::Name(number);
    case NativeCallKind::kStylerCall: return StylerCalls::Name(number);
    case NativeCallKind::kLibraryRoutine: return Library::Name(number);
  }
  // Reached only by a value that is none of the enumerators.
  return nullptr;
}

// This is the live log, not a snapshot: copy it to keep records across a clear.
const std::vector<NativeCallRecord>& RecordedNativeCalls() { return record; }
void ClearRecordedNativeCalls() { record.clear(); }

}  // namespace vm
