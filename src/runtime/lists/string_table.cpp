/*
 * Appends a string to a zero-ended table unless an equal one is already there; a single walk looks
 * for the duplicate and finds the place to append.
 */
#include "runtime/lists/string_table.h"

#include <cstring>

#include "runtime/text/counted_strings.h"
#include "runtime/library_table.h"

namespace runtime {

void AddUniqueString(uint32_t start, uint32_t end, uint32_t text, uint32_t length) {
  if (length == 0 || length > kCountedStringMaximum) return;
  const uint8_t* bytes = vm::HostPtr(text);
  // A table that has lost its 0 end before `end` is not walked past it.
  for (uint32_t position = start; position < end;) {
    const uint32_t stored = vm::Read8(position);
    if (stored == 0) {
      // Length 3 at position 100 writes bytes 100 to 104, and the test asks for an end above 105.
      // Without that room the table stays unchanged and the caller is not told.
      if (int64_t(end) - int64_t(position) > int64_t(length) + 2) {
        std::memmove(vm::HostPtr(position + 1), bytes, length);
        vm::Write8(position, uint8_t(length));
        vm::Write8(position + 1 + length, 0);
      }
      return;
    }
    if (stored == length && std::memcmp(vm::HostPtr(position + 1), bytes, length) == 0) return;
    position += 1 + stored;
  }
}

}  // namespace runtime

void lib::AddUniqueString() {
  auto [length, text, end, start] = lib::frames::AddUniqueString::Arguments();
  runtime::AddUniqueString(start, end, text, length);
  lib::frames::AddUniqueString::Return();
}
