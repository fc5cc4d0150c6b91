// Making, sizing, locking and freeing refs, and the master list that knows them all.
#include <cstring>

#include "macshim/memory/Memory.h"
#include "textengine/core/failure.h"
#include "textengine/core/memory.h"
#include "textengine/core/memory_internal.h"

namespace textengine {

namespace {

inline char* RecordsOf(MemoryRef ref) { return *ref + kMemoryHeaderSize; }

// The master list is an array of 4-byte refs.
inline GuestHandle* Slots(MemoryGlobals* g) { return reinterpret_cast<GuestHandle*>(g->master_list->get()); }

// Byte size of `count` records, or -1 when it cannot be a block (negative or past 2 GB).
int64_t RecordBytes(int32_t rec_size, int64_t count) {
  if (rec_size < 0 || count < 0) return -1;
  int64_t bytes = int64_t(rec_size) * count;
  return bytes > kLargestBlock - kMemoryHeaderSize ? -1 : bytes;
}

// Size and count arguments come from the object code and from streams: a negative one is refused
// as a parameter error, one too large for any block as a shortage, before anything is allocated.
bool CheckRecords(MemoryGlobals* g, MemoryRef ref, int32_t rec_size, int64_t count) {
  if (rec_size < 0 || count < 0) {
    sxFailure(g, paramErr, ref);
    return false;
  }
  if (RecordBytes(rec_size, count) < 0 || count > 0x7FFFFFFF) {
    sxFailure(g, kErrOutOfMemory, ref);
    return false;
  }
  return true;
}

void ClearSlot(MemoryGlobals* g, MemoryRef ref) {
  int32_t slot = HeaderOf(ref)->master_slot;
  if (!g->master_list || slot < 0 || slot >= g->master_list_slots || Slots(g)[slot] != ref) return;
  Slots(g)[slot] = nullptr;
  if (g->next_free_slot == -1 || slot < g->next_free_slot) g->next_free_slot = slot;
}

}  // namespace

// ---- the reserve and shortages ----

void sxReserveMemory(MemoryGlobals* g) {
  if (g->reserve) return;
  g->reserve = NewHandle(kReserveSize);
  if (g->reserve) g->total_allocated += kReserveSize;
}

bool GiveUpReserveAndPurge(MemoryGlobals* g, int32_t amount, MemoryRef exempt, int16_t* purge_error) {
  if (!g->reserve) return false;
  DisposeHandle(g->reserve);
  g->reserve = nullptr;
  g->total_allocated -= kReserveSize;
  int64_t wanted = int64_t(amount) + g->purge_margin;
  int16_t err = MemoryPurge(g, wanted > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(wanted), exempt);
  // 257 and 258 only say that purging could not help; the retry decides.
  if (err != kErrPurgeFreedTooLittle && err != kErrNoSpillFile) *purge_error = err;
  g->last_error = 0;
  return true;
}

void RaiseShortage(MemoryGlobals* g, int16_t purge_error, MemoryRef ref) {
  sxFailure(g, purge_error ? purge_error : kErrOutOfMemory, ref);
}

void CheckCeiling(MemoryGlobals* g, MemoryRef exempt) {
  if (g->total_allocated > g->max_memory) {
    int64_t over = int64_t(g->total_allocated) + g->purge_margin - g->max_memory;
    MemoryPurge(g, over > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(over), exempt);
  }
}

// Resizes a handle, giving up the reserve and purging (never `exempt`) once before failing.
// True on success; false after the failure was raised.
bool ResizeWithRetry(MemoryGlobals* g, Handle h, int32_t new_size, MemoryRef exempt, MemoryRef failed_ref) {
  int16_t purge_error = 0;
  for (;;) {
    SetHandleSize(h, new_size);
    OSErr err = MemError();
    if (err == noErr) return true;
    if (err != memFullErr) {
      sxFailure(g, err, failed_ref);
      return false;
    }
    if (!GiveUpReserveAndPurge(g, new_size - GetHandleSize(h), exempt, &purge_error)) {
      RaiseShortage(g, purge_error, failed_ref);
      return false;
    }
  }
}

// ---- start-up and shut-down ----

void sxMemStartup(MemoryGlobals* g, int32_t max_memory) {
  std::memset(g, 0, sizeof *g);
  g->signature = kMemSignature;
  g->fatal_proc = sxStandardFatalProc;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    g->master_list = NewHandleClear(kMasterListGrowth);
    sxReserveMemory(g);
    if (!g->master_list) sxFailure(g, kErrOutOfMemory, nullptr);
    g->startup_mark = 143;
    g->current_memory_id = g->memory_id_counter = 1;
    g->master_list_slots = kMasterListGrowth / 4;
    g->purge_margin = 0x10000;
    g->total_allocated = kMasterListGrowth + (g->reserve ? kReserveSize : 0);
    g->max_memory = max_memory ? max_memory : 0x7FFFFFFF;
    sxSuccess(g);
  } else {
    sxMemShutdown(g);
    sxFailure(g, kErrOutOfMemory, nullptr);
  }
}

