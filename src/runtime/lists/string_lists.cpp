/*
 * Finds strings in length-prefixed lists by number, by equality or as the beginning of a text.
 * Resource lists come through a cache split in two: the key is kept here, the handle in a shared
 * variable. The lookups by type and id also record the handle in kLastStringList, then share one
 * bounded walk that takes a test for each entry. Counted lists in object-code data use neither the
 * cache nor that walk.
 */
#include "runtime/lists/string_lists.h"

#include <cstring>

#include "guest/GuestPtr.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "runtime/library_table.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

// The resource cache's key.
uint32_t lastType = 0;
// Goes with the handle in kCachedResource: whoever loads another resource must set the type, the
// id and that variable together, or a later hit returns the wrong list.
int16_t lastId = 0;

// The list's bytes: its data and size, or an empty view when there is no handle or no data.
struct ListBytes {
  uint32_t data = 0;
  uint32_t size = 0;
};
// The handle's first word is the address of its data. It is tested before the size is asked for,
// so an emptied handle reads as an empty list.
ListBytes ListOf(uint32_t handle) {
  if (handle == 0) return {};
  const uint32_t data = vm::Read32(handle);
  if (data == 0) return {};
  return {data, uint32_t(GetHandleSize(HostPointer<GuestPtr<char>>(handle)))};
}

// Comparing lengths first keeps memcmp within both strings. The match is byte for byte, so case
// counts, and two empty strings are equal.
bool EqualCounted(uint32_t a, uint32_t b) {
  const uint32_t length = vm::Read8(a);
  return length == vm::Read8(b) && std::memcmp(vm::HostPtr(a + 1), vm::HostPtr(b + 1), length) == 0;
}

}  // namespace

uint32_t GetResourceCached(uint32_t type, int16_t id) {
  const uint32_t cached = vm::GetShared32(vm::kCachedResource);
  // A failed load leaves 0 in the shared variable, so asking again for the same type and id tries
  // GetResource again instead of repeating the failure.
  if (type == lastType && id == lastId && cached != 0 && vm::Read32(cached) != 0) return cached;
  lastType = type;
  lastId = id;
  Handle resource = GetResource(type, id);
  const uint32_t handle = resource ? GuestAddress(resource) : 0;
  vm::SetShared32(vm::kCachedResource, handle);
  return handle;
}

uint32_t ListStringCount(uint32_t handle) {
  const ListBytes list = ListOf(handle);
  return list.size >= 2 ? vm::Read16(list.data) : 0;
}

namespace {

// Walks the strings of the list in `handle` in order until `found(i, entry)` holds; answers that
// string's index, or -1. The count and lengths come from a resource file: the walk ends at the first
// string that would end past the handle.
template <class Found>
int32_t FindInList(uint32_t handle, Found found) {
  const ListBytes list = ListOf(handle);
  if (list.size < 2) return -1;
  const uint32_t count = vm::Read16(list.data);
  uint32_t offset = 2;
  for (uint32_t i = 0; i < count; ++i) {
    if (offset >= list.size) return -1;
    // In a 6-byte list with count 2 whose first string has 2 bytes, next is 2 + 1 + 2 = 5. If byte
    // 5 then claims 3 bytes, next is 9, past the size of 6, and the walk ends with -1. A string
    // ending exactly at the size is still accepted.
    const uint32_t next = offset + 1 + vm::Read8(list.data + offset);
    if (next > list.size) return -1;
    if (found(i, list.data + offset)) return int32_t(i);
    offset = next;
  }
  return -1;
}

}  // namespace

uint32_t ListStringAddress(uint32_t handle, uint32_t n) {
  uint32_t address = 0;
  const int32_t index = FindInList(handle, [&](uint32_t i, uint32_t entry) {
    // Overwritten at every entry visited, so after a failed walk it holds some other string's
    // address; the index decides whether it may be returned.
    address = entry;
    return i == n;
  });
  return index < 0 ? 0 : address;
}

