// The bytes of engine refs, for the stream tests.
#pragma once
#include <cstring>
#include <string>

#include "textengine/core/memory.h"

namespace enginetest {

inline std::string RefBytes(textengine::MemoryRef ref) {
  std::string out(size_t(textengine::GetByteSize(ref)), '\0');
  if (!out.empty()) std::memcpy(out.data(), textengine::UseMemory(ref), out.size());
  textengine::UnuseMemory(ref);
  return out;
}

// A new ref of 1-byte records holding bytes.
inline textengine::MemoryRef RefHolding(textengine::MemoryGlobals* g, const std::string& bytes) {
  textengine::MemoryRef ref = textengine::sxAllocateNewRef(g, 1, int32_t(bytes.size()), 0, 0);
  if (!bytes.empty()) std::memcpy(textengine::UseMemory(ref), bytes.data(), bytes.size());
  textengine::UnuseMemory(ref);
  return ref;
}

}  // namespace enginetest
