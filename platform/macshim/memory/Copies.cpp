// Copying into and out of handles, and Munger.
//
// A source may lie inside the very handle being resized (appending a handle to itself, Munger
// inserting part of its own text); such bytes are copied aside first, since the block can move.
#include <cstring>

#include "macshim/memory/Arena.h"
#include "macshim/memory/MemoryInternal.h"

using namespace macshim;

namespace {

inline OSErr Fail(OSErr e) {
  memError = e;
  return e;
}

// Replaces `oldLength` bytes at `at` in h's block with `length` bytes from `src` (a null `src` with a
// zero length deletes). The caller has checked the range.
OSErr Splice(Handle h, Size at, Size oldLength, const void* src, Size length) {
  MasterPointer* m = reinterpret_cast<MasterPointer*>(h);
  Size size = GetHandleSize(h);
  SInt64 newSize = SInt64(size) - oldLength + length;
  if (newSize > 0x7FFFFFFF) return Fail(memFullErr);
  void* scratch;
  src = DetachSource(src, length, m->block, size, &scratch);
  if (!src && length > 0) return Fail(memFullErr);
  Size tail = size - at - oldLength;
  if (length > oldLength) {
    SetHandleSize(h, Size(newSize));
    if (memError) {
      ArenaFree(scratch);
      return memError;
    }
    memmove(*h + at + length, *h + at + oldLength, tail);
  } else if (length < oldLength) {
    memmove(*h + at + length, *h + at + oldLength, tail);
    SetHandleSize(h, Size(newSize));
  }
  if (length > 0) memcpy(*h + at, src, length);
  ArenaFree(scratch);
  return Fail(noErr);
}

// The handle's block, or nullptr with MemError set (an empty handle is nilHandleErr).
MasterPointer* FullHandle(Handle h) {
  MasterPointer* m = CheckHandle(h);
  if (m && !m->block) {
    Fail(nilHandleErr);
    return nullptr;
  }
  return m;
}

}  // namespace

void BlockMove(const void* src, void* dst, Size byteCount) {
  if (byteCount > 0 && src != dst) memmove(dst, src, byteCount);
  memError = noErr;
}

void BlockMoveData(const void* src, void* dst, Size byteCount) { BlockMove(src, dst, byteCount); }

OSErr HandToHand(Handle* theHndl) {
  if (!theHndl) return Fail(paramErr);
  Handle src = *theHndl;
  if (!FullHandle(src)) return memError;
  Size size = GetHandleSize(src);
  Handle copy = NewHandle(size);
  if (!copy) return memError;
  memcpy(*copy, *src, size);
  *theHndl = copy;
  return noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size) {
  if (!dstHndl) return Fail(paramErr);
  Handle h = NewHandle(size);
  if (!h) return memError;
  if (size > 0) memcpy(*h, srcPtr, size);
  *dstHndl = h;
  return noErr;
}

OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, Size size) {
  if (!FullHandle(dstHndl)) return memError;
  if (size < 0) return Fail(memSCErr);
  return Splice(dstHndl, 0, GetHandleSize(dstHndl), srcPtr, size);
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, Size size) {
  if (!FullHandle(hand2)) return memError;
  if (size < 0) return Fail(memSCErr);
  Size end = GetHandleSize(hand2);
  return Splice(hand2, end, 0, ptr1, size);
}

OSErr HandAndHand(Handle hand1, Handle hand2) {
  if (!FullHandle(hand1) || !FullHandle(hand2)) return memError;
  Size size1 = GetHandleSize(hand1), end = GetHandleSize(hand2);
  return Splice(hand2, end, 0, *hand1, size1);
}

// Four uses, chosen by which arguments are given:
//   find:    ptr1/len1 is searched for from `offset`; with ptr2 nil the handle is left alone;
//   replace: the bytes found (or, with ptr1 nil, len1 bytes at `offset`, all the rest if len1 < 0)
//            become ptr2/len2;
//   insert:  len1 = 0 puts ptr2/len2 at `offset`;
//   delete:  len2 = 0 removes the target.
// Returns the offset just past the replacement (the match's offset for a find), or a negative
// number when the pattern is not found or the call fails (MemError tells which).
SInt32 Munger(Handle h, SInt32 offset, const void* ptr1, SInt32 len1, const void* ptr2, SInt32 len2) {
  if (!FullHandle(h)) return -1;
  Size size = GetHandleSize(h);
  if (offset < 0 || offset > size || (ptr2 && len2 < 0)) {
    Fail(paramErr);
    return -1;
  }
  Size at = offset, length;
  if (ptr1 && len1 > 0) {
    const void* found = len1 <= size - offset ? memmem(*h + offset, size - offset, ptr1, len1) : nullptr;
    if (!found) {
      Fail(noErr);
      return -1;
    }
    at = static_cast<const char*>(found) - *h;
    length = len1;
  } else {
    length = (len1 < 0 || len1 > size - offset) ? size - offset : len1;
  }
  if (!ptr2) {
    Fail(noErr);
    return at;
  }
  if (Splice(h, at, length, ptr2, len2) != noErr) return -1;
  return at + len2;
}
