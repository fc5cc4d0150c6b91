// Helpers for the assembler's tests: assemble in-memory sources as one project and collect the
// image, the symbol map and the build log.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace asmtest {

struct Result {
  std::vector<uint8_t> image;
  std::string map;
  std::vector<std::string> log;  // lines without their CR
  std::vector<uint8_t> store;    // the object-code store as the build left it
  int errors = 0;
  int fatal = 0;
  bool HasLine(const std::string& fragment) const;
  std::string Errors() const;  // the error lines, one per line, for failure messages
};

using Source = std::pair<std::string, std::string>;  // file name, text

// Assembles the sources in order (file index = position), resolves and links them.
Result Assemble(const std::vector<Source>& files);
// One file named T.MAC.
Result Assemble(const std::string& text);
// The build log so far (lines without CR), emptied.
std::vector<std::string> TakeBuildLog();
std::string Hex(const std::vector<uint8_t>& bytes);  // "01 00 02"

}  // namespace asmtest
