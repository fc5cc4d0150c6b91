// Handles, pointers and their flags, all on the low arena.
//
// Master pointers live in one arena table that is never moved, so a handle stays valid for its whole
// life and a stray value can be told from a handle by its address alone. Each block records its
// owner (the handle, or kPtrOwner for a pointer) in the arena's owner word, which lets RecoverHandle
// work and lets every call refuse a master pointer that no longer points at its own block.
#include <cstring>

#include "macshim/memory/Arena.h"
#include "macshim/memory/MemoryInternal.h"

namespace macshim {

OSErr memError = noErr;
void (*resourceHandleDisposed)(Handle h) = nullptr;

namespace {

constexpr UInt32 kPtrOwner = 1;  // odd, so never a master-pointer address
constexpr UInt32 kFlagBits = 0xE0;
constexpr UInt32 kInUse = 0x100;
constexpr UInt32 kCustomMark = 0x200;
constexpr UInt32 kLocked = 1u << kHandleLockedBit;
constexpr UInt32 kPurgeable = 1u << kHandlePurgeableBit;
// The table is reserved up front; untouched entries cost no memory.
constexpr UInt32 kMasterCount = 4u << 20;

MasterPointer* masters = nullptr;
UInt32 masterHigh = 0;
MasterPointer* masterFree = nullptr;
bool alwaysRelocate = false;
GrowZoneUPP growZoneProc = nullptr;

inline void SetError(OSErr e) { memError = e; }

MasterPointer* NewMaster() {
  if (!masters) {
    masters = static_cast<MasterPointer*>(ArenaAlloc(kMasterCount * sizeof(MasterPointer)));
    if (!masters) return nullptr;
  }
  MasterPointer* m = masterFree;
  if (m) {
    masterFree = reinterpret_cast<MasterPointer*>(m->block.get());
  } else {
    if (masterHigh == kMasterCount) return nullptr;
    m = &masters[masterHigh++];
  }
  m->block = nullptr;
  m->state = kInUse;
  return m;
}

void FreeMaster(MasterPointer* m) {
  m->state = 0;
  m->block = reinterpret_cast<Ptr>(masterFree);  // the table lies in the arena
  masterFree = m;
}

// One unsigned compare covers both ends of the table (and an unmade table, whose high mark is 0).
inline MasterPointer* MasterOf(Handle h) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(h) - reinterpret_cast<uintptr_t>(masters);
  if ((offset >= masterHigh * sizeof(MasterPointer)) | (offset & 7)) return nullptr;
  MasterPointer* m = reinterpret_cast<MasterPointer*>(h);
  return (m->state & kInUse) ? m : nullptr;
}

// The lock calls and HGetState touch only the state word of the master record, never the block, so
// a live entry of the table is all they need. Locking and unlocking around each use of a block are
// the commonest calls of all, which is why they skip the walk to the block that the calls reading,
// resizing or freeing the block make.
inline MasterPointer* TableEntry(Handle h) {
  MasterPointer* m = MasterOf(h);
  if (!m) SetError(h ? memWZErr : nilHandleErr);
  return m;
}

// Purges every purgeable, unlocked, non-empty handle except `keep`; true when any was purged.
bool PurgeHandles(Handle keep) {
  bool any = false;
  for (UInt32 i = 0; i < masterHigh; ++i) {
    MasterPointer* m = &masters[i];
    if ((m->state & (kInUse | kLocked | kPurgeable)) != (kInUse | kPurgeable) || !m->block) continue;
    if (reinterpret_cast<Handle>(m) == keep) continue;
    ArenaFree(m->block);
    m->block = nullptr;
    any = true;
  }
  return any;
}

Ptr CheckPtr(Ptr p) {
  if (!p) {
    SetError(nilHandleErr);
    return nullptr;
  }
  if (ArenaBlockOwner(p) != kPtrOwner) {
    SetError(memWZErr);
    return nullptr;
  }
  return p;
}

}  // namespace

MasterPointer* CheckHandle(Handle h) {
  if (!h) {
    SetError(nilHandleErr);
    return nullptr;
  }
  MasterPointer* m = MasterOf(h);
  // A master pointer overwritten by its user no longer names a block that names it back.
  if (!m || (m->block && ArenaBlockOwner(m->block) != UncheckedGuestAddress(m))) {
    SetError(memWZErr);
    return nullptr;
  }
  return m;
}

