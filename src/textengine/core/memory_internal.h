// Shared by the memory manager's own files.
#pragma once
#include "textengine/core/memory.h"

namespace textengine {

// Gives up the reserve and purges at least `amount` (plus the margin) from refs other than `exempt`,
// so the caller can try once more. False when the reserve was already spent. A purge that failed for
// a reason other than "nothing to purge" leaves its error in *purge_error.
bool GiveUpReserveAndPurge(MemoryGlobals* g, int32_t amount, MemoryRef exempt, int16_t* purge_error);
// Raises the shortage: the purge's own error when it had one, else -108.
void RaiseShortage(MemoryGlobals* g, int16_t purge_error, MemoryRef ref);
// Purges down to max_memory when total_allocated has passed it; the result is not needed.
void CheckCeiling(MemoryGlobals* g, MemoryRef exempt);
// Resizes a handle with one retry after a shortage; raises and returns false when it cannot.
bool ResizeWithRetry(MemoryGlobals* g, Handle h, int32_t new_size, MemoryRef exempt, MemoryRef failed_ref);

// Set while the spill file's free list is being resized: purging then would hand out ranges from a
// list that is half moved, so the standard procedure declines to purge until it is done.
extern bool spill_free_list_busy;

}  // namespace textengine
