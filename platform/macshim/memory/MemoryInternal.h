// Shared by the Memory Manager's own files: the master-pointer record and error setting.
#pragma once
#include "macshim/memory/Memory.h"

namespace macshim {

// A handle points at `block`; the state word after it is ours (the object code reads only *h). Packed
// like the guest pointer it starts with, so a Handle converts to it; the table keeps it 8-byte aligned.
struct __attribute__((packed)) MasterPointer {
  GuestPtr<char> block;
  UInt32 state;
};
static_assert(sizeof(MasterPointer) == 8);

extern OSErr memError;

// The master pointer of a live handle, or nullptr with MemError set (nilHandleErr for nil,
// memWZErr for anything that is not a handle of ours).
MasterPointer* CheckHandle(Handle h);
// A new block for handle `h`, purging purgeable handles other than `h` if space runs short.
Ptr AllocateHandleBlock(Size bytes, Handle h);

// Copies [p, p + n) into a scratch block when it overlaps `block`, whose bytes are about to move.
// Returns the bytes to read from; `scratch` is what the caller must free with ArenaFree (or null).
const void* DetachSource(const void* p, Size n, Ptr block, Size blockSize, void** scratch);

}  // namespace macshim
