// Running another program from a test, without a shell.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Runs the program (found on PATH) with these arguments; true when it exits with 0.
bool RunProgram(std::vector<std::string> command);

}  // namespace testsupport
