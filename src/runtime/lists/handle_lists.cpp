/*
 * Searches two kinds of linked guest records and keeps the cache list in order of use.
 * FindCacheEntry only looks; its result goes to UseCacheEntry, which copies the content out and
 * then moves the entry to the head, so entries unused for longest gather at the tail.
 * FindNamedHandle walks a separate, singly linked list and leaves the place of the match in shared
 * variables.
 */
#include "runtime/lists/handle_lists.h"

#include <cstring>

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "win/trace.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint32_t kCacheOutputSlot = 20;
constexpr uint32_t kNameLength = 16;
constexpr uint32_t kName = 17;

// Read through the master pointer on each access, so a handle stays good when its record moves; a
// record address does not.
uint32_t RecordOf(uint32_t handle) { return vm::Read32(handle); }
uint32_t Field(uint32_t handle, uint32_t offset) { return vm::Read32(RecordOf(handle) + offset); }
void SetField(uint32_t handle, uint32_t offset, uint32_t value) { vm::Write32(RecordOf(handle) + offset, value); }

bool BytesEqual(uint32_t a, uint32_t b, uint32_t length) {
  return std::memcmp(vm::HostPtr(a), vm::HostPtr(b), length) == 0;
}

// Unlinks the entry, which has a previous one, and puts it at the head.
void MoveToFront(uint32_t handle) {
  using namespace cache_entry;
  // Both neighbours are read before any link changes. In a list A, B, C, moving C sets B's next to
  // 0 and the tail to B, then puts C before A and makes it the head. With no previous entry the
  // first write below would go through handle 0.
  const uint32_t previous = Field(handle, kPrevious);
  const uint32_t next = Field(handle, kNext);
  SetField(previous, kNext, next);
  if (next != 0) SetField(next, kPrevious, previous);
  else vm::SetShared32(vm::kCacheListTail, previous);
  const uint32_t oldHead = vm::GetShared32(vm::kCacheListHead);
  SetField(handle, kNext, oldHead);
  if (oldHead != 0) SetField(oldHead, kPrevious, handle);
  else vm::SetShared32(vm::kCacheListTail, handle);
  vm::SetShared32(vm::kCacheListHead, handle);
  SetField(handle, kPrevious, 0);
}

}  // namespace

uint32_t FindCacheEntry(uint32_t key, uint32_t keyLength) {
  using namespace cache_entry;
  const uint32_t owner = vm::GetShared32(vm::kCurrentWindowIndex);
  for (uint32_t h = vm::GetShared32(vm::kCacheListHead); h != 0; h = Field(h, kNext)) {
    if (Field(h, kKeyLength) == keyLength && Field(h, kOwner) == owner &&
        BytesEqual(RecordOf(h) + kKey, key, keyLength))
      return h;
  }
  return 0;
}

uint32_t UseCacheEntry(uint32_t handle) {
  using namespace cache_entry;
  if (handle == 0) return 0;
  const uint32_t length = Field(handle, kContentLength);
  // The sum below is taken in 64 bits: in 32 bits a very large length could wrap round to a small
  // address and pass the check.
  const uint32_t output = HookAddress(kCacheOutputSlot);
  // The output area's size is the object code's business; its image's end is a bound in any case.
  if (uint64_t(output) + length > vm::ObjectCodeEnd) {
    Trace(TraceChannel::runtime, "UseCacheEntry: %u bytes of cache content do not fit before the image's end (at %s)",
          length, CallingSite());
    return 0;
  }
  // The content follows the key directly: with a key of 5 bytes it starts at offset 24 + 5 = 29 of
  // the record.
  std::memmove(vm::HostPtr(output), vm::HostPtr(RecordOf(handle) + kKey + Field(handle, kKeyLength)), length);
  // A previous handle of 0 means the entry is already the head.
  if (Field(handle, kPrevious) != 0) MoveToFront(handle);
  return output;
}

uint32_t FindNamedHandle(uint32_t name, uint32_t length, uint32_t head) {
  vm::SetShared32(vm::kHandleListHead, head);
  vm::SetShared32(vm::kPreviousHandleRecord, 0);
  for (uint32_t h = head; h != 0; h = Field(h, 0)) {
    const uint32_t record = RecordOf(h);
    if (vm::Read8(record + kNameLength) == length && BytesEqual(record + kName, name, length)) return h;
    // After a match at the head this is still 0; after a miss it is the last record of the list.
    // It holds a record address, not a handle, so it is good only while that block stays in place.
    vm::SetShared32(vm::kPreviousHandleRecord, record);
  }
  return 0;
}

}  // namespace runtime

void lib::FindCacheEntry() {
  auto [length, key] = lib::frames::FindCacheEntry::Arguments();
  lib::frames::FindCacheEntry::Return(runtime::FindCacheEntry(key, length));
}

void lib::UseCacheEntry() {
  auto [handle] = lib::frames::UseCacheEntry::Arguments();
  lib::frames::UseCacheEntry::Return(runtime::UseCacheEntry(handle));
}

void lib::FindNamedHandle() {
  auto [length, name, head] = lib::frames::FindNamedHandle::Arguments();
  lib::frames::FindNamedHandle::Return(runtime::FindNamedHandle(name, length, head));
}
