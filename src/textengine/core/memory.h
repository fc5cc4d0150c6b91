// The engine's memory manager. Every engine object lives in a MemoryRef: a relocatable handle of the
// Toolbox Memory Manager whose block is a 32-byte MemoryHeader followed by fixed-size records. The
// manager lists every live ref, stamps each with a memory id (so a document is freed in one call),
// counts nested locks, and meets a shortage by giving up a 16 KB reserve and asking a virtual-memory
// procedure to spill unlocked blocks to a file before it fails.
//
// Failures are raised through the failure frames of failure.h, on the ref's MemoryGlobals.
#pragma once
#include <cstddef>
#include <cstdint>

#include "macshim/MacTypes.h"
#include "macshim/memory/Memory.h"

namespace textengine {

typedef Handle MemoryRef;
struct MemoryGlobals;
struct FailureFrame;

typedef int16_t (*VirtualMemoryProc)(MemoryRef ref, MemoryGlobals* globals, int16_t verb);
typedef void (*FatalProc)(int16_t error, int32_t ignored);
typedef void (*LastChanceProc)(MemoryGlobals* globals);

#pragma pack(push, 2)
struct MemoryHeader {
  int16_t rec_size;        // bytes per record
  int16_t extend_size;     // spare records added whenever the block grows
  int32_t num_recs;        // records in use
  int32_t alloc_recs;      // records the block has room for
  int32_t master_slot;     // index in the master list
  int16_t lock_count;      // nested uses; the handle is locked while it is not 0
  uint16_t mem_flags;      // purge priority in the low byte, plus the kMem flags
  int32_t memory_id;
  int32_t access_counter;  // +1 on every use, never lowered
  GuestPtr<MemoryGlobals> mem_globals;
};

// The host allocates this and hands its address to the object code, which passes it back in every
// memory call: the layout is fixed.
struct MemoryGlobals {
  uint16_t signature;                      // 0x7777 after start-up
  uint16_t startup_mark;                   // 143 after start-up
  GuestHandle master_list;                 // 4-byte ref slots, 0 = empty
  int32_t master_list_slots;
  int32_t unused_12;
  int32_t next_free_slot;                  // lowest empty slot, -1 when full
  int32_t total_allocated;                 // bytes held: ref blocks, master list, reserve
  int32_t max_memory;                      // ceiling on total_allocated
  int32_t purge_margin;                    // added to every amount asked of MemoryPurge
  GuestHandle reserve;                     // 16 KB given up at the first shortage, 0 while spent
  int32_t unused_36;
  GuestProc<void(int16_t, int32_t)> fatal_proc;  // 40
  GuestProc<int16_t(MemoryRef, MemoryGlobals*, int16_t)> virtual_memory_proc;  // 44
  int32_t unused_48;
  int32_t virtual_memory_refcon;           // 52: spill file reference number (low 16 bits)
  GuestHandle spill_free_list;             // 56: free [begin, end) ranges of the spill file
  int32_t memory_id_counter;               // 60
  int32_t current_memory_id;               // 64
  int32_t unused_68;
  GuestHandle failed_ref;                  // 72
  GuestPtr<FailureFrame> top_failure_frame;  // 76
  int32_t fail_extra_info;                 // 80
  GuestProc<void(MemoryGlobals*)> last_chance_proc;  // 84
  int16_t last_error;                      // 88
  uint8_t unused_90[14];
};
#pragma pack(pop)
static_assert(sizeof(MemoryHeader) == 32 && offsetof(MemoryHeader, master_slot) == 12 &&
              offsetof(MemoryHeader, lock_count) == 16 && offsetof(MemoryHeader, mem_flags) == 18 &&
              offsetof(MemoryHeader, memory_id) == 20 && offsetof(MemoryHeader, access_counter) == 24 &&
              offsetof(MemoryHeader, mem_globals) == 28);
static_assert(sizeof(MemoryGlobals) == 104);
static_assert(offsetof(MemoryGlobals, master_list) == 4 && offsetof(MemoryGlobals, next_free_slot) == 16 &&
              offsetof(MemoryGlobals, total_allocated) == 20 && offsetof(MemoryGlobals, max_memory) == 24 &&
              offsetof(MemoryGlobals, purge_margin) == 28 && offsetof(MemoryGlobals, reserve) == 32 &&
              offsetof(MemoryGlobals, fatal_proc) == 40 && offsetof(MemoryGlobals, virtual_memory_proc) == 44 &&
              offsetof(MemoryGlobals, virtual_memory_refcon) == 52 &&
              offsetof(MemoryGlobals, spill_free_list) == 56 && offsetof(MemoryGlobals, memory_id_counter) == 60 &&
              offsetof(MemoryGlobals, current_memory_id) == 64 && offsetof(MemoryGlobals, failed_ref) == 72 &&
              offsetof(MemoryGlobals, top_failure_frame) == 76 && offsetof(MemoryGlobals, fail_extra_info) == 80 &&
              offsetof(MemoryGlobals, last_chance_proc) == 84 && offsetof(MemoryGlobals, last_error) == 88);

constexpr int32_t kMemoryHeaderSize = 32;
constexpr uint16_t kMemSignature = 0x7777;
constexpr uint16_t kMemPurgeMask = 0x00FF;
constexpr uint16_t kMemRestoring = 0x1000;   // a restore is in progress
constexpr uint16_t kMemDiscardable = 0x2000; // the data may be dropped instead of saved
constexpr uint16_t kMemOut = 0x8000;         // the data is out in the spill file
constexpr uint16_t kDefaultPurgePriority = 128;
constexpr int32_t kReserveSize = 0x4000;
constexpr int32_t kMasterListGrowth = 1024;  // bytes: 256 slots at a time
// No engine object needs a block past 1 GB; a larger size can only come from a bad count.
constexpr int32_t kLargestBlock = 0x40000000;

// Verbs of a virtual-memory procedure.
enum : int16_t { kVMOpen = 0, kVMPurgeOut = 1, kVMRestore = 2, kVMForget = 3 };

inline MemoryHeader* HeaderOf(MemoryRef ref) { return reinterpret_cast<MemoryHeader*>(ref->get()); }

// Byte offset of record `index`: shifts for the power-of-two sizes the engine uses most.
inline int32_t sxRecordOffset(int32_t rec_size, int32_t index) {
  switch (rec_size) {
    case 1: return index;
    case 2: return index << 1;
    case 4: return index << 2;
    case 8: return index << 3;
    case 16: return index << 4;
    default: return rec_size * index;
  }
}

void sxMemStartup(MemoryGlobals* globals, int32_t max_memory);
void sxMemShutdown(MemoryGlobals* globals);

MemoryRef sxAllocateNewRef(MemoryGlobals* globals, int16_t rec_size, int32_t num_recs, int16_t extend_size,
                           int16_t zero_fill);
MemoryRef MemoryAlloc(MemoryGlobals* globals, int16_t rec_size, int32_t num_recs, int16_t extend_size);
MemoryRef MemoryAllocID(MemoryGlobals* globals, int16_t rec_size, int32_t num_recs, int16_t extend_size,
                        int32_t memory_id);
MemoryRef MemoryAllocClearID(MemoryGlobals* globals, int16_t rec_size, int32_t num_recs, int16_t extend_size,
                             int32_t memory_id);
MemoryRef MemoryDuplicate(MemoryRef src);
void MemoryCopy(MemoryRef src, MemoryRef target);

void* UseMemory(MemoryRef ref);
void* UseForLongTime(MemoryRef ref);
inline void UnuseMemory(MemoryRef ref);
void* UseMemoryRecordAt(MemoryRef ref, int32_t record_num, int32_t ignored, int16_t use_it);
void GetMemoryRecord(MemoryRef ref, int32_t record_num, void* out);

void SetMemorySize(MemoryRef ref, int32_t num_recs);
void* InsertMemory(MemoryRef ref, int32_t position, int32_t count);
inline void* AppendMemory(MemoryRef ref, int32_t count, int16_t zero_fill);
void DeleteMemory(MemoryRef ref, int32_t position, int32_t count);
void SetMemoryPurge(MemoryRef ref, int16_t priority, int16_t discard_ok);
MemoryRef ForceMinimumMemorySize(MemoryRef ref);
void SetMemoryRecSize(MemoryRef ref, int16_t rec_size, int16_t room);

void DisposeMemory(MemoryRef ref);
void UnuseAndDispose(MemoryRef ref);
void UnuseFailedMemory(MemoryRef ref);
void DisposeFailedMemory(MemoryRef ref);
void DisposeMemoryOrNil(MemoryRef ref);        // accepts 0
void DisposeFailedMemoryOrNil(MemoryRef ref);  // accepts 0
void DisposeAllMemory(MemoryGlobals* globals, int32_t memory_id);
void UnuseAllMemory(MemoryGlobals* globals, int32_t memory_id);
void DisposeAllFailedMemory(MemoryGlobals* globals, int32_t memory_id);

int32_t GetAllMemorySize(MemoryGlobals* globals, int32_t memory_id, int16_t in_bytes);
int32_t GetMemorySize(MemoryRef ref);
int16_t GetMemoryRecSize(MemoryRef ref);
int32_t GetByteSize(MemoryRef ref);
MemoryGlobals* GetGlobalsFromRef(MemoryRef ref);
int32_t GetMemoryRefID(MemoryRef ref);
void SetMemoryRefID(MemoryRef ref, int32_t memory_id);
int16_t GetAccessCtr(MemoryRef ref);

void MemoryAddToList(MemoryGlobals* globals, MemoryRef* ref);
int16_t MemoryPurge(MemoryGlobals* globals, int32_t amount_needed, MemoryRef exempt_ref);
int16_t InitVirtualMemory(MemoryGlobals* globals, VirtualMemoryProc proc, int32_t refcon);
int16_t sxStandardVirtualMemoryProc(MemoryRef ref, MemoryGlobals* globals, int16_t verb);
void sxRestorePurged(MemoryRef ref);
int32_t sxUniqueMemoryID(MemoryGlobals* globals);
void sxReserveMemory(MemoryGlobals* globals);

void sxMoveBytes(const void* src, void* dst, int32_t length);
void sxFillBytes(void* ptr, int32_t length, int16_t byte);

// Conversions between plain platform handles and refs, in place.
MemoryRef MemoryFromHandle(MemoryGlobals* globals, Handle h, int16_t rec_size);
Handle HandleFromMemory(MemoryRef ref);
void sxFailMemError(MemoryGlobals* globals);

// ---- the hot paths, inline ----
// Appending one record and releasing the ref is what the engine does most, so these two are written
// out at each caller; every case they do not handle goes to the out-of-line code.

// An unbalanced release is ignored: the count never goes below 0, so a stray call cannot leave the
// handle locked for good or make it look free while it is held.
inline void UnuseMemory(MemoryRef ref) {
  MemoryHeader* hd = HeaderOf(ref);
  int16_t held = hd->lock_count;
  hd->lock_count = int16_t(held - (held > 0));
  if (held == 1) HUnlock(ref);
}

// Growth, spilled data, a negative lock count and bad counts or sizes, with their checks and failures.
void* AppendMemoryWithGrowth(MemoryRef ref, int32_t count, int16_t zero_fill);

// An append that fits in the room left by the last growth: nothing can move and nothing can fail. A
// ref already in use only counts the access; a free one is locked as UseMemory would lock it. The
// tests are the slow path's, folded into one branch (under emulation every branch costs): the counts,
// their sum and the record size are all non-negative, so the sum is exact; it fits in the room; the
// records fit in a block the manager would make; no fill is asked; a free ref is in memory.
inline void* AppendMemory(MemoryRef ref, int32_t count, int16_t zero_fill) {
  MemoryHeader* hd = HeaderOf(ref);
  uint32_t old = uint32_t(hd->num_recs);
  uint32_t n = old + uint32_t(count);
  int32_t rec_size = hd->rec_size;
  uint32_t bytes;
  bool slow = int32_t(old | uint32_t(count) | n | uint32_t(rec_size)) < 0;
  slow |= int32_t(n) > hd->alloc_recs;
  slow |= __builtin_mul_overflow(uint32_t(rec_size), n, &bytes);
  slow |= bytes > uint32_t(kLargestBlock - kMemoryHeaderSize);
  slow |= zero_fill != 0;
  slow |= hd->lock_count < 0;
  slow |= hd->lock_count == 0 && (hd->mem_flags & kMemOut);
  if (slow) return AppendMemoryWithGrowth(ref, count, zero_fill);
  if (hd->lock_count == 0) {
    HLock(ref);
    hd->lock_count = 1;
  }
  hd->num_recs = int32_t(n);
  hd->access_counter++;
  return *ref + kMemoryHeaderSize + rec_size * int32_t(old);
}

}  // namespace textengine
