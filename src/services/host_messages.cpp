// The host message buffer.
#include <cstdarg>
#include <cstdio>

#include "services/host_utilities.h"

namespace services {
HostMessage HostMessageBuffer;

void ResetHostUtilities() {
  HostMessageBuffer.length = 0;
  HostMessageBuffer.text[0] = 0;
}
}  // namespace services

using services::HostMessageBuffer;

// Only the length is reset: the old characters stay readable through GetHostMessageText until the
// next append.
void ClearHostMessage() { HostMessageBuffer.length = 0; }

int32_t AppendHostMessage(const char* format, ...) {
  int32_t& length = HostMessageBuffer.length;
  // At exactly 9,996 bytes the room is 0, and only an empty text is still accepted.
  if (length < 0 || length > services::kHostMessageCapacity - 4) return -1;
  int32_t room = services::kHostMessageCapacity - 4 - length;
  va_list args;
  va_start(args, format);
  // The size counts the NUL: at length 9,990 the room is 6, so at most 7 bytes are written, the
  // last at index 9,996.
  int n = std::vsnprintf(HostMessageBuffer.text + length, size_t(room) + 1, format, args);
  va_end(args);
  if (n < 0 || n > room) {
    HostMessageBuffer.text[length] = 0;  // the refused text was formatted there in part
    return -1;
  }
  length += n;
  return length;
}

char* GetHostMessageText() { return HostMessageBuffer.text; }

int32_t GetHostMessageSize() { return HostMessageBuffer.length; }
