// The run-time library's CSV import driven the way the object code drives it, for the benchmarks.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "runtime/library_table.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace bench {

// Pushes a frame's words, the first at the new SP.
inline void PushFrame(std::initializer_list<uint32_t> words) {
  vm::SP -= uint32_t(4 * words.size());
  uint32_t at = vm::SP;
  for (uint32_t word : words) {
    vm::Write32(at, word);
    at += 4;
  }
}

// Imports the CSV text [text, textEnd) as data lines written from `out` on (lib 34 to start, lib 33
// for each line, as the object code's import loop calls them); the number of lines written.
inline uint32_t ImportLines(uint32_t text, uint32_t textEnd, uint32_t out) {
  vm::SetShared32(vm::kImportStart, text);
  vm::SetShared32(vm::kImportEnd, textEnd);
  runtime::LibHandlers[34]();
  uint32_t in = text, more = 1, lines = 0;
  while (more != 0) {
    PushFrame({out, in, 0, 0, 0});
    runtime::LibHandlers[33]();
    in = vm::Pop32();
    more = vm::Pop32();
    const uint32_t next = vm::Pop32();
    if (next != out) ++lines;
    out = next;
  }
  return lines;
}

}  // namespace bench
