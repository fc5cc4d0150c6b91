// String lists: string-list resources ('STR#' and others of that form) through a one-entry resource
// cache, and counted lists kept in the object code's own data.
//
// A string-list resource is a 16-bit count in host byte order, as the Resource Manager returns it, then
// that many length-prefixed strings, numbered from 0. A counted list in the object code's data has a
// big-endian count instead. Handles and addresses are guest addresses; 0 stands for none.
#pragma once
#include <cstdint>

namespace runtime {

constexpr uint32_t kStringListType = 0x53545223;  // 'STR#'

// The resource's handle, loaded again only when the type or id differ from the last ones or the
// cached handle has been emptied.
uint32_t GetResourceCached(uint32_t type, int16_t id);

// Address of the length byte of string n of the list in `handle`, or 0 when there is no handle or list
// has fewer strings. A string that would run past the handle's end counts as absent.
uint32_t ListStringAddress(uint32_t handle, uint32_t n);
// The count of the list in `handle` (0 for none).
uint32_t ListStringCount(uint32_t handle);

// Lib 49 (lib 50 with 'STR#'): string n of list (type, id); remembers the list in LastStringList.
uint32_t GetListString(uint32_t type, uint32_t n, int16_t id);
// Lib 51: 1-based number of the first string of list (type, id) equal to the length-prefixed string
// at `string`, 0 when none.
uint32_t FindListString(uint32_t string, uint32_t type, int16_t id);

// Lib 44: string n of a counted list in object-code data.
struct CountedListEntry {
  uint32_t text;    // after the length byte
  uint32_t length;
  uint32_t n;
};
CountedListEntry GetCountedListString(uint32_t list, uint32_t n);

// Lib 126: the first string of STR# id (in list order) that the text [start, end) begins with.
struct KeywordMatch {
  int32_t index;      // -1 when none
  uint32_t position;  // after the match; start when none
};
KeywordMatch MatchListKeyword(uint32_t start, uint32_t end, int16_t id);

// Forgets the resource cache's last type and id.
void ResetStringLists();

}  // namespace runtime
