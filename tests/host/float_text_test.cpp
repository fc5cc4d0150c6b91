/*
 * Checks where formatted floating-point numbers end up: in the shared console line, which the
 * number replaces, or in the newest debug log entry, to which it is added. Formatting a decimal
 * record into a caller's buffer must not disturb the console line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/debugger/debug_log.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"
#include "services/numerics.h"

TEST(FloatText, ConsoleLineHoldsOnlyTheNumber) {
  host::ClearTypeLine();
  host::AppendTypeText("earlier text");
  alignas(8) unsigned char memory[16];
  double x = -0.125;
  // Offset 3 from an 8-byte boundary makes the operand unaligned, so the formatter has to cope
  // with such addresses.
  std::memcpy(memory + 3, &x, 8);
  host::FormatFloatToTypeLine(reinterpret_cast<double*>(memory + 3));
  EXPECT_STREQ(host::TypeLine.text, "-1.25e-1");
  EXPECT_EQ(host::TypeLine.length, 8);

  // Formatting a decimal record leaves a line being built alone.
  host::ClearTypeLine();
  host::AppendTypeText("total ");
  DecimalFormat format{kFloatingDecimal, 0, 3};
  DecimalRecord record{};
  record.exponent = 40;
  record.length = 3;
  std::memcpy(record.digits, "123", 3);
  unsigned char text[256];
  FpFormatDecimal(&format, &record, text);
  EXPECT_STREQ(host::TypeLine.text, "total ");
}

namespace {
// An entry starts with the four-byte PC, and its text runs to the end of the handle with no
// terminator, so the length is the handle size minus 4.
std::string EntryText(int32_t slot) {
  Handle entry = host::BUGLOG[slot];
  if (!entry) return "(none)";
  return std::string(*entry + 4, size_t(GetHandleSize(entry) - 4));
}
}  // namespace

TEST(FloatText, DebugLogAppendsToTheNewestEntry) {
  vm::ResetMachine();
  host::ResetDebugLog();
  vm::PC = 0x1234;
  double x = 2.5;
  host::BugLogFloat(&x);  // no entry yet: one is started, at the current PC
  ASSERT_NE(host::BUGLOG[host::BugLogIndex], nullptr);
  uint32_t pc;
  std::memcpy(&pc, *host::BUGLOG[host::BugLogIndex], 4);
  EXPECT_EQ(pc, 0x1234u);
  EXPECT_EQ(EntryText(host::BugLogIndex), "2.5e+0");

  x = -1e-300;
  host::BugLogFloat(&x);  // appended to the same entry, with no line end between
  EXPECT_EQ(EntryText(host::BugLogIndex), "2.5e+0-1e-300");
  host::ResetDebugLog();
}
