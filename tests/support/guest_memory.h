// Machine memory for tests. The object code sees only the low window, so whatever a test hands it
// (a buffer, a record, a parameter block, a name) must lie in static storage or in the arena, never on
// the C stack or the C++ heap.
#pragma once
#include <cstring>
#include <string>

#include "macshim/memory/Arena.h"

namespace test {

// An arena copy of `bytes` (a Pascal or C string, a record's bytes), kept until the process ends.
inline unsigned char* GuestBytes(const void* bytes, size_t size) {
  auto* copy = static_cast<unsigned char*>(macshim::ArenaAllocClear(uint32_t(size) + 1));
  if (size) std::memcpy(copy, bytes, size);
  return copy;
}
inline unsigned char* GuestBytes(const std::string& bytes) { return GuestBytes(bytes.data(), bytes.size()); }

// A value of T in the arena, cleared, kept until the process ends.
template <class T>
T* GuestNew() {
  return static_cast<T*>(macshim::ArenaAllocClear(sizeof(T)));
}

}  // namespace test