// Frees everything without asking the virtual-memory procedure: the spill file is the caller's.
void sxMemShutdown(MemoryGlobals* g) {
  if (!g->master_list) {
    if (g->reserve) DisposeHandle(g->reserve);
    g->reserve = nullptr;
    return;
  }
  GuestHandle* slots = Slots(g);
  for (int32_t i = 0; i < g->master_list_slots; i++) {
    if (slots[i]) DisposeHandle(slots[i]);
    slots[i] = nullptr;
  }
  if (g->reserve) DisposeHandle(g->reserve);
  DisposeHandle(g->master_list);
  g->reserve = nullptr;
  g->master_list = nullptr;
  g->spill_free_list = nullptr;
  g->master_list_slots = 0;
  g->next_free_slot = -1;
  g->total_allocated = 0;
}

// ---- the master list ----

namespace {
bool GrowMasterList(MemoryGlobals* g) {
  int32_t old_size = g->master_list_slots * 4;
  int16_t purge_error = 0;
  for (;;) {
    SetHandleSize(g->master_list, old_size + kMasterListGrowth);
    OSErr err = MemError();
    if (err == noErr) break;
    if (err != memFullErr) {
      sxFailure(g, err, nullptr);
      return false;
    }
    // The reserve is made again only once the list has grown: made at once, it would take back the
    // room just freed, and a list that cannot grow would give it up and take it back for ever.
    if (!GiveUpReserveAndPurge(g, kMasterListGrowth, nullptr, &purge_error)) {
      RaiseShortage(g, purge_error, nullptr);
      return false;
    }
  }
  std::memset(*g->master_list + old_size, 0, kMasterListGrowth);
  g->next_free_slot = g->master_list_slots;
  g->master_list_slots += kMasterListGrowth / 4;
  g->total_allocated += kMasterListGrowth;
  sxReserveMemory(g);
  return true;
}
}  // namespace

void MemoryAddToList(MemoryGlobals* g, MemoryRef* ref) {
  if (g->next_free_slot == -1 && !GrowMasterList(g)) return;
  int32_t slot = g->next_free_slot;
  GuestHandle* slots = Slots(g);
  slots[slot] = *ref;
  HeaderOf(*ref)->master_slot = slot;
  int32_t next = slot + 1;
  while (next < g->master_list_slots && slots[next]) next++;
  g->next_free_slot = next < g->master_list_slots ? next : -1;
}

// ---- allocation ----

MemoryRef sxAllocateNewRef(MemoryGlobals* g, int16_t rec_size, int32_t num_recs, int16_t extend_size,
                           int16_t zero_fill) {
  if (extend_size < 0) extend_size = 0;
  if (!CheckRecords(g, nullptr, rec_size, int64_t(num_recs) + extend_size)) return nullptr;
  int32_t size = int32_t(RecordBytes(rec_size, int64_t(num_recs) + extend_size)) + kMemoryHeaderSize;

  // The handle, once made, must not leak when entering it in the master list fails.
  volatile Handle made = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    int16_t purge_error = 0;
    for (;;) {
      made = zero_fill ? NewHandleClear(size) : NewHandle(size);
      if (made) break;
      if (!GiveUpReserveAndPurge(g, size, nullptr, &purge_error)) RaiseShortage(g, purge_error, nullptr);
    }
    g->total_allocated += size;
    Handle ref = made;
    MemoryHeader* hd = HeaderOf(ref);
    hd->master_slot = -1;
    MemoryAddToList(g, &ref);
    hd = HeaderOf(ref);
    hd->rec_size = rec_size;
    hd->extend_size = extend_size;
    hd->num_recs = num_recs;
    hd->alloc_recs = num_recs + extend_size;
    hd->lock_count = 0;
    hd->access_counter = 0;
    hd->mem_flags = kDefaultPurgePriority;
    hd->mem_globals = g;
    hd->memory_id = g->current_memory_id;
    sxSuccess(g);
  } else {
    if (made) {
      g->total_allocated -= GetHandleSize(made);
      DisposeHandle(made);
    }
    sxFailure(g, g->last_error, g->failed_ref);
    return nullptr;
  }
  Handle ref = made;
  sxReserveMemory(g);
  CheckCeiling(g, ref);
  return ref;
}

