/*
 * Formats a debug trace line in one static buffer and ends it with a single CR LF, whatever white
 * space it had.
 */
#include "services/host_utilities.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "win/debug_output.h"

void DebugTrace(const char* format, ...) {
  static char line[4096];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, 4094, format, args);  // at most 4,093 characters and the 0 byte
  va_end(args);
  if (n < 0) n = 0;
  size_t length = std::strlen(line);
  while (length > 0 && std::strchr(" \t\r\n\v\f", line[length - 1])) --length;
  // The longest text, 4,093 characters, with CR, LF and the 0 byte fills exactly 4,096.
  line[length++] = '\r';
  line[length++] = '\n';
  line[length] = 0;
  OutputDebugStringA(line);
}
