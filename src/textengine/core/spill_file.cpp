// The standard virtual-memory procedure: unlocked refs are written out to a spill file that the
// caller opened, and read back before their next use.
//
// The file holds nothing but raw record bytes at the ranges handed out. Free ranges are kept in
// `spill_free_list`, a byte ref read as pairs of longs [begin, end), sorted by begin; a ref that is out
// keeps its own range as the first two longs of its (cut) block.
#include <cstring>

#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "textengine/core/failure.h"
#include "textengine/core/file_procs.h"
#include "textengine/core/memory.h"
#include "textengine/core/memory_internal.h"

namespace textengine {

bool spill_free_list_busy = false;

namespace {

constexpr int32_t kSpillLimit = 0x7FFFFFFF;
constexpr int32_t kOutBlockSize = kMemoryHeaderSize + 8;

int32_t* Longs(MemoryRef list) { return reinterpret_cast<int32_t*>(*list + kMemoryHeaderSize); }
int32_t LongCount(MemoryRef list) { return GetByteSize(list) / 4; }

// Removes empty ranges and joins neighbours: wherever a long equals the next one, both go.
void Coalesce(MemoryRef list) {
  for (;;) {
    int32_t n = LongCount(list), i = 0;
    int32_t* longs = Longs(list);
    while (i + 1 < n && longs[i] != longs[i + 1]) i++;
    if (i + 1 >= n) return;
    DeleteMemory(list, i * 4, 8);
  }
}

// The first free range that holds `bytes`; false when none does (the file would pass 2 GB).
bool TakeRange(MemoryRef list, int32_t bytes, int32_t* begin) {
  int32_t n = LongCount(list);
  int32_t* longs = Longs(list);
  for (int32_t i = 0; i + 1 < n; i += 2) {
    if (longs[i + 1] - longs[i] >= bytes) {
      *begin = longs[i];
      longs[i] += bytes;
      Coalesce(list);
      return true;
    }
  }
  return false;
}

// Puts [begin, end) back in order. Growing the list may allocate; a failure there loses only file
// space, never data, so it is swallowed.
void ReturnRange(MemoryGlobals* g, int32_t begin, int32_t end) {
  MemoryRef list = g->spill_free_list;
  if (!list) return;
  spill_free_list_busy = true;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    int32_t n = LongCount(list), i = 0;
    while (i < n && Longs(list)[i] < begin) i += 2;
    int32_t* pair = static_cast<int32_t*>(InsertMemory(list, i * 4, 8));
    pair[0] = begin;
    pair[1] = end;
    UnuseMemory(list);
    Coalesce(list);
    sxSuccess(g);
  }
  spill_free_list_busy = false;
}

int16_t Open(MemoryGlobals* g) {
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    MemoryRef list = g->spill_free_list;
    if (!list) {
      list = MemoryAlloc(g, 1, 8, 64);
      SetMemoryPurge(list, 255, 0);
      // It belongs to the manager, not to whichever document's id is current: id 0 is never a
      // document's, so disposing a document cannot take the list with it.
      SetMemoryRefID(list, 0);
      g->spill_free_list = list;
    } else {
      SetMemorySize(list, 8);
    }
    Longs(list)[0] = 0;
    Longs(list)[1] = kSpillLimit;
    sxSuccess(g);
  } else {
    return g->last_error;
  }
  return 0;
}

