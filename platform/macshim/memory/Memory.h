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
void MoveHHi(Handle h);
void HLockHi(Handle h);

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
