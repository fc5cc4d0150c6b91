/*
 * Builds length-prefixed strings in memory and replaces text inside them. Upper-casing works on
 * the copy already made, and replacement goes through a temporary handle, so the target changes
 * only once the result is known to fit.
 */
#include "runtime/text/counted_strings.h"

#include <algorithm>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "runtime/text/case_maps.h"
#include "runtime/library_table.h"

namespace runtime {

void MakeCountedString(uint32_t dest, uint32_t source, uint32_t length) {
  const uint32_t kept = std::min(length, kCountedStringMaximum);
  // The bytes move before the length is written, and with memmove, so source may overlap dest: if
  // both are the same address, writing the length first would destroy the first byte of text.
  std::memmove(vm::HostPtr(dest + 1), vm::HostPtr(source), kept);
  vm::Write8(dest, uint8_t(kept));
}

void MakeUpperCountedString(uint32_t dest, uint32_t source, uint32_t length) {
  MakeCountedString(dest, source, length);
  uint8_t* bytes = vm::HostPtr(dest + 1);
  // Takes the length back from dest, as the copy may have been cut to 255.
  for (uint32_t i = 0, kept = vm::Read8(dest); i < kept; ++i) bytes[i] = UpperChar(bytes[i]);
}

void MungeCountedString(uint32_t target, uint32_t search, uint32_t replacement) {
  Handle edited = nullptr;
  // Munger may resize what it edits, so it gets a copy in a handle; if that cannot be made, the
  // target stays as it was.
  if (PtrToHand(vm::HostPtr(target + 1), &edited, Size(vm::Read8(target))) != noErr) return;
  Munger(edited, 0, vm::HostPtr(search + 1), vm::Read8(search), vm::HostPtr(replacement + 1),
         vm::Read8(replacement));
  const Size size = GetHandleSize(edited);
  // Replacing 3 bytes by 10 in a 250-byte string gives 257, which is not copied back; the handle
  // is disposed of either way.
  if (size <= Size(kCountedStringMaximum)) {
    std::memcpy(vm::HostPtr(target + 1), (*edited).get(), size_t(size));
    vm::Write8(target, uint8_t(size));
  }
  DisposeHandle(edited);
}

}  // namespace runtime

void lib::MakeCountedString() {
  auto [length, source, dest] = lib::frames::MakeCountedString::Arguments();
  runtime::MakeCountedString(dest, source, length);
  lib::frames::MakeCountedString::Return();
}

void lib::MakeUpperCountedString() {
  auto [length, source, dest] = lib::frames::MakeUpperCountedString::Arguments();
  runtime::MakeUpperCountedString(dest, source, length);
  lib::frames::MakeUpperCountedString::Return();
}

void lib::MungeCountedString() {
  auto [replacement, search, target] = lib::frames::MungeCountedString::Arguments();
  runtime::MungeCountedString(target, search, replacement);
  lib::frames::MungeCountedString::Return();
}
