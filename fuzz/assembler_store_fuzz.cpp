// The assembler's object-code store (a project's .prj file) as a file from outside: whatever it holds,
// the next build either uses it or reports it damaged and assembles every file again, and ends with its
// image written. The input is the store without its closing checksum record, which the target adds, so
// that the records behind the checksum are reached.
#include <cstdint>
#include <fstream>
#include <string>

#include "target_support.h"
#include "textkit/crc32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::ScratchFolder() + "/assembler";
  static const std::string project = fuzz::WriteAssemblerProject(folder);
  std::string store(reinterpret_cast<const char*>(data), size);
  const uint32_t crc = textkit::Crc32(data, uint32_t(size));
  store += std::string("K\0\0\0", 4);
  for (int shift = 0; shift < 32; shift += 8) store += char(crc >> shift);
  std::ofstream(folder + "/" + project + ".prj", std::ios::binary | std::ios::trunc) << store;
  fuzz::BuildAssemblerProject(folder, project);
  return 0;
}
