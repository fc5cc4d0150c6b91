// The low arena's allocator. Every chunk starts with a 16-byte header:
//   prevSize   size of the chunk just below (0 for the first), kept exact so frees can coalesce
//   sizeFlags  this chunk's size (a multiple of 16, header included) and the in-use bit
//   requested  live: the caller's size          free: next chunk in its bin
//   owner      live: the caller's owner word    free: previous chunk in its bin
// Above the last chunk lies the untouched rest of the mapping (the top); frees next to it give
// their space back to it. Two free chunks are never neighbours.
//
// The allocator reads and writes headers that the address sanitizer keeps poisoned, so its own
// functions are not instrumented.
#include "macshim/memory/Arena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guest/GuestPtr.h"
#include "win/trace.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
#define ARENA_RAW __attribute__((no_sanitize_address))

// The first byte of the program's image and the end of its static data, as the linker lays out a
// program built without PIE.
extern "C" char __executable_start[], _end[];

namespace macshim {
namespace {

struct Chunk {
  uint32_t prevSize;
  uint32_t sizeFlags;
  uint32_t requested;
  uint32_t owner;
};
static_assert(sizeof(Chunk) == kArenaAlign);

constexpr uint32_t kHeader = sizeof(Chunk);
constexpr uint32_t kInUse = 1;
constexpr uint32_t kSizeMask = ~(kArenaAlign - 1);
// A split leaves a free remainder only when it could hold a small payload; smaller slivers stay
// with the block.
constexpr uint32_t kSplitMin = 2 * kHeader;
// Chunks below this size have one list per size (exact fit); above it, four lists per power of two.
constexpr uint32_t kSmallLimit = 1024;
constexpr uint32_t kBins = 64 + 20 * 4;
constexpr uint32_t kMapWords = (kBins + 31) / 32;
// How far a large list is walked for a fit before a larger class is taken instead.
constexpr int kFitProbes = 32;

bool reserveTried = false;
uint32_t arenaBase = 0;
uint32_t arenaEnd = 0;
uint32_t arenaTop = 0;
uint32_t lastSize = 0;  // size of the chunk just below the top (0 when there is none)
uint32_t bins[kBins];
uint32_t binMap[kMapWords];
uint32_t bytesInUse = 0;
uint32_t freeInBins = 0;
uint32_t arenaLimit = 0;

ARENA_RAW inline Chunk* At(uint32_t address) { return reinterpret_cast<Chunk*>(address); }
ARENA_RAW inline uint32_t SizeOf(const Chunk* c) { return c->sizeFlags & kSizeMask; }
ARENA_RAW inline uint32_t ChunkSizeFor(uint32_t bytes) { return (bytes + kHeader + kArenaAlign - 1) & kSizeMask; }

ARENA_RAW inline uint32_t BinIndex(uint32_t size) {
  if (size < kSmallLimit) return size >> 4;
  uint32_t power = 31 - __builtin_clz(size);
  return 64 + (power - 10) * 4 + ((size >> (power - 2)) & 3);
}

bool Reserve() {
  reserveTried = true;
  // MAP_NORESERVE: pages cost nothing until touched. Under a user-mode emulator the guest stack can
  // sit at the preferred base, so later bases are tried too, always ending at the same limit; a
  // kernel or emulator that takes the no-replace flag as a mere hint answers elsewhere, and that
  // answer is given back.
  constexpr uint32_t kLimit = kArenaBase + kArenaMaxBytes;
  for (uint32_t base = kArenaBase; base <= kArenaBase + 0x08000000; base += 0x01000000) {
    void* want = reinterpret_cast<void*>(base);
    void* p = mmap(want, kLimit - base, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    if (p != want) {
      munmap(p, kLimit - base);
      continue;
    }
    arenaBase = arenaTop = base;
    arenaEnd = kLimit;
    return true;
  }
  return false;
}

bool ReserveOrSay() {
  if (Reserve()) return true;
  Trace(TraceChannel::memory, "memory arena: no room below 0x7F000000; every allocation will fail");
  return false;
}

inline bool Ready() { return arenaBase != 0 || (!reserveTried && ReserveOrSay()); }

ARENA_RAW void Link(uint32_t a) {
  Chunk* c = At(a);
  uint32_t i = BinIndex(SizeOf(c));
  c->requested = bins[i];
  c->owner = 0;
  if (bins[i]) At(bins[i])->owner = a;
  bins[i] = a;
  binMap[i >> 5] |= 1u << (i & 31);
  freeInBins += SizeOf(c);
}

ARENA_RAW void Unlink(uint32_t a) {
  Chunk* c = At(a);
  uint32_t i = BinIndex(SizeOf(c));
  uint32_t next = c->requested, prev = c->owner;
  if (prev) {
    At(prev)->requested = next;
  } else {
    bins[i] = next;
    if (!next) binMap[i >> 5] &= ~(1u << (i & 31));
  }
  if (next) At(next)->owner = prev;
  freeInBins -= SizeOf(c);
}

// Tells the chunk above `a` (or the top) how big `a` now is.
ARENA_RAW inline void SetFollowerPrev(uint32_t a, uint32_t size) {
  uint32_t follower = a + size;
  if (follower == arenaTop)
    lastSize = size;
  else
    At(follower)->prevSize = size;
}

// Makes [a, a + size) a free chunk, merging it with a free chunk above or with the top.
// The chunk below must already be known to be in use (or merged by the caller).
ARENA_RAW void ReleaseRun(uint32_t a, uint32_t size) {
  Chunk* c = At(a);
  uint32_t next = a + size;
  if (next == arenaTop) {
    arenaTop = a;
    lastSize = c->prevSize;
    return;
  }
  Chunk* n = At(next);
  if (!(n->sizeFlags & kInUse)) {
    Unlink(next);
    size += SizeOf(n);
  }
  c->sizeFlags = size;
  SetFollowerPrev(a, size);
  Link(a);
}

ARENA_RAW uint32_t FindFit(uint32_t size) {
  uint32_t i = BinIndex(size);
  if (i >= 64) {
    int probes = kFitProbes;
    for (uint32_t a = bins[i]; a && probes-- > 0; a = At(a)->requested)
      if (SizeOf(At(a)) >= size) return a;
  } else if (bins[i]) {
    return bins[i];
  }
  // Every chunk in a higher list is large enough.
  for (uint32_t j = i + 1, w = j >> 5; w < kMapWords; ++w) {
    uint32_t bits = binMap[w];
    if (w == j >> 5) bits &= ~0u << (j & 31);
    if (bits) return bins[w * 32 + __builtin_ctz(bits)];
  }
  return 0;
}

// The chunk whose payload starts at `payload`, or 0 when it is not a live block. The checks make a
// stray pointer (into a payload, a freed block or outside the arena) fail rather than corrupt.
ARENA_RAW uint32_t LiveChunk(const void* payload) {
  uintptr_t v = reinterpret_cast<uintptr_t>(payload);
  if (v < arenaBase + kHeader || v > arenaTop || (v & (kArenaAlign - 1))) return 0;
  uint32_t a = v - kHeader;
  const Chunk* c = At(a);
  uint32_t size = SizeOf(c);
  if (!(c->sizeFlags & kInUse) || size < kHeader || size > arenaTop - a || c->requested > size - kHeader) return 0;
  uint32_t follower = a + size;
  if (follower == arenaTop ? lastSize != size : At(follower)->prevSize != size) return 0;
  if (c->prevSize && (c->prevSize > a - arenaBase || SizeOf(At(a - c->prevSize)) != c->prevSize)) return 0;
  return a;
}

// The live blocks that answered ArenaInLiveBlock last: most records the object code hands the host lie
// in a few blocks (its image, its stack, its globals), so a walk is rarely needed. A block leaves the
// list when it is freed or resized, so every entry is a live chunk with its payload as listed.
struct RecentBlock {
  uint32_t chunk;    // 0: unused
  uint32_t payload;  // first byte
  uint32_t end;      // one past the last requested byte
};
constexpr int kRecentBlocks = 8;
RecentBlock recent[kRecentBlocks];
int recentNext = 0;

inline void ForgetRecent(uint32_t a) {
  for (RecentBlock& r : recent)
    if (r.chunk == a) r = RecentBlock{};
}

ARENA_RAW void Expose(uint32_t a, uint32_t extent) {
  ARENA_POISON(At(a), extent);
  ARENA_UNPOISON(reinterpret_cast<void*>(a + kHeader), At(a)->requested);
}

}  // namespace

ARENA_RAW void* ArenaAlloc(uint32_t bytes, uint32_t owner) {
  if (!Ready() || bytes > kArenaMaxBytes) return nullptr;
  uint32_t size = ChunkSizeFor(bytes);
  if (arenaLimit && bytesInUse + size > arenaLimit) return nullptr;
  uint32_t a = FindFit(size);
  Chunk* c;
  if (a) {
    Unlink(a);
    c = At(a);
    uint32_t have = SizeOf(c);
    if (have - size >= kSplitMin) {
      uint32_t rest = a + size;
      At(rest)->prevSize = size;
      At(rest)->sizeFlags = have - size;
      SetFollowerPrev(rest, have - size);
      Link(rest);
      have = size;
    }
    c->sizeFlags = have | kInUse;
  } else {
    if (arenaEnd - arenaTop < size) return nullptr;
    a = arenaTop;
    c = At(a);
    c->prevSize = lastSize;
    c->sizeFlags = size | kInUse;
    arenaTop += size;
    lastSize = size;
  }
  c->requested = bytes;
  c->owner = owner;
  bytesInUse += SizeOf(c);
  Expose(a, SizeOf(c));
  return reinterpret_cast<void*>(a + kHeader);
}

void* ArenaAllocClear(uint32_t bytes, uint32_t owner) {
  void* p = ArenaAlloc(bytes, owner);
  if (p) memset(p, 0, bytes);
  return p;
}

char* ArenaCopyText(const char* text) {
  size_t length = strlen(text) + 1;
  if (length > kArenaMaxBytes) return nullptr;
  char* copy = static_cast<char*>(ArenaAlloc(uint32_t(length)));
  if (copy) memcpy(copy, text, length);
  return copy;
}

void ArenaExhausted(uint32_t bytes) {
  Trace(TraceChannel::memory, "memory arena: no room for a record of %u bytes", bytes);
  fprintf(stderr, "tembrel: out of memory (no room in the arena for %u bytes)\n", bytes);
  abort();
}

ARENA_RAW bool ArenaFree(void* payload) {
  uint32_t a = LiveChunk(payload);
  if (!a) return false;
  ForgetRecent(a);
  Chunk* c = At(a);
  uint32_t size = SizeOf(c);
  bytesInUse -= size;
  ARENA_POISON(c, size);
  if (c->prevSize) {
    uint32_t below = a - c->prevSize;
    if (!(At(below)->sizeFlags & kInUse)) {
      Unlink(below);
      size += c->prevSize;
      a = below;
    }
  }
  ReleaseRun(a, size);
  return true;
}

ARENA_RAW bool ArenaResize(void* payload, uint32_t bytes) {
  uint32_t a = LiveChunk(payload);
  if (!a || bytes > kArenaMaxBytes) return false;
  ForgetRecent(a);
  Chunk* c = At(a);
  uint32_t have = SizeOf(c), size = ChunkSizeFor(bytes), extent = have;
  if (size > have) {
    uint32_t more = size - have, next = a + have;
    if (arenaLimit && bytesInUse + more > arenaLimit) return false;
    if (next == arenaTop) {
      if (arenaEnd - arenaTop < more) return false;
      arenaTop += more;
      lastSize = size;
      c->sizeFlags = size | kInUse;
      bytesInUse += more;
    } else {
      Chunk* n = At(next);
      uint32_t total = have + SizeOf(n);
      if ((n->sizeFlags & kInUse) || total < size) return false;
      Unlink(next);
      if (total - size >= kSplitMin) {
        uint32_t rest = a + size;
        At(rest)->prevSize = size;
        At(rest)->sizeFlags = total - size;
        SetFollowerPrev(rest, total - size);
        Link(rest);
        total = size;
      } else {
        SetFollowerPrev(a, total);
      }
      c->sizeFlags = total | kInUse;
      bytesInUse += total - have;
    }
    extent = SizeOf(c);
  } else if (have - size >= kSplitMin) {
    uint32_t rest = a + size;
    c->sizeFlags = size | kInUse;
    bytesInUse -= have - size;
    At(rest)->prevSize = size;
    ReleaseRun(rest, have - size);
  }
  c->requested = bytes;
  Expose(a, extent);
  return true;
}

void* ArenaRealloc(void* payload, uint32_t bytes) {
  if (!payload) return ArenaAlloc(bytes);
  if (!ArenaIsBlock(payload)) return nullptr;
  if (ArenaResize(payload, bytes)) return payload;
  uint32_t old = ArenaBlockSize(payload);
  void* moved = ArenaAlloc(bytes, ArenaBlockOwner(payload));
  if (!moved) return nullptr;
  memcpy(moved, payload, old < bytes ? old : bytes);
  ArenaFree(payload);
  return moved;
}

ARENA_RAW bool ArenaIsBlock(const void* payload) { return LiveChunk(payload) != 0; }

ARENA_RAW uint32_t ArenaBlockSize(const void* payload) {
  uint32_t a = LiveChunk(payload);
  return a ? At(a)->requested : 0;
}

ARENA_RAW uint32_t ArenaBlockOwner(const void* payload) {
  uint32_t a = LiveChunk(payload);
  return a ? At(a)->owner : 0;
}

ARENA_RAW void ArenaSetBlockOwner(void* payload, uint32_t owner) {
  if (uint32_t a = LiveChunk(payload)) At(a)->owner = owner;
}

bool ArenaContains(const void* address) {
  uintptr_t v = reinterpret_cast<uintptr_t>(address);
  return arenaBase && v >= arenaBase && v < arenaEnd;
}

uint32_t ArenaFreeBytes() {
  if (!Ready()) return 0;
  return (arenaEnd - arenaTop) + freeInBins;
}

ARENA_RAW uint32_t ArenaLargestFree() {
  if (!Ready()) return 0;
  uint32_t largest = arenaEnd - arenaTop;
  for (int i = kBins - 1; i >= 0; --i) {
    if (!bins[i]) continue;
    for (uint32_t a = bins[i]; a; a = At(a)->requested)
      if (SizeOf(At(a)) > largest) largest = SizeOf(At(a));
    break;
  }
  return largest > kHeader ? largest - kHeader : 0;
}

uint32_t ArenaBytesInUse() { return bytesInUse; }

ARENA_RAW bool ArenaCheckIntegrity() {
  if (!arenaBase) return true;
  uint32_t prev = 0, prevFlags = kInUse, inUse = 0, freeBytes = 0;
  for (uint32_t a = arenaBase; a < arenaTop;) {
    const Chunk* c = At(a);
    uint32_t size = SizeOf(c);
    if (c->prevSize != prev || size < kHeader || size > arenaTop - a) return false;
    if (!(c->sizeFlags & kInUse) && !(prevFlags & kInUse)) return false;  // neighbours left unmerged
    (c->sizeFlags & kInUse ? inUse : freeBytes) += size;
    prev = size;
    prevFlags = c->sizeFlags;
    a += size;
  }
  if (prev != lastSize || !(prevFlags & kInUse)) return false;
  uint32_t listed = 0;
  for (uint32_t i = 0; i < kBins; ++i) {
    bool mapped = binMap[i >> 5] & (1u << (i & 31));
    if (mapped != (bins[i] != 0)) return false;
    for (uint32_t a = bins[i], back = 0; a; back = a, a = At(a)->requested) {
      if (At(a)->owner != back || BinIndex(SizeOf(At(a))) != i || (At(a)->sizeFlags & kInUse)) return false;
      listed += SizeOf(At(a));
    }
  }
  return inUse == bytesInUse && freeBytes == freeInBins && listed == freeBytes;
}

void ArenaSetLimit(uint32_t bytes) { arenaLimit = bytes; }

// The recent blocks first, then a walk over the chunks from the arena's start.
ARENA_RAW bool ArenaInLiveBlock(const void* address, uint32_t length) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(address);
  if (!arenaBase || v < arenaBase || v >= arenaTop || length == 0) return false;
  for (const RecentBlock& r : recent)
    if (r.chunk && v >= r.payload && v < r.end) return v - r.payload + length <= r.end - r.payload;
  for (uint32_t a = arenaBase; a < arenaTop;) {
    const Chunk* c = At(a);
    const uint32_t size = SizeOf(c);
    if (size < kHeader) return false;  // damaged bookkeeping: nothing is known to be readable
    if (v < uintptr_t(a) + size) {
      const uint32_t payload = a + kHeader;
      if (!(c->sizeFlags & kInUse) || v < payload || v - payload >= c->requested) return false;
      recent[recentNext] = RecentBlock{a, payload, payload + c->requested};
      recentNext = (recentNext + 1) % kRecentBlocks;
      return v - payload + length <= c->requested;
    }
    a += size;
  }
  return false;
}

bool GuestRangeIsLive(uint32_t address, uint32_t length) {
  constexpr uint32_t kPageZeroEnd = 0x1000;
  if (length == 0) length = 1;
  const uint64_t end = uint64_t(address) + length;
  if (address < kPageZeroEnd || end > kGuestWindowEnd) return false;
  const void* at = reinterpret_cast<const void*>(uintptr_t(address));
  bool live;
  if (ArenaContains(at))
    live = ArenaInLiveBlock(at, length);
  else
    live = address >= reinterpret_cast<uintptr_t>(__executable_start) && end <= reinterpret_cast<uintptr_t>(_end);
#if defined(__SANITIZE_ADDRESS__)
  live = live && !__asan_region_is_poisoned(const_cast<void*>(at), length);
#endif
  return live;
}

}  // namespace macshim
