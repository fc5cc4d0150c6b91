/*
 * Checks how number text and the host's type line interact: printing a double replaces the line's
 * earlier contents, while formatting a decimal record does not touch it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/text_kit.h"
#include "services/numerics.h"

TEST(FloatText, ConsoleLineHoldsOnlyTheNumber) {
  host::ClearTypeLine();
  host::AppendTypeText("earlier text");
  alignas(8) unsigned char memory[16];
  double x = -0.125;
  // Offset 3 makes the operand misaligned, hence the memcpy.
  std::memcpy(memory + 3, &x, 8);
  FormatFloatToTypeLine(reinterpret_cast<double*>(memory + 3));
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
