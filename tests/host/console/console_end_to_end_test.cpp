// The program as a person starts it: tembrel in a program folder whose start-up script builds an
// application from source, loads it and runs it; the application logs its lines (seen on standard
// error, where the debug output goes), hands the console a command line, and ends with ExitToShell. Also the ends that go wrong: no image
// to run, a script that hands over to another with "do".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/programs.h"
#include "support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTop = fs::path(TEMBREL_FIXTURES).parent_path().parent_path();
const fs::path kProgram = fs::path(TEMBREL_BINARY_DIR) / "tembrel";

using testsupport::Outcome;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built: build the tembrel target first";
    fs::copy_file(kProgram, folder / "tembrel");
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  // The fixture application: its source, its project list and the machine's instruction macros.
  void CopyFixtureApplication() {
    for (const char* name : {"HELLO.MAC", "hello.\xC2\xB5"}) fs::copy_file(fs::path(TEMBREL_FIXTURES) / "console" / name, folder / name);
    fs::copy_file(kTop / "examples" / "VMOPS.MAC", folder / "VMOPS.MAC");
  }

  // Runs the program in its folder (each folder is an instance of its own) with a time limit; a
  // prefix such as "timeout -s INT 1" wraps it further.
  Outcome Run(const std::string& prefix = "") {
    const std::string command = "cd '" + folder.string() + "' && timeout 120 " + prefix + " ./tembrel 2>&1";
    return testsupport::RunShellCommand(command);
  }

  testsupport::TemporaryFolder temporary;
  fs::path folder = temporary.path();
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(EndToEnd, BuildsLoadsAndRunsAProgramThatLogsAndExits) {
  CopyFixtureApplication();
  WriteFile("DorvatixPC.INI", "enableconsole\r\nbuild hello\r\ntarget hello\r\nrace\r\n");
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "console enabled")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Hello from the fixture")) << run.output;
  EXPECT_TRUE(Contains(run.output, "42")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Goodbye")) << run.output;
  // The program's own "race" through callback 80 is echoed and refused: it runs on and ends once.
  EXPECT_EQ(Count(run.output, "\nrace"), 2u) << run.output;
  EXPECT_EQ(Count(run.output, "Goodbye"), 1u) << run.output;
  EXPECT_TRUE(fs::exists(folder / "hello.bin"));
  EXPECT_TRUE(fs::exists(folder / "hello.map"));
}

// The script's end runs "race" by itself; a script handed over with "do" ends the first one.
TEST_F(EndToEnd, DoHandsOverToAnotherScriptWhoseEndRaces) {
  CopyFixtureApplication();
  WriteFile("DorvatixPC.INI", "enableconsole\r\ndo second.txt\r\ncc never run\r\n");
  WriteFile("second.txt", "build hello\r\ntarget hello\r\n");
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Goodbye")) << run.output;
  EXPECT_FALSE(Contains(run.output, "never run")) << run.output;
}

// A build that fails shows its log, says so on standard error and ends the script before the image
// of an earlier build is loaded or run.
TEST_F(EndToEnd, AFailedBuildEndsTheScriptWithAnError) {
  CopyFixtureApplication();
  WriteFile("DorvatixPC.INI", "build hello\r\ntarget hello\r\n");
  ASSERT_EQ(Run().exitCode, 0);
  ASSERT_TRUE(fs::exists(folder / "hello.bin"));
  std::ofstream(folder / "HELLO.MAC", std::ios::app) << "        NOSUCHWORD R0\r\n";
  WriteFile("DorvatixPC.INI", "enableconsole\r\nbuild hello\r\ntarget hello\r\nrace\r\n");
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "Assembling HELLO")) << run.output;
  EXPECT_TRUE(Contains(run.output, "tembrel: build hello: Build failed: 1 error\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Hello from the fixture")) << run.output;
  EXPECT_FALSE(Contains(run.output, "\ntarget")) << run.output;
}

// Object code that jumps far out of its image faults: the machine stops with the debugger's report
// and the program ends with an error instead of dying of the signal.
TEST_F(EndToEnd, AFaultOfTheObjectCodeEndsTheProgramWithAnError) {
  WriteFile("wild.bin", std::string("\x19\x00\x00\x00\x00\x70", 6));  // JMP to image start + 0x70000000
  WriteFile("wild.map", "");
  WriteFile("DorvatixPC.INI", "target wild\r\nrace\r\n");
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "tembrel: race: Bad Address!!! (access to 0x")) << run.output;
}

// Object code that hands a trap a record in a block it has given back: the trap refuses it, and the
// program ends as for a bad address, naming the trap (the same in the sanitizer build, where reading the
// freed block would have stopped the program on a sanitizer report instead).
TEST_F(EndToEnd, ARecordInAFreedBlockEndsTheProgramNamingTheTrap) {
  fs::copy_file(kTop / "examples" / "VMOPS.MAC", folder / "VMOPS.MAC");
  WriteFile("STALE.MAC",
            "        SEARCH  VMOPS\r\n"
            "        RADIX   10\r\n"
            "START:: LEA     SP,STACKTOP\r\n"
            "        PUSH    #0                      ; NewPtr's result\r\n"
            "        PUSH    #8\r\n"
            "        OS%FUNCTION 394                 ; NewPtr\r\n"
            "        POP     R1\r\n"
            "        PUSH    R1\r\n"
            "        OS%FUNCTION 395                 ; DisposePtr\r\n"
            "        PUSH    R1\r\n"
            "        OS%FUNCTION 75                  ; PaintRect of the freed block\r\n"
            "        OS%FUNCTION 1                   ; ExitToShell\r\n"
            "        BLKB    256\r\n"
            "STACKTOP::\r\n");
  WriteFile("stale.\xC2\xB5", "VMOPS\nSTALE\n");
  WriteFile("DorvatixPC.INI", "build stale\r\ntarget stale\r\nrace\r\n");
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "tembrel: race: Bad Address!!! (PaintRect) (access to 0x")) << run.output;
}

// A quit signal stops object code that never waits for an event.
TEST_F(EndToEnd, AQuitSignalStopsARunningMachine) {
  WriteFile("spin.bin", std::string("\x6D\x00\xFC\xFF", 4));  // BR to itself
  WriteFile("spin.map", "");
  WriteFile("DorvatixPC.INI", "target spin\r\nrace\r\n");
  // The signal comes once the machine runs: start-up alone takes over a second on a busy machine under
  // the sanitizers, and a quit before the race ends the program the ordinary way.
  const Outcome run = Run("timeout --preserve-status -s INT 5");
  EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.output;
  EXPECT_TRUE(Contains(run.output, "tembrel: race: Stopped: the program was asked to quit at code offset 0x0"))
      << run.output;
}

TEST_F(EndToEnd, AMissingImageIsReportedAndTheProgramFails) {
  WriteFile("DorvatixPC.INI", "target missing\r\n");
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, ".LIT or .BIN file (object code) not found")) << run.output;
  EXPECT_TRUE(Contains(run.output, "race: no object code is loaded")) << run.output;
}

// The sample application as `make run` shows it.
TEST_F(EndToEnd, TheSampleApplication) {
  for (const auto& entry : fs::recursive_directory_iterator(kTop / "examples")) {
    const fs::path to = folder / fs::relative(entry.path(), kTop / "examples");
    if (entry.is_directory()) fs::create_directories(to);
    else fs::copy_file(entry.path(), to);
  }
  const Outcome run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Hello from the sample application")) << run.output;
  EXPECT_TRUE(Contains(run.output, "6765")) << run.output;
  EXPECT_TRUE(Contains(run.output, "168")) << run.output;
}

}  // namespace
