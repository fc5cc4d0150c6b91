// The walks through the line buffer behind StepLines, for the line routines and the gap move.
//
// A walk reports every line it counts to a follower, which the gap move uses to shift the lines it has
// passed while they are still in the cache: a walk waits on each line's header before it can read the
// next one, and the copying fills that wait instead of coming after the whole walk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/lines/data_lines.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime::walks {

// A walk's next address waits on the header before it, so left alone it pays the memory's full latency
// on every line. It asks for the memory ahead instead: at every line, the two cache lines kAhead bytes
// further on (below, for a backward walk). A line is about 100 bytes, so the requests keep pace with the
// walk, and spread out one or two at a time they never fill the processor's queue of misses, as a
// whole page asked for at once did (measured on the gap move: 0.62-0.66 of memmove's speed against 0.39-0.48).
class FetchAhead {
 public:
  static constexpr ptrdiff_t kAhead = 2048;
  static constexpr ptrdiff_t kCacheLine = 64;

  void Forward(const uint8_t* at) {
    __builtin_prefetch(at + kAhead);
    __builtin_prefetch(at + kAhead + kCacheLine);
  }
  void Backward(const uint8_t* at) {
    __builtin_prefetch(at - kAhead);
    __builtin_prefetch(at - kAhead - kCacheLine);
  }
};

struct FrontHeader {
  uint32_t length;  // L, 0 at a 0 byte
  uint32_t size;    // bytes of the header
};

inline FrontHeader ReadFrontHeader(const uint8_t* p) {
  const uint8_t b = p[0];
  if (b < 254) return {b, 1};
  if (b == 254) return {uint32_t(p[1]) << 8 | p[2], 3};
  return {uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3], 4};
}

// The length of the line that ends at `p`, from its back header (not a 0 byte).
inline uint32_t BackLength(const uint8_t* p) {
  switch (p[-1]) {
    case 254: return uint32_t(p[-2]) << 8 | p[-3];
    case 255: return uint32_t(p[-2]) << 16 | uint32_t(p[-3]) << 8 | p[-4];
    default: return p[-1];
  }
}

inline uint8_t FlagsOf(const uint8_t* line) { return line[ReadFrontHeader(line).size]; }

// A follower that does nothing: the plain walk.
struct CountOnly {
  void Counted(int64_t, uint32_t) {}
};

// Counting runs in 64 bits: callers step "all the lines" with n = 0x7FFFFFFF, which n + 1 would overflow.
// The follower hears of each counted line with the count so far and the line's end.
template <class Follower>
LineStep StepForward(uint8_t mask, int64_t n, uint32_t line, Follower& follower) {
  const uint32_t lastMove = vm::GetShared32(vm::kLastMoveLine);
  const uint32_t afterGap = vm::GetShared32(vm::kAfterGapLine);
  int64_t remaining = n + 1;
  int64_t count = 0;
  uint32_t p = line;
  uint32_t last = 0;
  FetchAhead ahead;
  for (;;) {
    const uint8_t* at = vm::HostPtr(p);
    ahead.Forward(at);
    const FrontHeader header = ReadFrontHeader(at);
    if (header.length == 0) {
      // A 0 byte beyond the line of the last gap move and short of the lines after the gap is the gap.
      if (p > lastMove && p < afterGap) {
        p = afterGap;
        continue;
      }
      if (last == 0) return {};
      p = last;
      break;
    }
    const bool skipped = (at[header.size] & mask) != 0;
    p += header.length;
    if (skipped) continue;
    last = p;
    ++count;
    follower.Counted(count, p);
    if (--remaining <= 0) break;
  }
  return {true, LineBefore(p), p, int32_t(count - 1)};
}

// Backward from `line` to the first line (n = 0) or by -n counted lines, whose starts the follower hears of.
template <class Follower>
LineStep StepBackward(uint8_t mask, int64_t n, uint32_t line, Follower& follower) {
  const uint32_t afterGap = vm::GetShared32(vm::kAfterGapLine);
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  // n = 0 never counts down to 0, so the walk goes on to the first line.
  int64_t remaining = -n;
  int64_t count = 0;
  uint32_t p = line;
  uint32_t last = line;
  FetchAhead ahead;
  for (;;) {
    if (p == afterGap) {
      p = current;  // counted whatever its flags
    } else {
      const uint8_t* at = vm::HostPtr(p);
      if (at[-1] == 0) {
        p = last;
        break;
      }
      const uint32_t length = BackLength(at);
      p -= length;
      ahead.Backward(at - length);
      if ((FlagsOf(at - length) & mask) != 0) continue;
    }
    last = p;
    ++count;
    follower.Counted(count, p);
    if (--remaining == 0) break;
  }
  return {true, p, p + LineLength(p), int32_t(-count)};
}

}  // namespace runtime::walks
