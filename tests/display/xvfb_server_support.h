// An Xvfb server of a test's own, on a display number it picks itself (-displayfd), ended with the test;
// commands (xdotool, xwd) run on its display.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace test {

class XvfbServer {
 public:
  // False with the reason when the server does not start; its log goes into the folder.
  bool Start(const std::filesystem::path& folder, std::string* why);
  void Stop();
  ~XvfbServer() { Stop(); }
  const std::string& Display() const { return display_; }
  // Starts ./tembrel of the program folder on the display; its debug log, standard error and output go
  // into debug.txt, errors.txt and output.txt of `logs`. The child's process id (-1: not started).
  pid_t StartProgram(const std::filesystem::path& program, const std::filesystem::path& logs) const;
  // Runs a shell command of the test's own on the display (at most 20 seconds); its output.
  std::string Run(const std::string& command) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Waits up to `seconds` for the condition, looking every 50 ms; the condition's last answer.
bool WaitFor(const std::function<bool()>& condition, int seconds);

}  // namespace test
