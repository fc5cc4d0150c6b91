// PrivateScrap: the flavors other than text and pictures, four slots filled in put order and emptied all
// together. A type put twice takes two slots; a get reads the first.
#include "bridge/traps/traps_scrap.h"
#include "macshim/memory/Memory.h"
#include "macshim/scrap/Scrap.h"

namespace bridge {

PrivateScrapSlot PrivateScrap[kPrivateScrapSlots];

void ZeroPrivateScrap() {
  for (PrivateScrapSlot& slot : PrivateScrap) {
    if (slot.data) DisposeHandle(slot.data);
    slot = PrivateScrapSlot{0, nullptr};
  }
}

int32_t PutPrivateScrap(int32_t length, OSType type, const void* source) {
  if (type == 0) return noScrapErr;  // 0 marks a free slot: a flavor of that type could never be read back
  for (PrivateScrapSlot& slot : PrivateScrap) {
    if (slot.type != 0) continue;
    // The copy comes first: a slot is taken only once it holds its bytes.
    Handle copy = nullptr;
    if (OSErr status = PtrToHand(source, &copy, length)) return status;
    slot = PrivateScrapSlot{type, copy};
    return noErr;
  }
  return noScrapErr;
}

int32_t GetPrivateScrap(Handle destination, OSType type, int32_t*) {
  for (PrivateScrapSlot& slot : PrivateScrap) {
    if (slot.type == 0 || slot.type != type) continue;
    HLock(slot.data);
    int32_t size = GetHandleSize(slot.data);
    OSErr copied = noErr;
    if (destination) copied = PtrToXHand(*slot.data, destination, size);
    HUnlock(slot.data);
    return copied == noErr ? size : noTypeErr;
  }
  return noTypeErr;
}

}  // namespace bridge