// Writes the records out and cuts the block to its header and the range. Nothing is changed unless
// the data is safely in the file.
int16_t PurgeOut(MemoryRef ref, MemoryGlobals* g, int16_t file) {
  if (spill_free_list_busy) return kErrPurgeFreedTooLittle;
  MemoryHeader* hd = HeaderOf(ref);
  int32_t old_size = GetHandleSize(ref);
  int32_t bytes = GetByteSize(ref);
  if (hd->mem_flags & kMemDiscardable) {
    SetHandleSize(ref, kMemoryHeaderSize);
    if (OSErr err = MemError()) return err;
  } else {
    MemoryRef list = g->spill_free_list;
    int32_t begin;
    if (!list) return kErrNoSpillFile;
    if (!TakeRange(list, bytes, &begin)) return sxMapOSError(dskFulErr);
    OSErr err = SetFPos(file, fsFromStart, begin);
    if (!err) err = sxFileWrite(file, bytes, *ref + kMemoryHeaderSize);
    if (!err) {
      SetHandleSize(ref, kOutBlockSize);
      err = MemError();
    }
    if (err) {
      ReturnRange(g, begin, begin + bytes);
      return err == memFullErr ? err : sxMapOSError(err);
    }
    Longs(ref)[0] = begin;
    Longs(ref)[1] = begin + bytes;
  }
  hd = HeaderOf(ref);
  hd->alloc_recs = hd->num_recs;
  hd->mem_flags |= kMemOut;
  g->total_allocated += GetHandleSize(ref) - old_size;
  return 0;
}

// Reads the records back. A read that fails leaves the ref out, its range intact, so a later use can
// try again; a shortage returns -108 so the caller can free memory and ask again.
int16_t Restore(MemoryRef ref, MemoryGlobals* g, int16_t file) {
  MemoryHeader* hd = HeaderOf(ref);
  int32_t old_size = GetHandleSize(ref);
  int32_t bytes = GetByteSize(ref);
  bool discarded = hd->mem_flags & kMemDiscardable;
  int32_t begin = 0, end = 0;
  if (!discarded) {
    begin = Longs(ref)[0];
    end = Longs(ref)[1];
  }
  SetHandleSize(ref, bytes + kMemoryHeaderSize);
  if (OSErr err = MemError()) return err;
  char* records = *ref + kMemoryHeaderSize;
  int32_t length = 0;
  if (!discarded) {
    length = end - begin < bytes ? end - begin : bytes;
    OSErr err = SetFPos(file, fsFromStart, begin);
    if (!err) err = sxFileRead(file, length, records);
    if (err) {
      SetHandleSize(ref, kOutBlockSize);
      Longs(ref)[0] = begin;
      Longs(ref)[1] = end;
      g->total_allocated += GetHandleSize(ref) - old_size;
      return sxMapOSError(err);
    }
  }
  std::memset(records + length, 0, size_t(bytes - length));  // discarded data, or a count grown while out
  hd = HeaderOf(ref);
  hd->alloc_recs = hd->num_recs;
  hd->mem_flags &= uint16_t(~kMemOut);
  g->total_allocated += GetHandleSize(ref) - old_size;
  if (!discarded) ReturnRange(g, begin, end);
  return 0;
}

}  // namespace

int16_t sxStandardVirtualMemoryProc(MemoryRef ref, MemoryGlobals* g, int16_t verb) {
  int16_t file = int16_t(g->virtual_memory_refcon);
  if (verb == kVMOpen) return file ? Open(g) : 0;
  if (!file) return kErrNoSpillFile;
  MemoryHeader* hd = HeaderOf(ref);
  switch (verb) {
    case kVMPurgeOut:
      return (hd->mem_flags & kMemOut) ? 0 : PurgeOut(ref, g, file);
    case kVMRestore:
      return (hd->mem_flags & kMemOut) ? Restore(ref, g, file) : 0;
    case kVMForget:
      if ((hd->mem_flags & kMemOut) && !(hd->mem_flags & kMemDiscardable)) {
        ReturnRange(g, Longs(ref)[0], Longs(ref)[1]);
      }
      return 0;
    default:
      return paramErr;
  }
}

int16_t InitVirtualMemory(MemoryGlobals* g, VirtualMemoryProc proc, int32_t refcon) {
  g->virtual_memory_proc = proc ? proc : sxStandardVirtualMemoryProc;
  g->virtual_memory_refcon = refcon;
  return g->virtual_memory_proc(nullptr, g, kVMOpen);
}

}  // namespace textengine