MemoryRef MemoryAlloc(MemoryGlobals* g, int16_t rec_size, int32_t num_recs, int16_t extend_size) {
  return sxAllocateNewRef(g, rec_size, num_recs, extend_size, 0);
}

MemoryRef MemoryAllocID(MemoryGlobals* g, int16_t rec_size, int32_t num_recs, int16_t extend_size,
                        int32_t memory_id) {
  MemoryRef ref = sxAllocateNewRef(g, rec_size, num_recs, extend_size, 0);
  if (ref) HeaderOf(ref)->memory_id = memory_id;
  return ref;
}

MemoryRef MemoryAllocClearID(MemoryGlobals* g, int16_t rec_size, int32_t num_recs, int16_t extend_size,
                             int32_t memory_id) {
  MemoryRef ref = sxAllocateNewRef(g, rec_size, num_recs, extend_size, 1);
  if (ref) HeaderOf(ref)->memory_id = memory_id;
  return ref;
}

MemoryRef MemoryDuplicate(MemoryRef src) {
  MemoryHeader* hs = HeaderOf(src);
  MemoryGlobals* g = hs->mem_globals;
  MemoryRef copy = MemoryAlloc(g, hs->rec_size, hs->num_recs, hs->extend_size);
  if (!copy) return nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    const char* from = static_cast<const char*>(UseMemory(src));  // brings purged data back
    hs = HeaderOf(src);
    std::memcpy(RecordsOf(copy), from, size_t(sxRecordOffset(hs->rec_size, hs->num_recs)));
    UnuseMemory(src);
    sxSuccess(g);
  } else {
    DisposeMemory(copy);
    sxFailure(g, g->last_error, g->failed_ref);
    return nullptr;
  }
  return copy;
}

// The target's room is re-counted in records of the new size before it is sized: its block holds
// bytes, and a larger record size must not be taken to fit in room counted for a smaller one.
void MemoryCopy(MemoryRef src, MemoryRef target) {
  if (src == target) return;
  MemoryGlobals* g = HeaderOf(src)->mem_globals;
  volatile bool src_used = false;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    sxRestorePurged(target);
    UseMemory(src);
    src_used = true;
    MemoryHeader* hs = HeaderOf(src);
    MemoryHeader* ht = HeaderOf(target);
    int32_t room = GetHandleSize(target) - kMemoryHeaderSize;
    ht->rec_size = hs->rec_size;
    ht->alloc_recs = hs->rec_size > 0 ? room / hs->rec_size : 0;
    if (ht->num_recs > ht->alloc_recs) ht->num_recs = ht->alloc_recs;
    SetMemorySize(target, hs->num_recs);
    hs = HeaderOf(src);
    std::memcpy(RecordsOf(target), RecordsOf(src), size_t(sxRecordOffset(hs->rec_size, hs->num_recs)));
    UnuseMemory(src);
    sxSuccess(g);
  } else {
    if (src_used) UnuseMemory(src);
    sxFailure(g, g->last_error, g->failed_ref);
  }
}

// ---- locking ----

void* UseMemory(MemoryRef ref) {
  MemoryHeader* hd = HeaderOf(ref);
  if (hd->mem_flags & kMemOut) {
    sxRestorePurged(ref);
    hd = HeaderOf(ref);
    if (hd->mem_flags & kMemOut) return nullptr;  // the restore failed and a last-chance proc returned
  }
  if (hd->lock_count == 0) HLock(ref);
  hd->lock_count++;
  hd->access_counter++;
  return RecordsOf(ref);
}

