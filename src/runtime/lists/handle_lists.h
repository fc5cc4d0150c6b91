// Lists of handles that the object code links together: the most-recently-used cache of keyed blocks
// and the list of named handles. Handles are guest addresses of master pointers; a record is what a
// master pointer points at. 0 ends a list.
#pragma once
#include <cstdint>

namespace runtime {

// A cache entry's record: offset 0 next handle, 4 previous handle, 8 owner (a CurrentWindowIndex
// value), 16 content length, 20 key length, 24 the key bytes, then the content bytes. The list runs
// from shared variable 198 (most recently used) to 199.
namespace cache_entry {
constexpr uint32_t kNext = 0;
constexpr uint32_t kPrevious = 4;
constexpr uint32_t kOwner = 8;
constexpr uint32_t kContentLength = 16;
constexpr uint32_t kKeyLength = 20;
constexpr uint32_t kKey = 24;
}  // namespace cache_entry

// Lib 124: the entry with this key whose owner is the current window, or 0.
uint32_t FindCacheEntry(uint32_t key, uint32_t keyLength);
// Lib 125: copies the entry's content to the cache output area and answers its address (0 for a 0
// handle), then makes the entry the list's head. A content that would run past the end of the object
// code's image is not copied: the answer is then 0 and the list stays as it was.
uint32_t UseCacheEntry(uint32_t handle);

// A named handle's record: the next handle in its first word, the name length at 16, the name from 17.
// Lib 89: the handle whose name is `name`, or 0; the record before it is left in shared variable 152.
uint32_t FindNamedHandle(uint32_t name, uint32_t length, uint32_t head);

}  // namespace runtime
