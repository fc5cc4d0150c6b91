// Resource descriptions (the resource compiler's text, mkrsrc's input): compiled, and the image read back.
#include <string>
#include <vector>

#include "target_support.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/ResourceFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::string image, error;
  // No folder: a `file` item names nothing that can be read.
  if (!macshim::CompileResources(source, "/nonexistent", &image, &error)) return 0;
  std::vector<macshim::ResourceEntry> entries;
  UInt16 attributes = 0;
  macshim::ParseResourceImage(image, &entries, &attributes);
  return 0;
}
