/*
 * Puts map text into a zero-terminated handle and gives it to the debugger, and formats values as
 * fixed-width hex for comparison with its output.
 */
#include "host/debugger/symbol_test_support.h"

#include <cstdio>
#include <cstring>

#include "host/debugger/symbol_map.h"
#include "macshim/memory/Memory.h"

namespace test {

void SetMap(const std::string& text) {
  Handle h = NewHandle(Size(text.size() + 1));
  std::memcpy(*h, text.c_str(), text.size() + 1);
  host::SetSymbolMap(h);
}

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

}  // namespace test
