/*
 * Sends CRLF-ended lines to the debug output, first copying a length-prefixed message into a
 * terminated string.
 */
#include "macshim/osutils/Debugging.h"

#include <string>

#include "win/debug_output.h"

void Debugger() { OutputDebugStringA("Debugger\r\n"); }

void DebugStr(ConstStr255Param message) {
  std::string text = message ? std::string(reinterpret_cast<const char*>(message + 1), message[0]) : "";
  OutputDebugStringA((text + "\r\n").c_str());
}
