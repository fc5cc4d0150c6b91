// Turning plain platform handles into refs and back, in place: pictures, bitmaps and transfer data
// arrive as handles, and nothing is copied to a new block.
#include <cstring>

#include "macshim/memory/Memory.h"
#include "textengine/core/failure.h"
#include "textengine/core/memory.h"

namespace textengine {

// Bytes past the last whole record are dropped. The block enters total_allocated here, as it leaves
// it again in DisposeMemory; otherwise the count would drift below what the refs really hold.
MemoryRef MemoryFromHandle(MemoryGlobals* g, Handle h, int16_t rec_size) {
  if (rec_size <= 0) {
    sxFailure(g, paramErr, nullptr);
    return nullptr;
  }
  volatile bool resized = false;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    Size old_size = GetHandleSize(h);
    if (OSErr err = MemError()) sxFailure(g, err, nullptr);
    int32_t count = old_size / rec_size;
    int32_t bytes = count * rec_size;
    SetHandleSize(h, bytes + kMemoryHeaderSize);
    if (OSErr err = MemError()) sxFailure(g, err, nullptr);
    resized = true;
    std::memmove(*h + kMemoryHeaderSize, *h, size_t(bytes));
    MemoryHeader* hd = HeaderOf(h);
    hd->rec_size = rec_size;
    hd->extend_size = 0;
    hd->num_recs = hd->alloc_recs = count;
    hd->master_slot = -1;
    hd->lock_count = 0;
    hd->mem_flags = 8;
    hd->memory_id = g->current_memory_id;
    hd->access_counter = 0;
    hd->mem_globals = g;
    g->total_allocated += bytes + kMemoryHeaderSize;
    MemoryAddToList(g, &h);
    sxSuccess(g);
  } else {
    // Entering the list failed: give the caller its handle back as it was, records only.
    if (resized) {
      int32_t bytes = GetByteSize(h);
      g->total_allocated -= bytes + kMemoryHeaderSize;
      std::memmove(*h, *h + kMemoryHeaderSize, size_t(bytes));
      SetHandleSize(h, bytes);
    }
    sxFailure(g, g->last_error, g->failed_ref);
    return nullptr;
  }
  return h;
}

Handle HandleFromMemory(MemoryRef ref) {
  MemoryGlobals* g = HeaderOf(ref)->mem_globals;
  Handle volatile result = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    int32_t bytes = GetByteSize(ref);
    UseMemory(ref);  // brings spilled data back
    HUnlock(ref);
    GuestHandle* slots = reinterpret_cast<GuestHandle*>(g->master_list->get());
    int32_t slot = HeaderOf(ref)->master_slot;
    if (slot >= 0 && slot < g->master_list_slots && slots[slot] == ref) {
      slots[slot] = nullptr;
      if (g->next_free_slot == -1 || slot < g->next_free_slot) g->next_free_slot = slot;
    }
    g->total_allocated -= GetHandleSize(ref);
    if (bytes > 0) BlockMove(*ref + kMemoryHeaderSize, *ref, bytes);
    SetHandleSize(ref, bytes);
    if (OSErr err = MemError()) sxFailure(g, err, ref);
    result = ref;
    sxSuccess(g);
  }
  return result;
}

void sxFailMemError(MemoryGlobals* g) {
  if (OSErr err = MemError()) sxFailure(g, err, nullptr);
}

}  // namespace textengine
