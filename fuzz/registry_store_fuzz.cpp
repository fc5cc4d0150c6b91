// The registry store as a file from outside (another program's, a damaged disk's): whatever the file
// holds, the registry calls answer or fail, never crash; a file that is not a store is left as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "services/registry.h"

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tembrel-fuzz-registry-" + std::to_string(getpid()) + ".db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  setenv("TEMBREL_REGISTRY", path.c_str(), 1);
  win::ResetRegistry();
  static char buffer[4096];
  const char* const paths[] = {"HKCU\\Software\\Tembrel:", "HKCU\\Software", "HKCU\\Software\\Tembrel:Version",
                               "HKLM\\Software:<DEFAULT>"};
  bool anyAnswer = false;
  for (const char* p : paths) anyAnswer |= ReadRegistryValue(p, int32_t(std::strlen(p)), buffer, sizeof buffer) >= 0;
  win::ResetRegistry();
  // A file every call refused is one the store could not read: it must be as it was.
  if (!anyAnswer && size >= 100 && std::memcmp(data, "SQLite format 3", 16) != 0 &&
      ReadAll(path) != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  return 0;
}
