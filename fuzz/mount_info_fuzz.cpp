// The mount table (/proc/self/mountinfo) as the CD-ROM drive search reads it: any text is looked through
// without a crash.
#include <cstdint>
#include <string>

#include "services/system_information.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  services::IsOpticalMount("/media/cdrom", text);
  services::IsOpticalMount("/", text);
  return 0;
}
