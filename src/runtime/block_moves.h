// Block moves on the object code's memory: a copy that can end at a limit, the in-place exchange of two
// adjacent blocks, a word swap on the VM stack and an 8-byte copy. Addresses are host addresses.
#pragma once
#include <cstdint>

namespace runtime {

// Moves the bytes [start, end) (overlap allowed): to dest when limit is 0, returning dest + count, else
// so that they end at limit, returning limit - count (the block's new start).
uint32_t CopyBlockTo(uint32_t start, uint32_t end, uint32_t dest, uint32_t limit);

// Exchanges the adjacent blocks [a, b) and [b, c) in place, each keeping its own order, without a
// buffer the size of either. Nothing happens unless a <= b <= c.
void RotateBlocks(uint32_t a, uint32_t b, uint32_t c);
void RotateBlocks(uint8_t* a, uint8_t* b, uint8_t* c);

}  // namespace runtime
