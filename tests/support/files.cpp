/*
 * Both directions use binary streams, so no byte is translated on the way.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes with this statement, before the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testsupport
