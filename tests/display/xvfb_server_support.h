// An Xvfb server of a test's own, on a display number it picks itself (-displayfd), ended with the test;
// commands (xdotool, xwd) run on its display.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace test {

class XvfbServer {
 public:
  // False with the reason when the server does not start; its log goes into the folder.
  bool Start(const std::filesystem::path& folder, std::string* why);
  void Stop();
  ~XvfbServer() { Stop(); }
  const std::string& Display() const { return display_; }
  // Runs a shell command of the test's own on the display (at most 20 seconds); its output.
  std::string Run(const std::string& command) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test
