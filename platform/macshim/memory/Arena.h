// The low arena: every block the object code can see comes from here.
//
// Object-code addresses are host addresses, and the machine reads some of them as signed numbers,
// so everything it can reach must lie below 0x80000000. The arena is one mapping at a fixed low
// address (0x40000000, or a little higher when that is taken, always ending at 0x7F000000; reserved
// without committing pages) with a
// boundary-tag allocator: exact-size lists for small blocks, size-class lists with first fit for
// large ones, coalescing on free, and in-place growth into a free neighbour.
//
// Payloads are 16-byte aligned. Each block carries a requested size and a 32-bit owner word that
// the caller chooses (the Memory Manager keeps a handle's master-pointer address there). Under the
// address sanitizer, everything outside live payloads is poisoned, so stale pointers into moved or
// freed blocks are caught.
#pragma once
#include <cstdint>

namespace macshim {

constexpr uint32_t kArenaBase = 0x40000000;
constexpr uint32_t kArenaMaxBytes = 0x3F000000;
// Payloads are aligned to this; block sizes in the arena are multiples of it.
constexpr uint32_t kArenaAlign = 16;

// Returns a payload of `bytes` bytes (not cleared), or nullptr when the arena cannot hold it.
void* ArenaAlloc(uint32_t bytes, uint32_t owner = 0);
// Like ArenaAlloc, with the payload cleared to zero.
void* ArenaAllocClear(uint32_t bytes, uint32_t owner = 0);
// Frees a block. Anything that is not a live block start is ignored and reported false.
bool ArenaFree(void* payload);
// Changes a block's size without moving it; false (block unchanged) when it cannot.
bool ArenaResize(void* payload, uint32_t bytes);
// Changes a block's size, moving it (and its contents) when it must; nullptr when out of space,
// in which case the old block is left as it was.
void* ArenaRealloc(void* payload, uint32_t bytes);

// True when `payload` is the start of a live block.
bool ArenaIsBlock(const void* payload);
// The requested size and owner word of a live block (0 when `payload` is not one).
uint32_t ArenaBlockSize(const void* payload);
uint32_t ArenaBlockOwner(const void* payload);
void ArenaSetBlockOwner(void* payload, uint32_t owner);
// True when the address lies inside the arena's mapping.
bool ArenaContains(const void* address);
// True when the `length` bytes at `address` lie inside one live block's payload. The last few blocks
// that answered are asked first; any other address costs a walk over the arena.
bool ArenaInLiveBlock(const void* address, uint32_t length);
// True when the `length` bytes at the object code's `address` are memory it may hand a host routine as a
// record: inside one live arena block, or inside the program's own image (its static data); under the
// address sanitizer, none of them poisoned. Page zero, a freed or unused part of the arena and anything
// else are not (length 0 is taken as 1).
bool GuestRangeIsLive(uint32_t address, uint32_t length);

// Bytes still free (free blocks plus the untouched end), the largest single free run, and the
// bytes held by live blocks (headers included).
uint32_t ArenaFreeBytes();
uint32_t ArenaLargestFree();
uint32_t ArenaBytesInUse();

// Walks every chunk and free list and reports whether the bookkeeping is consistent (for tests).
bool ArenaCheckIntegrity();

// Test control: allocations fail once live blocks would hold more than `bytes` (0 = no limit).
void ArenaSetLimit(uint32_t bytes);

// A copy of a 0-ended text in the arena (free it with ArenaFree), or nullptr when the arena is full:
// how host text that the object code reads gets into its window.
char* ArenaCopyText(const char* text);

// Ends the program: a record box could not be had (the arena is exhausted).
[[noreturn]] void ArenaExhausted(uint32_t bytes);

// A record handed to the object code for the length of a scope: cleared, in the arena, freed at the
// end of the scope. For a stack record whose pointer fields or address the object code will see.
template <class T>
class ArenaBox {
 public:
  ArenaBox() : record_(static_cast<T*>(ArenaAllocClear(sizeof(T)))) {
    if (!record_) ArenaExhausted(sizeof(T));
  }
  ~ArenaBox() { ArenaFree(record_); }
  ArenaBox(const ArenaBox&) = delete;
  ArenaBox& operator=(const ArenaBox&) = delete;
  T* get() const { return record_; }
  T* operator->() const { return record_; }
  T& operator*() const { return *record_; }

 private:
  T* record_;
};

}  // namespace macshim
