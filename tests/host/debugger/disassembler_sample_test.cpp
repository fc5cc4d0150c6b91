// The sample application built by the assembler, listed routine by routine, reads back as the
// instructions of its sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/debugger/symbol_test_support.h"
#include "assembler/assembler.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/traps/trap_table.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "support/code_builder.h"
#include "support/files.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

// Goes two levels up from the fixtures path: a/tests/fixtures leads to a/examples.
const fs::path kExamples = fs::path(TEMBREL_FIXTURES).parent_path().parent_path() / "examples";

using testsupport::ReadFileBytes;

// The cast to uint8_t keeps bytes above 0x7F from reaching UpperAsciiChar as negative values.
std::string Upper(std::string text) {
  for (char& c : text) c = char(UpperAsciiChar(uint8_t(c)));
  return text;
}

// Empty text gives no parts and a trailing separator adds none, but two separators in a row give
// an empty part between them.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// A source instruction: its mnemonic and its operands as written.
struct SourceInstruction {
  // Stored in upper case by ReadRoutines, while operands keep the case of the source.
  std::string mnemonic;
  std::vector<std::string> operands;
};
struct Routine {
  std::string name;
  std::vector<SourceInstruction> code;
  std::map<std::string, size_t> localLabels;  // "1$" -> index of the instruction it labels
};

// The routines of a source file: each starts at a global label on an instruction and ends at the next
// global label or at data.
std::vector<Routine> ReadRoutines(const fs::path& path) {
  // Matched against the upper-cased operation word. Any of these closes the open routine, with or
  // without a label.
  static const char* const kDirectives[] = {"SEARCH", "RADIX", "S255", "EVEN", "LWORD", "BLKB"};
  std::vector<Routine> routines;
  bool open = false;
  std::string text = ReadFileBytes(path);
  // A CR LF pair becomes two line ends; the empty line between them has no operation and is
  // skipped below.
  for (char& c : text) if (c == '\r') c = '\n';
  for (std::string line : Split(text, '\n')) {
    line = line.substr(0, line.find(';'));
    std::string label;
    // Text in the first column must be a label with a colon, otherwise the whole line is dropped.
    // "MAIN:: MOV #1,R0" gives the label "MAIN" and leaves " MOV #1,R0", since a run of colons is
    // skipped.
    if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      label = line.substr(0, colon);
      const size_t rest = line.find_first_not_of(':', colon);
      line = rest == std::string::npos ? "" : line.substr(rest);
    }
    std::istringstream words(line);
    std::string op, operands;
    // Operands are read as one word, so they must be written without blanks: anything after a
    // blank is lost.
    words >> op >> operands;
    bool directive = false;
    for (const char* d : kDirectives) directive |= Upper(op) == d;
    const bool global = !label.empty() && label.find('$') == std::string::npos;
    // A global label alone on its line also closes the routine, and instructions after it are
    // ignored until a global label shares a line with one.
    if (directive || (global && op.empty())) open = false;
    if (op.empty() || directive) continue;
    if (global) {
      routines.push_back({label, {}, {}});
      open = true;
    }
    if (!open) continue;
    Routine& routine = routines.back();
    // The size before the push is the index of the instruction about to be added, so a recorded
    // label always points at an existing entry. A local label with no instruction on its line
    // never gets here.
    if (!label.empty() && !global) routine.localLabels[label] = routine.code.size();
    routine.code.push_back({Upper(op), operands.empty() ? std::vector<std::string>{} : Split(operands, ',')});
  }
  return routines;
}

class SampleListing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build writes its output into the default folder, so it works on a copy and leaves the
    // examples untouched.
    for (const auto& entry : fs::directory_iterator(kExamples))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), folder_.path() / entry.path().filename());
    test::ResetLayers();
    bridge::InstallTrapHandlers();  // and the trap and callback names
    bridge::InstallCallbackHandlers();
    macshim::SetDefaultFolder(folder_.path().string());
  }
  void TearDown() override {
    test::ResetLayers();
  }
  testsupport::TemporaryFolder folder_;
};

