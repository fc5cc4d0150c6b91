// Small helpers shared by the host's tests.
#pragma once
#include <cstdint>
#include <string>

namespace test {
// The symbol map made from this text (a copy in a new handle), as "target" would set it.
void SetMap(const std::string& text);
// A value in 8 upper-case hex digits, as the debugger's views write addresses.
std::string Hex8(uint32_t value);
}  // namespace test
