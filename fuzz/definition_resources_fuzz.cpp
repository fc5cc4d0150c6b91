// The resources the custom definitions read from files: a 'PCSI' naming a list icon's picture and the
// 'PAT#' of the pattern menu. The first byte chooses the reader; any bytes are read within their size.
#include <cstdint>
#include <vector>

#include "services/list_definitions.h"
#include "services/menu_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A copy of exactly the resource's size, so that a read past it is caught.
  const std::vector<uint8_t> resource(data + 1, data + size);
  const UInt8* bytes = resource.empty() ? nullptr : resource.data();
  if (data[0] & 1) {
    services::PcsiPictureId(bytes, Size(resource.size()));
  } else {
    Pattern pattern;
    for (int n = 0; n <= 50; ++n) services::PatternFromList(bytes, Size(resource.size()), n, &pattern);
  }
  return 0;
}
