// The text of a double where the console and the debug log show one.
#include <cstring>

#include "host/debugger/debug_log.h"
#include "host/text_kit.h"
#include "services/numerics.h"

namespace host {
namespace {
double Load(const double* x) {
  double value;
  std::memcpy(&value, x, sizeof value);
  return value;
}
}  // namespace

void FormatFloatToTypeLine(const double* x) {
  // Formatted apart first: TypeLine is touched only once the text is whole.
  char text[64];
  FormatFloatText(Load(x), text, sizeof text);
  ClearTypeLine();
  AppendTypeText(text);
}

void BugLogFloat(const double* x) {
  char text[64];
  int length = FormatFloatText(Load(x), text, sizeof text);
  BugLogText(text, length);
}

}  // namespace host