uint32_t GetListString(uint32_t type, uint32_t n, int16_t id) {
  const uint32_t handle = GetResourceCached(type, id);
  vm::SetShared32(vm::kLastStringList, handle);
  return ListStringAddress(handle, n);
}

uint32_t FindListString(uint32_t string, uint32_t type, int16_t id) {
  const uint32_t handle = GetResourceCached(type, id);
  vm::SetShared32(vm::kLastStringList, handle);
  // Adding 1 turns the walk's -1 into 0 for no match and index 0 into number 1.
  return uint32_t(FindInList(handle, [&](uint32_t, uint32_t entry) { return EqualCounted(entry, string); }) + 1);
}

CountedListEntry GetCountedListString(uint32_t list, uint32_t n) {
  if (list == 0) return {0, 0, 0};
  // Put together byte by byte, so the result does not depend on host byte order: bytes 1 and 2
  // give 258.
  const uint32_t count = uint32_t(vm::Read8(list)) << 8 | vm::Read8(list + 1);
  if (n >= count) return {0, 0, 0};
  uint32_t entry = list + 2;
  for (uint32_t i = 0; i < n; ++i) entry += 1 + vm::Read8(entry);
  return {entry + 1, vm::Read8(entry), n};
}

KeywordMatch MatchListKeyword(uint32_t start, uint32_t end, int16_t id) {
  // Signed and 64 bits wide, so an end before the start gives a negative room that no entry fits,
  // not even an empty one.
  const int64_t room = int64_t(end) - int64_t(start);
  // Called for its side effect: it leaves the list's handle in kLastStringList, which the walk
  // reads next.
  GetListString(kStringListType, 0, id);
  uint32_t length = 0;
  const int32_t index = FindInList(vm::GetShared32(vm::kLastStringList), [&](uint32_t, uint32_t entry) {
    length = vm::Read8(entry);
    // List order decides, not length: with "IN" ahead of "INTO", the text "INTO" matches "IN" and
    // the position is start + 2. An empty entry matches wherever room is not negative.
    return length <= room && std::memcmp(vm::HostPtr(start), vm::HostPtr(entry + 1), length) == 0;
  });
  if (index < 0) return {-1, start};
  return {index, start + length};
}

// Leaves the handle in kCachedResource alone; clearing the key is enough to make the next request
// with a nonzero type load afresh.
void ResetStringLists() {
  lastType = 0;
  lastId = 0;
}

}  // namespace runtime

void lib::GetListResource() {
  auto [id, type] = lib::frames::GetListResource::Arguments();
  lib::frames::GetListResource::Return(runtime::GetResourceCached(type, int16_t(id)));
}

void lib::GetListString() {
  auto [type, n, id] = lib::frames::GetListString::Arguments();
  lib::frames::GetListString::Return(runtime::GetListString(type, n, int16_t(id)));
}

void lib::GetStrListString() {
  auto [n, id] = lib::frames::GetStrListString::Arguments();
  lib::frames::GetStrListString::Return(runtime::GetListString(runtime::kStringListType, n, int16_t(id)));
}

void lib::FindListString() {
  auto [string, type, id] = lib::frames::FindListString::Arguments();
  lib::frames::FindListString::Return(runtime::FindListString(string, type, int16_t(id)));
}

void lib::GetCountedListString() {
  auto [unused, n, list] = lib::frames::GetCountedListString::Arguments();
  const runtime::CountedListEntry entry = runtime::GetCountedListString(list, n);
  lib::frames::GetCountedListString::Return(entry.text, entry.length, entry.n);
}

void lib::MatchListKeyword() {
  auto [end, start, id] = lib::frames::MatchListKeyword::Arguments();
  const runtime::KeywordMatch match = runtime::MatchListKeyword(start, end, int16_t(id));
  lib::frames::MatchListKeyword::Return(uint32_t(match.index), match.position);
}
