// The scrap traps and the system-scrap side of the scrap: 'TEXT' and 'PICT' go to the Scrap Manager,
// every other flavor to PrivateScrap (traps_scrap_private.cpp).
#include "bridge/traps/trap_table.h"
#include "bridge/traps/traps_scrap.h"
#include "guest/GuestPtr.h"
#include "macshim/memory/Memory.h"
#include "macshim/scrap/Scrap.h"

namespace {

bool OnSystemScrap(OSType type) { return type == kScrapFlavorTypeText || type == kScrapFlavorTypePicture; }

// A handle is the guest address of its 4-byte master pointer.
Handle HandleArgument(uint32_t address) { return HostPointer<GuestPtr<char>>(address); }
const void* SourceArgument(uint32_t address) { return HostPointer<const uint8_t>(address); }
int32_t* OffsetArgument(uint32_t address) { return HostPointer<int32_t>(address); }

}  // namespace

namespace bridge {

int32_t ZeroSystemScrap() { return ClearCurrentScrap(); }

int32_t PutSystemScrap(int32_t length, OSType type, const void* source) {
  ScrapRef scrap;
  if (GetCurrentScrap(&scrap) != noErr) return noScrapErr;
  if (PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, length, source) != noErr) return noScrapErr;
  return noErr;
}

int32_t GetSystemScrap(Handle destination, OSType type, int32_t*) {
  ScrapRef scrap;
  ScrapFlavorFlags flags;
  Size size;
  if (GetCurrentScrap(&scrap) != noErr) return noTypeErr;
  if (GetScrapFlavorFlags(scrap, type, &flags) != noErr) return noTypeErr;
  if (GetScrapFlavorSize(scrap, type, &size) != noErr) return noTypeErr;
  if (!destination) return size;
  SetHandleSize(destination, size);
  if (MemError() != noErr) return noTypeErr;
  HLock(destination);
  OSStatus copied = GetScrapFlavorData(scrap, type, &size, *destination);
  HUnlock(destination);
  // A copy that failed is not reported as the bytes being there.
  return copied == noErr ? size : noTypeErr;
}

}  // namespace bridge

void traps::GetScrap() {
  auto [handle, type, offset] = traps::frames::GetScrap::Arguments();
  Handle destination = HandleArgument(handle);
  int32_t result = OnSystemScrap(type) ? bridge::GetSystemScrap(destination, type, OffsetArgument(offset))
                                       : bridge::GetPrivateScrap(destination, type, OffsetArgument(offset));
  traps::frames::GetScrap::Return(result);
}

// The clear status stays in the result slot at SP+0; nothing is popped.
void traps::ZeroScrap() {
  traps::frames::ZeroScrap::Return(bridge::ZeroSystemScrap());
  bridge::ZeroPrivateScrap();
}

void traps::PutScrap() {
  auto [length, type, source] = traps::frames::PutScrap::Arguments();
  int32_t result = OnSystemScrap(type) ? bridge::PutSystemScrap(int32_t(length), type, SourceArgument(source))
                                       : bridge::PutPrivateScrap(int32_t(length), type, SourceArgument(source));
  traps::frames::PutScrap::Return(result);
}
