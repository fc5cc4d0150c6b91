// The first form of a routine whose body is not built yet: it notes its call here and answers the
// failure value its contract gives, so that its callers run on. Each such routine writes one debug trace
// naming itself on its first call; while recording is on (tests), every call is kept with its
// arguments, widened to 64 bits (signed values sign-extended, pointers as addresses).
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace services {

struct PendingCall {
  const char* routine;
  std::vector<int64_t> arguments;
};

void NotePendingCall(const char* routine, std::initializer_list<int64_t> arguments);

template <class T>
int64_t PendingArgument(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return int64_t(uintptr_t(value));
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return int64_t(value);
  } else {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 4);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
  }
}

// NotePending("ReadRegistryValue", path, length, buffer, capacity);
template <class... Arguments>
void NotePending(const char* routine, Arguments... arguments) {
  NotePendingCall(routine, {PendingArgument(arguments)...});
}

void RecordPendingCalls(bool on);
const std::vector<PendingCall>& PendingCalls();
void ClearPendingCalls();
// Recording off, the record empty, and every routine's trace due again.
void ResetPendingCalls();

}  // namespace services