Ptr AllocateHandleBlock(Size bytes, Handle h) {
  void* p = ArenaAlloc(bytes, UncheckedGuestAddress(h));
  if (!p && PurgeHandles(h)) p = ArenaAlloc(bytes, UncheckedGuestAddress(h));
  return static_cast<Ptr>(p);
}

const void* DetachSource(const void* p, Size n, Ptr block, Size blockSize, void** scratch) {
  *scratch = nullptr;
  const char* s = static_cast<const char*>(p);
  if (!block || n <= 0 || s + n <= block || s >= block + blockSize) return p;
  *scratch = ArenaAlloc(n);
  if (*scratch) memcpy(*scratch, p, n);
  return *scratch;
}

bool IsValidHandle(Handle h) { return h && MasterOf(h) != nullptr; }

bool HandleHasCBit(Handle h) {
  const MasterPointer* m = h ? MasterOf(h) : nullptr;
  return m && (m->state & kCustomMark);
}

void ResetMemoryManager() {
  memError = noErr;
  alwaysRelocate = false;
  growZoneProc = nullptr;
  ArenaSetLimit(0);
}

}  // namespace macshim

using namespace macshim;

OSErr MemError() { return memError; }

Handle NewHandle(Size byteCount) {
  if (byteCount < 0) {
    SetError(memSCErr);
    return nullptr;
  }
  MasterPointer* m = NewMaster();
  Handle h = reinterpret_cast<Handle>(m);
  Ptr block = m ? AllocateHandleBlock(byteCount, h) : nullptr;
  if (!block) {
    if (m) FreeMaster(m);
    SetError(memFullErr);
    return nullptr;
  }
  m->block = block;
  SetError(noErr);
  return h;
}

Handle NewHandleClear(Size byteCount) {
  Handle h = NewHandle(byteCount);
  if (h) memset(*h, 0, byteCount);
  return h;
}

Handle NewEmptyHandle() {
  MasterPointer* m = NewMaster();
  SetError(m ? noErr : memFullErr);
  return reinterpret_cast<Handle>(m);
}

Handle TempNewHandle(Size byteCount, OSErr* resultCode) {
  Handle h = NewHandle(byteCount);
  if (resultCode) *resultCode = memError;
  return h;
}

void DisposeHandle(Handle h) {
  MasterPointer* m = CheckHandle(h);
  if (!m) return;
  if ((m->state & (1u << kHandleIsResourceBit)) && resourceHandleDisposed) resourceHandleDisposed(h);
  if (m->block) ArenaFree(m->block);
  FreeMaster(m);
  SetError(noErr);
}

void TempDisposeHandle(Handle h, OSErr* resultCode) {
  DisposeHandle(h);
  if (resultCode) *resultCode = memError;
}

Size GetHandleSize(Handle h) {
  MasterPointer* m = CheckHandle(h);
  if (!m) return 0;
  if (!m->block) {
    SetError(nilHandleErr);
    return 0;
  }
  SetError(noErr);
  return ArenaBlockSize(m->block);
}

void SetHandleSize(Handle h, Size newSize) {
  MasterPointer* m = CheckHandle(h);
  if (!m) return;
  if (newSize < 0) return SetError(memSCErr);
  if (!m->block) return SetError(nilHandleErr);
  bool locked = m->state & kLocked;
  if ((locked || !alwaysRelocate) && ArenaResize(m->block, newSize)) return SetError(noErr);
  if (locked) return SetError(memFullErr);
  Ptr moved = AllocateHandleBlock(newSize, h);
  if (!moved) return SetError(ArenaResize(m->block, newSize) ? noErr : memFullErr);
  Size old = ArenaBlockSize(m->block);
  memcpy(moved, m->block, old < newSize ? old : newSize);
  ArenaFree(m->block);
  m->block = moved;
  SetError(noErr);
}

void EmptyHandle(Handle h) {
  MasterPointer* m = CheckHandle(h);
  if (!m) return;
  if (m->state & kLocked) return SetError(memPurErr);
  if (m->block) ArenaFree(m->block);
  m->block = nullptr;
  SetError(noErr);
}

void ReallocHandle(Handle h, Size byteCount) {
  MasterPointer* m = CheckHandle(h);
  if (!m) return;
  if (byteCount < 0) return SetError(memSCErr);
  if (m->block && (m->state & kLocked)) return SetError(memPurErr);
  if (m->block) ArenaFree(m->block);
  m->block = AllocateHandleBlock(byteCount, h);
  SetError(m->block ? noErr : memFullErr);
}

