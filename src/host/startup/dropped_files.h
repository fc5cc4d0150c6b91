// The list of files dropped on the frame window, which the object code reads through shared variable
// 263 (DroppedFileNames): a handle of the paths, each ended by a CR, or nil when there is none.
#pragma once
#include <cstdint>

namespace host {

// With a path, appends its `length` bytes (the CR included) to the list, making the handle when there
// is none; when memory runs out the list stays as it was. With nil, disposes the list.
void AddDroppedFileName(const char* path, int32_t length);

}  // namespace host
