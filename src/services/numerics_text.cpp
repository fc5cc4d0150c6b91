// The text of a double where the console and the debug log show one.
#include <cstring>

#include "host/text_kit.h"
#include "services/numerics.h"

void FormatFloatToTypeLine(const double* x) {
  double value;
  std::memcpy(&value, x, sizeof value);
  // Formatted apart first: TypeLine is touched only once the text is whole.
  char text[64];
  FormatFloatText(value, text, sizeof text);
  host::ClearTypeLine();
  host::AppendTypeText(text);
}
