// Purging refs out through the virtual-memory procedure, and bringing them back before use.
#include "macshim/memory/Memory.h"
#include "textengine/core/failure.h"
#include "textengine/core/memory.h"
#include "textengine/core/memory_internal.h"

namespace textengine {

namespace {
constexpr int32_t kSmallestPurged = 100;  // bytes of records; smaller blocks are not worth a file trip
constexpr int kHighestPurgeLevel = 254;   // priority 255 is never purged
}  // namespace

// Lowest purge priority first, slot order within a priority. Each level is one pass over the list,
// starting from the next priority that has a candidate; a procedure that fails to mark a ref as out
// therefore cannot keep the purge going for ever.
int16_t MemoryPurge(MemoryGlobals* g, int32_t amount_needed, MemoryRef exempt_ref) {
  VirtualMemoryProc proc = g->virtual_memory_proc;
  if (!proc) return kErrPurgeFreedTooLittle;
  int64_t freed = 0;
  int level = 0;
  while (level <= kHighestPurgeLevel && freed < amount_needed) {
    int next_level = kHighestPurgeLevel + 1;
    for (int32_t slot = 0; slot < g->master_list_slots && freed < amount_needed; slot++) {
      MemoryRef ref = reinterpret_cast<GuestHandle*>(g->master_list->get())[slot];
      if (!ref || ref == exempt_ref) continue;
      MemoryHeader* hd = HeaderOf(ref);
      if (hd->lock_count != 0 || (hd->mem_flags & (kMemOut | kMemRestoring))) continue;
      if (int64_t(hd->num_recs) * hd->rec_size < kSmallestPurged) continue;
      int priority = hd->mem_flags & kMemPurgeMask;
      if (priority > level) {
        if (priority < next_level) next_level = priority;
        continue;
      }
      int32_t before = g->total_allocated;
      int16_t err = proc(ref, g, kVMPurgeOut);
      if (err) return err;
      freed += int64_t(before) - g->total_allocated;
    }
    level = next_level > level + 1 ? next_level : level + 1;
  }
  return freed >= amount_needed ? 0 : kErrPurgeFreedTooLittle;
}

void sxRestorePurged(MemoryRef ref) {
  MemoryHeader* hd = HeaderOf(ref);
  if (!(hd->mem_flags & kMemOut)) return;
  MemoryGlobals* g = hd->mem_globals;
  hd->mem_flags |= kMemRestoring;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    int16_t purge_error = 0;
    for (;;) {
      VirtualMemoryProc proc = g->virtual_memory_proc;
      int16_t err = proc ? proc(ref, g, kVMRestore) : kErrNoSpillFile;
      if (err == 0) break;
      if (err != kErrOutOfMemory) sxFailure(g, err, ref);
      int32_t bytes = GetByteSize(ref);
      if (!GiveUpReserveAndPurge(g, bytes, ref, &purge_error)) RaiseShortage(g, purge_error, ref);
    }
    sxReserveMemory(g);
    CheckCeiling(g, ref);
    HeaderOf(ref)->mem_flags &= uint16_t(~kMemRestoring);
    sxSuccess(g);
  } else {
    HeaderOf(ref)->mem_flags &= uint16_t(~kMemRestoring);
    sxFailure(g, g->last_error, ref);
  }
}

}  // namespace textengine
