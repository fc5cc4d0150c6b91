/*
 * Runs whole builds from source text in memory and gathers what they leave for the tests to
 * compare. Assemble resets the assembler, feeds it the files in order, links, and copies the
 * buffers and counters into a Result. The build log is global state shared by all builds, so it is
 * emptied before a build and taken after it.
 */
#include "assembler/test_harness.h"
#include <cstdio>
#include <cstring>
#include "assembler/internals.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"

namespace host {
extern Handle ListText;
}

namespace asmtest {

bool Result::HasLine(const std::string& fragment) const {
  for (const auto& line : log)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

std::string Result::Errors() const {
  std::string out;
  // Only lines that begin with "FILE " or "#" count as errors; rfind at position 0 tests the
  // prefix alone.
  for (const auto& line : log)
    if (line.rfind("FILE ", 0) == 0 || line.rfind("#", 0) == 0) out += line + "\n";
  return out;
}

std::vector<std::string> TakeBuildLog() {
  std::vector<std::string> lines;
  if (!host::ListText) return lines;
  Size n = GetHandleSize(host::ListText);
  std::string text(*host::ListText, size_t(n));
  DisposeHandle(host::ListText);
  // Clearing the handle makes the next call return an empty list instead of touching freed memory.
  // The text was copied out before the disposal.
  host::ListText = nullptr;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++)
    if (text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return lines;
}

Result Assemble(const std::vector<Source>& files) {
  using namespace assembler;
  TakeBuildLog();
  ResetAssembler();
  StartBuild();
  BeginProjectHeader(uint16_t(files.size()));
  // A fatal error stops the remaining files, but the link and the clean-up below still run.
  for (size_t i = 0; i < files.size() && !FatalErrorCount; i++) {
    unsigned char name[256];
    name[0] = (unsigned char)files[i].first.size();
    memcpy(name + 1, files[i].first.data(), name[0]);
    AssembleSourceFile(name, int(i), files[i].second.c_str());
  }
  LinkBuild();
  Result result;
  // Buffers and counters are copied before EndBuild, and the log is taken after it so that its
  // lines are included.
  if (BinaryBuffer) result.image.assign(BinaryBuffer, BinaryBuffer + BinaryPos);
  if (MapBuffer) result.map.assign(reinterpret_cast<char*>(MapBuffer), MapPos);
  if (Store) result.store.assign(Store, Store + StorePos);
  result.errors = BuildErrorCount;
  result.fatal = FatalErrorCount;
  EndBuild();
  result.log = TakeBuildLog();
  return result;
}

Result Assemble(const std::string& text) { return Assemble({{"T.MAC", text}}); }

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Room for a space, two digits and the terminating zero.
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    out += b;
  }
  return out;
}

}  // namespace asmtest
