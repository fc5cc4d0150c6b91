// Resource files from outside: the header, map, type and reference lists and names of a file image,
// then every resource read through the public calls.
#include <string>

#include "target_support.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  const SInt16 ref = fuzz::OpenResourceImage(std::string(reinterpret_cast<const char*>(data), size));
  if (ref <= 0) return 0;
  for (SInt16 t = 1; t <= Count1Types(); ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
      Handle h = Get1IndResource(type, i);
      if (!h) continue;
      static Str255 name;
      SInt16 id = 0;
      GetResInfo(h, &id, nullptr, name);
      volatile char sink = 0;
      for (Size k = 0; k < GetHandleSize(h); ++k) sink = char(sink + (*h)[k]);
    }
  }
  CloseResFile(ref);
  return 0;
}
