// The object code's view of memory: 32-bit addresses below 0x80000000.
//
// Tembrel is a 64-bit program, but every address the object code can hold is a 32-bit value, and
// records it shares with the host keep 4-byte pointer fields at fixed offsets. So everything the
// object code may address lies in the low window [0, 0x80000000): the program's static data (no PIE)
// and the Memory Manager's arena. `GuestAddress` is the one place where a host pointer becomes a guest
// address; it stops the program, naming the caller, when the pointer lies outside the window (a stack
// or C++-heap buffer handed to the object code by mistake). `GuestPtr<T>` is the 4-byte field form.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr uint32_t kGuestWindowEnd = 0x80000000u;

// Where a call was written, taken as a default argument. The compilers' builtins rather than
// std::source_location, which libstdc++ gives clang (the fuzz build's compiler) only from clang 15 on.
struct SourcePlace {
  const char* file;
  unsigned line;
  const char* function;
  static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       const char* function = __builtin_FUNCTION()) {
    return {file, line, function};
  }
};

// Stops the program: `p` was about to reach the object code but lies outside the window.
[[noreturn]] void GuestAddressFault(const void* p, SourcePlace where);

// The guest address of a host pointer (nullptr is 0). Stops the program for a pointer outside the window.
inline uint32_t GuestAddress(const void* p, SourcePlace where = SourcePlace::current()) {
  uintptr_t bits = reinterpret_cast<uintptr_t>(p);
  if (bits >= kGuestWindowEnd) [[unlikely]] GuestAddressFault(p, where);
  return uint32_t(bits);
}
// For the machine's own cells and for values already known to lie in the window (hot paths).
inline uint32_t UncheckedGuestAddress(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// The host pointer of a guest address: zero-extended, never sign-extended.
template <class T = uint8_t>
inline T* HostPointer(uint32_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// A 4-byte guest pointer field: trivially copyable, converts to T*, checks every host pointer stored in it.
// Fields that hold an integer or an object-code address use FromBits()/bits().
// Its alignment is 1, since Toolbox records keep pointers at 2-byte offsets (2-byte packing); in a record
// laid out with natural alignment, where a pointer took a 4-byte boundary, write `alignas(4)` on the field.
template <class T>
struct __attribute__((packed)) GuestPtr {
  uint32_t raw;

  GuestPtr() = default;
  GuestPtr(std::nullptr_t) : raw(0) {}
  GuestPtr(T* p, SourcePlace where = SourcePlace::current())
      : raw(GuestAddress(p, where)) {}
  static GuestPtr FromBits(uint32_t bits) {
    GuestPtr g;
    g.raw = bits;
    return g;
  }

  T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(raw)); }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  uint32_t bits() const { return raw; }
  explicit operator bool() const { return raw != 0; }
};
static_assert(sizeof(GuestPtr<char>) == 4 && alignof(GuestPtr<char>) == 1 && std::is_trivially_copyable_v<GuestPtr<char>>);
static_assert(std::is_standard_layout_v<GuestPtr<char>>);

// A guest pointer to a function: stored as its address, called only by host code that knows it is native.
template <class F>
struct __attribute__((packed)) GuestProc {
  uint32_t raw;
  GuestProc() = default;
  GuestProc(std::nullptr_t) : raw(0) {}
  GuestProc(F* f, SourcePlace where = SourcePlace::current())
      : raw(GuestAddress(reinterpret_cast<const void*>(f), where)) {}
  static GuestProc FromBits(uint32_t bits) {
    GuestProc g;
    g.raw = bits;
    return g;
  }
  F* get() const { return reinterpret_cast<F*>(static_cast<uintptr_t>(raw)); }
  operator F*() const { return get(); }
  uint32_t bits() const { return raw; }
  explicit operator bool() const { return raw != 0; }
};
static_assert(sizeof(GuestProc<void()>) == 4);
