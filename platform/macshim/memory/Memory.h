// The Memory Manager stand-in: handles that really move, pointers, flags and MemError.
// Every block lies in a low arena (see Arena.h) so that object-code addresses stay below 0x80000000.
#pragma once
#include "macshim/MacTypes.h"

// Handles and pointers
Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
Handle TempNewHandle(Size byteCount, OSErr* resultCode);
void DisposeHandle(Handle h);
void TempDisposeHandle(Handle h, OSErr* resultCode);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
void EmptyHandle(Handle h);
void ReallocHandle(Handle h, Size byteCount);
Handle RecoverHandle(Ptr p);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);
void SetPtrSize(Ptr p, Size newSize);

// Handle state: lock, purge and resource flags
void HLock(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
void HSetRBit(Handle h);
void HClrRBit(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
// The host's mark on a handle (kept apart from the state HGetState reports): it marks a picture whose
// data is a bitmap-info header and rows rather than an opcode stream (DrawPicture draws its pixels).
void HSetCBit(Handle h);
void HClrCBit(Handle h);
void MoveHHi(Handle h);
void HLockHi(Handle h);
void MoreMasters();
Handle NewEmptyHandle();

enum : SInt8 { kHandleLockedBit = 7, kHandlePurgeableBit = 6, kHandleIsResourceBit = 5 };

// Copies and concatenation
void BlockMove(const void* src, void* dst, Size byteCount);
void BlockMoveData(const void* src, void* dst, Size byteCount);
OSErr HandToHand(Handle* theHndl);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size);
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, Size size);
OSErr PtrAndHand(const void* ptr1, Handle hand2, Size size);
OSErr HandAndHand(Handle hand1, Handle hand2);
SInt32 Munger(Handle h, SInt32 offset, const void* ptr1, SInt32 len1, const void* ptr2, SInt32 len2);

// Status
OSErr MemError();
Size FreeMem();
Size MaxMem(Size* grow);
Size CompactMem(Size cbNeeded);
void PurgeMem(Size cbNeeded);
Size MaxBlock();

// The grow-zone procedure is kept but never called: a procedure address handed over by the object
// code is not native code, and the arena needs no help to find space.
typedef SInt32 (*GrowZoneProcPtr)(Size cbNeeded);
typedef GrowZoneProcPtr GrowZoneUPP;
void SetGrowZone(GrowZoneUPP growZone);

// Test control (not Toolbox calls).
// Every size change of an unlocked handle moves its block, so stale copies of *h show up at once.
void ShimTest_SetAlwaysRelocate(Boolean on);
// From now on, allocations fail once they would take more than `bytes` further bytes of the arena
// (block headers included); 0 lifts the limit.
void ShimTest_SetMemoryLimit(Size bytes);

namespace macshim {
// True for a live handle of the Memory Manager (empty handles included).
bool IsValidHandle(Handle h);
// True for a live handle that carries the host's mark (HSetCBit).
bool HandleHasCBit(Handle h);
// Called just before a handle that carries the resource bit is disposed, so the Resource Manager
// can forget it.
extern void (*resourceHandleDisposed)(Handle h);
// Clears MemError and the test switches; live blocks stay.
void ResetMemoryManager();
}  // namespace macshim
