// The window code's look-ups in the tree of window paths (HmsRootTable record 0): a window record's own
// path (the length-prefixed names at offset 764, separated by the byte 1), then a sub-path from STR# 2000
// among the children of the node it leads to.
//
// Two conditions end the process after a report to the object code (3004 and 12 through a hook slot),
// unless NoMissingPathExit (shared variable 184) is set: a window path missing from the tree (slot 22),
// and a first path name over 40 bytes (slot 23). With the flag set the first gives "not found" and the
// second an empty first name, so its look-up finds nothing either.
#pragma once
#include <cstdint>

namespace runtime {

namespace window_paths {
constexpr uint32_t kMissingPathSlot = 22;
constexpr uint32_t kLongNameSlot = 23;
constexpr uint32_t kNameBufferSlot = 25;
constexpr uint32_t kLongestFirstName = 40;
}  // namespace window_paths

struct WindowPathNode {
  uint32_t content;  // the found node's content start; 0 when not found
  uint32_t node;     // the found node; 0 when not found
};

// Lib 106's core: the node of sub-path `index` of STR# 2000 below the path of window record `record`.
// `path` is set to where the look-up read its path last (the record's path, then the sub-path).
WindowPathNode HmsLookupWindowPath(uint32_t record, uint32_t index, uint32_t& path);

// Lib 108's core: a record address whose path is only the first name of `record`'s path (copied into
// the object code's name buffer, hook slot 25); `record` itself when its path is empty.
uint32_t CopyFirstPathName(uint32_t record);

}  // namespace runtime