void* UseForLongTime(MemoryRef ref) {
  if (HeaderOf(ref)->lock_count == 0) HLockHi(ref);
  return UseMemory(ref);
}

void* UseMemoryRecordAt(MemoryRef ref, int32_t record_num, int32_t ignored, int16_t use_it) {
  if (use_it && !UseMemory(ref)) return nullptr;
  return RecordsOf(ref) + sxRecordOffset(HeaderOf(ref)->rec_size, record_num);
}

void GetMemoryRecord(MemoryRef ref, int32_t record_num, void* out) {
  sxRestorePurged(ref);
  MemoryHeader* hd = HeaderOf(ref);
  if (hd->mem_flags & kMemOut) return;
  if (record_num < 0 || record_num >= hd->alloc_recs) {
    std::memset(out, 0, size_t(hd->rec_size > 0 ? hd->rec_size : 0));
    return;
  }
  std::memcpy(out, RecordsOf(ref) + sxRecordOffset(hd->rec_size, record_num), size_t(hd->rec_size));
}

// ---- sizing ----

void SetMemorySize(MemoryRef ref, int32_t n) {
  MemoryHeader* hd = HeaderOf(ref);
  MemoryGlobals* g = hd->mem_globals;
  g->last_error = 0;
  if (n == hd->num_recs) return;
  if (!CheckRecords(g, ref, hd->rec_size, n)) return;
  if (hd->mem_flags & kMemOut) {
    hd->alloc_recs = hd->num_recs = n;
    return;
  }
  if (n <= hd->alloc_recs) {
    hd->num_recs = n;
    return;
  }
  int64_t new_alloc = int64_t(n) + hd->extend_size;
  if (!CheckRecords(g, ref, hd->rec_size, new_alloc)) return;
  int32_t new_size = int32_t(RecordBytes(hd->rec_size, new_alloc)) + kMemoryHeaderSize;
  int32_t old_size = GetHandleSize(ref);
  // The ref being grown is exempt from the purge: spilling it now would cut its block under us.
  if (!ResizeWithRetry(g, ref, new_size, ref, ref)) return;
  g->total_allocated += new_size - old_size;
  hd = HeaderOf(ref);
  hd->alloc_recs = int32_t(new_alloc);  // only now that the room is there
  sxReserveMemory(g);
  CheckCeiling(g, ref);
  HeaderOf(ref)->num_recs = n;
}

namespace {
// Sets the record count for an insertion and returns the records, holding one level of use: the
// caller's own when it held one, a new one otherwise. A held lock is given up for the resize so the
// block may move, and taken again whether the resize works or fails. Null after a raised failure.
char* GrowForInsert(MemoryRef ref, int32_t count) {
  MemoryHeader* hd = HeaderOf(ref);
  MemoryGlobals* g = hd->mem_globals;
  if (count < 0) {
    sxFailure(g, paramErr, ref);
    return nullptr;
  }
  int64_t n = int64_t(hd->num_recs) + count;
  if (!CheckRecords(g, ref, hd->rec_size, n)) return nullptr;
  if (hd->lock_count > 0) {
    if (n > hd->alloc_recs) {
      UnuseMemory(ref);
      NativeFailureFrame frame;
      if (SX_PROTECT(g, frame)) {
        SetMemorySize(ref, int32_t(n));
        sxSuccess(g);
      } else {
        UseMemory(ref);
        sxFailure(g, g->last_error, g->failed_ref);
        return nullptr;
      }
      return static_cast<char*>(UseMemory(ref));
    }
    hd->num_recs = int32_t(n);
    hd->access_counter++;
    return RecordsOf(ref);
  }
  if (!(hd->mem_flags & kMemOut) && n <= hd->alloc_recs) {
    hd->num_recs = int32_t(n);  // the common case: room was left by the last growth
  } else {
    SetMemorySize(ref, int32_t(n));
    if (HeaderOf(ref)->num_recs != n) return nullptr;
  }
  return static_cast<char*>(UseMemory(ref));
}
}  // namespace

