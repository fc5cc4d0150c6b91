/*
 * Keeps one list handle in a shared variable: the first path makes it, later paths extend it, and
 * a nil path frees it and stores 0.
 */
#include "host/startup/dropped_files.h"

#include "macshim/memory/Memory.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace host {

void AddDroppedFileName(const char* path, int32_t length) {
  Handle list = HostPointer<GuestPtr<char>>(vm::GetShared32(vm::kDroppedFileNames));
  if (!path) {
    if (list) DisposeHandle(list);
    vm::SetShared32(vm::kDroppedFileNames, 0);
    return;
  }
  if (length < 0) return;
  if (list) {
    if (PtrAndHand(path, list, length) != noErr) DebugTrace("AddDroppedFileName: no memory for %.*s", int(length), path);
    return;
  }
  if (PtrToHand(path, &list, length) != noErr) {
    DebugTrace("AddDroppedFileName: no memory for %.*s", int(length), path);
    return;
  }
  // Storing is needed only for a new handle, since PtrAndHand grows the old one under the same
  // handle.
  vm::SetShared32(vm::kDroppedFileNames, GuestAddress(list));
}

}  // namespace host
