#include "runtime/block_moves.h"

#include <cstring>

#include "macshim/memory/Memory.h"
#include "runtime/library_table.h"

namespace runtime {

namespace {

// Exchanges two blocks of `count` bytes that do not overlap, a word at a time where it can.
void SwapDisjoint(uint8_t* p, uint8_t* q, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    std::memcpy(p + i, &y, 8);
    std::memcpy(q + i, &x, 8);
  }
  for (; i < count; ++i) {
    uint8_t t = p[i];
    p[i] = q[i];
    q[i] = t;
  }
}

// A block this small moves past the other in one pass through a copy held here, instead of one
// exchange per step of its own size.
constexpr size_t kSmallBlock = 256;

}  // namespace

uint32_t CopyBlockTo(uint32_t start, uint32_t end, uint32_t dest, uint32_t limit) {
  const uint32_t count = end - start;
  const uint32_t to = limit == 0 ? dest : limit - count;
  BlockMove(vm::HostPtr(start), vm::HostPtr(to), Size(count));
  return limit == 0 ? dest + count : to;
}

// Repeatedly exchanges the smaller block with the far end of the larger one, which puts the smaller
// block in its final place and leaves a smaller rotation of what remains.
void RotateBlocks(uint8_t* a, uint8_t* b, uint8_t* c) {
  while (a < b && b < c) {
    const size_t left = size_t(b - a);
    const size_t right = size_t(c - b);
    if (left <= kSmallBlock || right <= kSmallBlock) {
      uint8_t held[kSmallBlock];
      if (left <= right) {
        std::memcpy(held, a, left);
        std::memmove(a, b, right);
        std::memcpy(a + right, held, left);
      } else {
        std::memcpy(held, b, right);
        std::memmove(a + right, a, left);
        std::memcpy(a, held, right);
      }
      return;
    }
    if (left < right) {
      SwapDisjoint(a, c - left, left);
      c -= left;
    } else {
      SwapDisjoint(b, a, right);
      a += right;
    }
  }
}

void RotateBlocks(uint32_t a, uint32_t b, uint32_t c) {
  if (a <= b && b <= c) RotateBlocks(vm::HostPtr(a), vm::HostPtr(b), vm::HostPtr(c));
}

}  // namespace runtime

void lib::CopyBlock() {
  auto [limit, dest, end, start] = lib::frames::CopyBlock::Arguments();
  lib::frames::CopyBlock::Return(runtime::CopyBlockTo(start, end, dest, limit));
}

void lib::RotateBlocks() { runtime::RotateBlocks(vm::RegisterFile[0], vm::RegisterFile[1], vm::RegisterFile[2]); }

// The two top words change places.
void lib::SwapPairA() {
  auto [a, b] = lib::frames::SwapPairA::Arguments();
  lib::frames::SwapPairA::Return(b, a);
}
void lib::SwapPairB() { lib::SwapPairA(); }

void lib::CopyEightBytes() {
  auto [dest, source] = lib::frames::CopyEightBytes::Arguments();
  std::memmove(vm::HostPtr(dest), vm::HostPtr(source), 8);
  lib::frames::CopyEightBytes::Return();
}