Handle RecoverHandle(Ptr p) {
  Handle h = p ? reinterpret_cast<Handle>(ArenaBlockOwner(p)) : nullptr;
  MasterPointer* m = MasterOf(h);
  if (!m || m->block != p) {
    SetError(memWZErr);
    return nullptr;
  }
  SetError(noErr);
  return h;
}

Ptr NewPtr(Size byteCount) {
  if (byteCount < 0) {
    SetError(memSCErr);
    return nullptr;
  }
  Ptr p = static_cast<Ptr>(ArenaAlloc(byteCount, kPtrOwner));
  if (!p && PurgeHandles(nullptr)) p = static_cast<Ptr>(ArenaAlloc(byteCount, kPtrOwner));
  SetError(p ? noErr : memFullErr);
  return p;
}

Ptr NewPtrClear(Size byteCount) {
  Ptr p = NewPtr(byteCount);
  if (p) memset(p, 0, byteCount);
  return p;
}

void DisposePtr(Ptr p) {
  if (!p) return SetError(noErr);
  if (!CheckPtr(p)) return;
  ArenaFree(p);
  SetError(noErr);
}

Size GetPtrSize(Ptr p) {
  if (!CheckPtr(p)) return 0;
  SetError(noErr);
  return ArenaBlockSize(p);
}

void SetPtrSize(Ptr p, Size newSize) {
  if (!CheckPtr(p)) return;
  if (newSize < 0) return SetError(memSCErr);
  // Pointers never move.
  SetError(ArenaResize(p, newSize) ? noErr : memFullErr);
}

namespace {
void SetStateBits(Handle h, UInt32 set, UInt32 clear) {
  MasterPointer* m = CheckHandle(h);
  if (!m) return;
  m->state = (m->state & ~clear) | set;
  SetError(noErr);
}
}  // namespace

void HLock(Handle h) {
  if (MasterPointer* m = TableEntry(h)) {
    m->state |= kLocked;
    SetError(noErr);
  }
}

void HUnlock(Handle h) {
  if (MasterPointer* m = TableEntry(h)) {
    m->state &= ~kLocked;
    SetError(noErr);
  }
}

void HPurge(Handle h) { SetStateBits(h, kPurgeable, 0); }
void HNoPurge(Handle h) { SetStateBits(h, 0, kPurgeable); }
void HSetRBit(Handle h) { SetStateBits(h, 1u << kHandleIsResourceBit, 0); }
void HClrRBit(Handle h) { SetStateBits(h, 0, 1u << kHandleIsResourceBit); }
void HSetCBit(Handle h) { SetStateBits(h, kCustomMark, 0); }
void HClrCBit(Handle h) { SetStateBits(h, 0, kCustomMark); }
void HSetState(Handle h, SInt8 flags) { SetStateBits(h, UInt8(flags) & kFlagBits, kFlagBits); }

SInt8 HGetState(Handle h) {
  MasterPointer* m = TableEntry(h);
  if (!m) return 0;
  SetError(noErr);
  return SInt8(m->state & kFlagBits);
}

// Blocks are not compacted, so there is no high end to move to.
void MoveHHi(Handle h) {
  if (CheckHandle(h)) SetError(noErr);
}

void HLockHi(Handle h) { HLock(h); }

void MoreMasters() { SetError(noErr); }

void SetGrowZone(GrowZoneUPP growZone) {
  growZoneProc = growZone;
  SetError(noErr);
}

Size FreeMem() {
  SetError(noErr);
  return ArenaFreeBytes();
}

Size MaxBlock() {
  SetError(noErr);
  return ArenaLargestFree();
}

Size MaxMem(Size* grow) {
  if (grow) *grow = 0;
  return MaxBlock();
}

Size CompactMem(Size cbNeeded) { return MaxBlock(); }

void PurgeMem(Size cbNeeded) {
  PurgeHandles(nullptr);
  SetError(ArenaLargestFree() >= UInt32(cbNeeded < 0 ? 0 : cbNeeded) ? noErr : memFullErr);
}

void ShimTest_SetAlwaysRelocate(Boolean on) { alwaysRelocate = on; }
void ShimTest_SetMemoryLimit(Size bytes) { ArenaSetLimit(bytes > 0 ? ArenaBytesInUse() + bytes : 0); }
