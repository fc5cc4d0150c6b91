#include "textengine/core/file_procs.h"

#include <cstring>

#include "macshim/files/Files.h"
#include "textengine/core/failure.h"

namespace textengine {

int16_t sxFileRead(int16_t ref_num, int32_t count, void* buffer) { return FSRead(ref_num, &count, buffer); }

int16_t sxFileWrite(int16_t ref_num, int32_t count, const void* buffer) {
  return FSWrite(ref_num, &count, buffer);
}

namespace {

// The reference number sits in the first two bytes of record 0; a ref too small to hold it names no
// file at all.
bool FileRefNum(MemoryRef file_ref, int16_t* ref_num) {
  if (!file_ref || GetByteSize(file_ref) < 2) return false;
  std::memcpy(ref_num, *file_ref + kMemoryHeaderSize, 2);
  return true;
}

}  // namespace

// Sizes the target ref for a read without raising: a shortage becomes the proc's result.
int16_t sxSizeForTransfer(MemoryRef ref, int32_t records) {
  MemoryGlobals* g = GetGlobalsFromRef(ref);
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    SetMemorySize(ref, records);
    sxSuccess(g);
  } else {
    return g->last_error;
  }
  return 0;
}

// Locks a ref for the transfer without raising; null when its data could not be brought back.
char* sxUseForTransfer(MemoryRef ref, int16_t* error) {
  MemoryGlobals* g = GetGlobalsFromRef(ref);
  char* volatile records = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    records = static_cast<char*>(UseMemory(ref));
    sxSuccess(g);
  } else {
    *error = g->last_error;
  }
  return records;
}

// A size read from a stream is trusted no further than the bytes the file holds: a MemoryRef is sized
// only for bytes that are there, so a corrupt length cannot force a huge allocation.
int16_t sxStandardReadProc(void* data, int16_t verb, int32_t* position, int32_t* size, MemoryRef file_ref) {
  int16_t ref_num;
  if (!FileRefNum(file_ref, &ref_num)) return sxMapOSError(rfNumErr);
  if (verb == kIOLength) return sxMapOSError(GetEOF(ref_num, static_cast<SInt32*>(data)));
  if (*size < 0) return sxMapOSError(paramErr);
  if (OSErr err = SetFPos(ref_num, fsFromStart, *position)) return sxMapOSError(err);
  void* buffer = data;
  MemoryRef ref = static_cast<MemoryRef>(data);
  if (verb == kIOMemoryRef) {
    SInt32 length = 0;
    if (OSErr err = GetEOF(ref_num, &length)) return sxMapOSError(err);
    if (*size > length - *position) return sxMapOSError(eofErr);
    if (int16_t err = sxSizeForTransfer(ref, *size)) return err;
    int16_t err = 0;
    buffer = sxUseForTransfer(ref, &err);
    if (!buffer) return err;
  }
  int16_t err = sxFileRead(ref_num, *size, buffer);
  if (verb == kIOMemoryRef) UnuseMemory(ref);
  if (err) return sxMapOSError(err);
  *position += *size;
  return 0;
}

int16_t sxStandardWriteProc(void* data, int16_t verb, int32_t* position, int32_t* size, MemoryRef file_ref) {
  int16_t ref_num;
  if (!FileRefNum(file_ref, &ref_num)) return sxMapOSError(rfNumErr);
  if (verb == kIOLength) return sxMapOSError(GetEOF(ref_num, static_cast<SInt32*>(data)));
  if (*size < 0) return sxMapOSError(paramErr);
  if (OSErr err = SetFPos(ref_num, fsFromStart, *position)) return sxMapOSError(err);
  const void* buffer = data;
  MemoryRef ref = static_cast<MemoryRef>(data);
  if (verb == kIOMemoryRef) {
    // Never more than the ref holds: the rest would be bytes past its block.
    if (*size > GetByteSize(ref)) return sxMapOSError(paramErr);
    int16_t err = 0;
    buffer = sxUseForTransfer(ref, &err);
    if (!buffer) return err;
  }
  int16_t err = sxFileWrite(ref_num, *size, buffer);
  if (verb == kIOMemoryRef) UnuseMemory(ref);
  if (err) return sxMapOSError(err);
  *position += *size;
  return 0;
}

}  // namespace textengine