// The inline AppendMemory has already handled an append that fits in the room left over.
void* AppendMemoryWithGrowth(MemoryRef ref, int32_t count, int16_t zero_fill) {
  int32_t old = HeaderOf(ref)->num_recs;
  char* records = GrowForInsert(ref, count);
  if (!records) return nullptr;
  int32_t rec_size = HeaderOf(ref)->rec_size;
  char* first = records + sxRecordOffset(rec_size, old);
  if (zero_fill) std::memset(first, 0, size_t(sxRecordOffset(rec_size, count)));
  return first;
}

void* InsertMemory(MemoryRef ref, int32_t position, int32_t count) {
  int32_t old = HeaderOf(ref)->num_recs;
  if (position == old) return AppendMemory(ref, count, 0);
  if (position < 0 || position > old) {
    sxFailure(HeaderOf(ref)->mem_globals, paramErr, ref);
    return nullptr;
  }
  char* records = GrowForInsert(ref, count);
  if (!records) return nullptr;
  int32_t rec_size = HeaderOf(ref)->rec_size;
  char* at = records + sxRecordOffset(rec_size, position);
  std::memmove(at + sxRecordOffset(rec_size, count), at, size_t(sxRecordOffset(rec_size, old - position)));
  return at;
}

// Positions outside the records do nothing and a count past the end stops at the end.
void DeleteMemory(MemoryRef ref, int32_t position, int32_t count) {
  if (count <= 0) return;
  sxRestorePurged(ref);
  MemoryHeader* hd = HeaderOf(ref);
  if (hd->mem_flags & kMemOut) return;
  int32_t n = hd->num_recs;
  if (position < 0 || position >= n) return;
  if (count > n - position) count = n - position;
  char* at = RecordsOf(ref) + sxRecordOffset(hd->rec_size, position);
  std::memmove(at, at + sxRecordOffset(hd->rec_size, count),
               size_t(sxRecordOffset(hd->rec_size, n - position - count)));
  hd->num_recs = n - count;
}

void SetMemoryPurge(MemoryRef ref, int16_t priority, int16_t discard_ok) {
  MemoryHeader* hd = HeaderOf(ref);
  uint16_t flags = uint16_t(hd->mem_flags & ~(kMemPurgeMask | kMemDiscardable));
  flags |= uint16_t(priority) & kMemPurgeMask;
  if (discard_ok) flags |= kMemDiscardable;
  hd->mem_flags = flags;
}

MemoryRef ForceMinimumMemorySize(MemoryRef ref) {
  MemoryHeader* hd = HeaderOf(ref);
  if ((hd->mem_flags & kMemOut) || hd->alloc_recs <= hd->num_recs) return ref;
  MemoryGlobals* g = hd->mem_globals;
  int32_t old_size = GetHandleSize(ref);
  int32_t new_size = sxRecordOffset(hd->rec_size, hd->num_recs) + kMemoryHeaderSize;
  SetHandleSize(ref, new_size);
  if (OSErr err = MemError()) {
    sxFailure(g, err, ref);
    return ref;
  }
  g->total_allocated -= old_size - new_size;
  HeaderOf(ref)->alloc_recs = HeaderOf(ref)->num_recs;
  return ref;
}

void SetMemoryRecSize(MemoryRef ref, int16_t rec_size, int16_t room) {
  MemoryHeader* hd = HeaderOf(ref);
  MemoryGlobals* g = hd->mem_globals;
  if (!CheckRecords(g, ref, rec_size, room)) return;
  if (hd->mem_flags & kMemOut) {
    if (!(hd->mem_flags & kMemDiscardable) && g->virtual_memory_proc) g->virtual_memory_proc(ref, g, kVMForget);
    hd = HeaderOf(ref);
    hd->mem_flags &= uint16_t(~kMemOut);
  }
  // Empty before the resize, so that a failed resize leaves a consistent, empty ref.
  hd->rec_size = rec_size;
  hd->num_recs = 0;
  hd->alloc_recs = 0;
  hd->extend_size = room;
  int32_t old_size = GetHandleSize(ref);
  int32_t new_size = rec_size * room + kMemoryHeaderSize;
  SetHandleSize(ref, new_size);
  if (OSErr err = MemError()) {
    sxFailure(g, err, ref);
    return;
  }
  g->total_allocated += new_size - old_size;
  HeaderOf(ref)->alloc_recs = room;
}

// ---- freeing ----

