// mkrsrc as a developer runs it: a description in, a resource file out, and a clear message (with no
// file left behind) when the description is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "macshim/resources/ResourceFormat.h"
#include "resources_fixture.h"

using namespace restest;

namespace {

// Runs the built tool through the shell and returns what it printed. The pipe carries standard
// output only, so 2>&1 adds the error messages.
std::string RunMkrsrc(const std::string& arguments, int* status) {
  std::string command = std::string(TEMBREL_BINARY_DIR) + "/tools/mkrsrc " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose waits for the tool and gives its raw status. If the pipe could not be opened or the
  // tool did not exit normally, the caller gets -1.
  int raw = pipe ? pclose(pipe) : -1;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

}  // namespace

TEST_F(ResourceVolume, MkrsrcCompilesAFileAndRefusesABadOne) {
  WriteFile("alert.r", "resource 'ALRT' 500 { alert 40 40 140 400 ditl 500 stages 0 }\n"
                       "resource 'DITL' 500 { items { button 70 300 90 360 \"OK\" statictext 10 60 60 350 \"^0\" } }\n");
  int status = -1;
  std::string output = RunMkrsrc(PathOf("alert.r") + " -o " + PathOf("alert.rsrc"), &status);
  EXPECT_EQ(status, 0) << output;
  std::vector<macshim::ResourceEntry> entries;
  EXPECT_EQ(macshim::ParseResourceImage(ReadFile("alert.rsrc"), &entries, nullptr), noErr);
  EXPECT_EQ(entries.size(), 2u);

  WriteFile("bad.r", "resource 'DATA' 1 {\n  int16 70000\n}\n");
  output = RunMkrsrc(PathOf("bad.r") + " -o " + PathOf("bad.rsrc"), &status);
  EXPECT_EQ(status, 1);
  // The whole output is compared, so the message must start with the description's path and be the
  // only line.
  EXPECT_EQ(output, PathOf("bad.r") + ": line 2: 70000 does not fit 16 bits\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("bad.rsrc")));

  // Wrong usage exits with 2, which sets it apart from a bad description, which exits with 1.
  RunMkrsrc("", &status);
  EXPECT_EQ(status, 2);
}
