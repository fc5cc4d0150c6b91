#include "win/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace win {
namespace {
int outputFd = -1;  // -1: not chosen yet; then standard error or the file
bool recording = false;
bool recordingEcho = false;
std::vector<std::string> recorded;

int OutputFd() {
  if (outputFd < 0) {
    outputFd = 2;
    if (const char* path = std::getenv("TEMBREL_DEBUG_OUTPUT"); path && *path) SetDebugOutputFile(path);
  }
  return outputFd;
}
}  // namespace

bool SetDebugOutputFile(const std::string& path) {
  if (outputFd > 2) close(outputFd);
  outputFd = 2;
  if (path.empty()) return true;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  outputFd = fd;
  return true;
}

void RecordDebugOutput(bool on, bool echo) {
  recording = on;
  recordingEcho = echo;
}

const std::vector<std::string>& RecordedDebugOutput() { return recorded; }
void ClearRecordedDebugOutput() { recorded.clear(); }
}  // namespace win

void OutputDebugStringA(const char* text) {
  if (!text) return;
  if (win::recording) {
    win::recorded.emplace_back(text);
    if (!win::recordingEcho) return;
  }
  // One write per text keeps lines whole; no stdio buffer is left behind at an abrupt exit.
  size_t left = std::strlen(text);
  int fd = win::OutputFd();
  while (left > 0) {
    ssize_t n = write(fd, text, left);
    if (n <= 0) break;
    text += n;
    left -= size_t(n);
  }
}