void DisposeMemory(MemoryRef ref) {
  if (!ref) return;
  MemoryHeader* hd = HeaderOf(ref);
  MemoryGlobals* g = hd->mem_globals;
  if ((hd->mem_flags & kMemOut) && !(hd->mem_flags & kMemDiscardable) && g->virtual_memory_proc) {
    g->virtual_memory_proc(ref, g, kVMForget);
  }
  if (ref == g->spill_free_list) g->spill_free_list = nullptr;
  ClearSlot(g, ref);
  g->total_allocated -= GetHandleSize(ref);
  DisposeHandle(ref);
}

void UnuseAndDispose(MemoryRef ref) {
  UnuseMemory(ref);
  DisposeMemory(ref);
}

void UnuseFailedMemory(MemoryRef ref) {
  while (HeaderOf(ref)->lock_count > 0) UnuseMemory(ref);
}

void DisposeFailedMemory(MemoryRef ref) {
  UnuseFailedMemory(ref);
  DisposeMemory(ref);
}

void DisposeMemoryOrNil(MemoryRef ref) {
  if (ref) DisposeMemory(ref);
}

void DisposeFailedMemoryOrNil(MemoryRef ref) {
  if (ref) DisposeFailedMemory(ref);
}

namespace {
template <typename Action>
void ForEachRefOfID(MemoryGlobals* g, int32_t memory_id, Action action) {
  if (!g->master_list) return;
  for (int32_t i = 0; i < g->master_list_slots; i++) {
    MemoryRef ref = Slots(g)[i];  // the list may move under the action: index it afresh
    if (ref && (memory_id == 0 || HeaderOf(ref)->memory_id == memory_id)) action(ref);
  }
}
}  // namespace

void DisposeAllMemory(MemoryGlobals* g, int32_t memory_id) { ForEachRefOfID(g, memory_id, DisposeMemory); }

void UnuseAllMemory(MemoryGlobals* g, int32_t memory_id) { ForEachRefOfID(g, memory_id, UnuseFailedMemory); }

void DisposeAllFailedMemory(MemoryGlobals* g, int32_t memory_id) {
  ForEachRefOfID(g, memory_id, DisposeFailedMemory);
}

// ---- queries ----

int32_t GetAllMemorySize(MemoryGlobals* g, int32_t memory_id, int16_t in_bytes) {
  int64_t total = 0;
  ForEachRefOfID(g, memory_id, [&](MemoryRef ref) {
    MemoryHeader* hd = HeaderOf(ref);
    total += in_bytes ? int64_t(hd->num_recs) * hd->rec_size : hd->num_recs;
  });
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(total);
}

int32_t GetMemorySize(MemoryRef ref) { return HeaderOf(ref)->num_recs; }
int16_t GetMemoryRecSize(MemoryRef ref) { return HeaderOf(ref)->rec_size; }
int32_t GetByteSize(MemoryRef ref) { return sxRecordOffset(HeaderOf(ref)->rec_size, HeaderOf(ref)->num_recs); }
MemoryGlobals* GetGlobalsFromRef(MemoryRef ref) { return HeaderOf(ref)->mem_globals; }
int32_t GetMemoryRefID(MemoryRef ref) { return HeaderOf(ref)->memory_id; }
void SetMemoryRefID(MemoryRef ref, int32_t memory_id) { HeaderOf(ref)->memory_id = memory_id; }
int16_t GetAccessCtr(MemoryRef ref) { return HeaderOf(ref)->lock_count; }

int32_t sxUniqueMemoryID(MemoryGlobals* g) {
  g->current_memory_id = ++g->memory_id_counter;
  return g->current_memory_id;
}

// ---- bytes ----

// A negative length means both pointers stand just past their ranges. memmove gives the copy the
// caller means whichever way the ranges overlap.
void sxMoveBytes(const void* src, void* dst, int32_t length) {
  if (length > 0) {
    std::memmove(dst, src, size_t(length));
  } else if (length < 0) {
    size_t n = size_t(0u - uint32_t(length));
    std::memmove(static_cast<char*>(dst) - n, static_cast<const char*>(src) - n, n);
  }
}

void sxFillBytes(void* ptr, int32_t length, int16_t byte) {
  if (length > 0) std::memset(ptr, uint8_t(byte), size_t(length));
}

}  // namespace textengine
