/*
 * Keeps the application name in one static buffer whose length byte doubles as its state: zero
 * means no name is held. The getter then fills the buffer from the program's file name, and later
 * reads return it unchanged until a set or reset. Setting a nil or empty name therefore acts like
 * a reset.
 */
#include "macshim/osutils/LowMem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "macshim/textutils/MacRoman.h"
#include "win/kernel.h"

namespace macshim {
namespace {

constexpr size_t kApNameMax = 31;
Str31 curApName;

// "/path/to/Program.exe" -> "Program" in Mac Roman ('?' for a character it lacks), cut to 31 characters.
std::string ProgramName() {
  char module[1024];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  std::string name(module, n);
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.find_last_of('.');
  // A dot in first place stays, so ".tool" does not become an empty name.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  std::string macName;
  Utf8ToMacRoman(name, &macName);
  macName.resize(std::min(macName.size(), kApNameMax));
  return macName;
}

}  // namespace

void ResetLowMem() { curApName[0] = 0; }

}  // namespace macshim

StringPtr LMGetCurApName() {
  using macshim::curApName;
  if (curApName[0] == 0) {
    std::string name = macshim::ProgramName();
    curApName[0] = UInt8(name.size());
    std::memcpy(curApName + 1, name.data(), name.size());
  }
  return curApName;
}

void LMSetCurApName(ConstStr255Param name) {
  using macshim::curApName;
  size_t length = name ? std::min<size_t>(name[0], macshim::kApNameMax) : 0;
  curApName[0] = UInt8(length);
  if (length) std::memcpy(curApName + 1, name + 1, length);
}