TEST_F(SampleListing, EveryRoutineDisassemblesBackToItsSourceInstructions) {
  // Names the project to build; the results are read back as sample.bin and sample.map.
  ParseCursor = "sample";
  assembler::BuildProject();
  const std::string image = ReadFileBytes(folder_.path() / "sample.bin");
  const std::string map = ReadFileBytes(folder_.path() / "sample.map");
  ASSERT_FALSE(image.empty());
  // Guards the copy below, which would otherwise run past the image area.
  ASSERT_LE(image.size(), test::kImageAreaSize);
  std::memcpy(test::ImageArea(), image.data(), image.size());
  vm::ObjectCodeStart = vm::HostAddress(test::ImageArea());
  vm::ObjectCodeEnd = vm::ObjectCodeStart + uint32_t(image.size());
  // One byte more than the map, so that the NUL from c_str() is copied too.
  Handle mapHandle = NewHandle(Size(map.size() + 1));
  std::memcpy(*mapHandle, map.c_str(), map.size() + 1);
  SetSymbolMap(mapHandle);

  int routinesSeen = 0;
  for (const char* file : {"SAMPLE.MAC", "MATH.MAC"}) {
    for (const Routine& routine : ReadRoutines(kExamples / file)) {
      SCOPED_TRACE(routine.name);
      uint32_t offset;
      ASSERT_EQ(FindSymbolValue(routine.name.c_str(), &offset), 1);
      ListBase = vm::ObjectCodeStart + offset;
      BuildListing();
      // The listing runs from the symbol to the next one, so equal counts mean no instruction was
      // split, merged or missed. The loop and the label lookup index ListLines on the strength of
      // this.
      ASSERT_EQ(size_t(ListLineCount), routine.code.size());
      for (size_t i = 0; i < routine.code.size(); ++i) {
        const SourceInstruction& source = routine.code[i];
        ClearTypeLine();
        FormatListingLine(int32_t(i));
        // The line: offset, ": ", the mnemonic from column 18, the operands after it.
        const std::string line = TypeLine.text;
        // Makes substr(18) valid and leaves at least one character for the mnemonic.
        ASSERT_GT(line.size(), 18u) << line;
        std::istringstream words(line.substr(18));
        std::string mnemonic, operands;
        words >> mnemonic >> operands;
        EXPECT_EQ(Upper(mnemonic), source.mnemonic) << line;
        std::vector<std::string> shown = operands.empty() ? std::vector<std::string>{} : Split(operands, ',');
        // Stops before the loop below could index past the shorter operand list.
        ASSERT_EQ(shown.size(), source.operands.size()) << line;
        for (size_t k = 0; k < shown.size(); ++k) {
          const std::string& written = source.operands[k];
          std::string expected = written;
          if (auto local = routine.localLabels.find(written); local != routine.localLabels.end()) {
            // A label on the instruction 0x10 bytes after the base is expected as "00000010".
            expected = test::Hex8(ListLines[local->second] - ListBase);  // branch targets count from the base
          } else if (source.mnemonic == "OS%FUNCTION") {
            // The source gives the trap as a decimal number, while the listing shows its name from
            // the installed table.
            expected = bridge::FindTrapName(std::stoi(written));
          } else if (source.mnemonic == "CALLBACK") {
            expected = bridge::FindCallbackName(std::stoi(written));
          } else if (written == "SP") {
            // The stack pointer is register 7, and the listing uses the numbered name.
            expected = "R7";
          } else if (uint32_t a, b; written != shown[k] && FindSymbolValue(written.c_str(), &a) == 1 &&
                                      FindSymbolValue(shown[k].c_str(), &b) == 1 && a == b) {
            expected = shown[k];  // two labels of one address: the map's first one is shown
          } else if (written[0] == '#' && shown[k] != written) {
            // For example, "#16" in the source is expected as "#00000010". An immediate that is
            // already shown as written skips this conversion.
            expected = "#" + test::Hex8(uint32_t(std::stoul(written.substr(1))));  // RADIX 10
          }
          EXPECT_EQ(shown[k], expected) << line;
        }
      }
      ++routinesSeen;
    }
  }
  // Without this count the test would pass even if ReadRoutines found nothing to compare.
  EXPECT_EQ(routinesSeen, 5);  // START, MAIN, REPORT, FIB, PRIMES
}

}  // namespace
