// Running another program from a test, without a shell.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Runs the program (found on PATH) with these arguments; true when it exits with 0.
bool RunProgram(std::vector<std::string> command);

// What a shell command of the test's own printed and how it ended.
struct Outcome {
  int exitCode = -1;    // 128 + the signal when a signal ended it; -1 when it did not start
  std::string output;  // whatever the command sends to its standard output (add 2>&1 for errors too)
};
Outcome RunShellCommand(const std::string& command);

}  // namespace testsupport
