/*
 * Sender and receiver both find the path through LocatePath, so they agree on how quotes are read.
 * The sender puts its folder in front of a relative path; the receiver copies the path out and
 * posts it as an event. A first start sends its own command line through the same steps.
 */
#include "host/startup/single_instance.h"

#include <algorithm>
#include <cstring>

#include "host/startup/startup.h"
#include "host/startup/winmain.h"
#include "macshim/appleevents/AppleEvents.h"
#include "win/instance_channel.h"

namespace host {

void PrepareSingleInstance() { win::ShareWindowClass(kFrameWindowClass); }

namespace {
// Where the path lies in a command line: [begin, end), and whether it was quoted.
void LocatePath(const std::string& line, size_t& begin, size_t& end) {
  // A missing closing quote lets the path run to the end of the line. With "a b" x the range is
  // [1, 4), the text a b.
  if (!line.empty() && line[0] == '"') {
    begin = 1;
    end = line.find('"', 1);
    if (end == std::string::npos) end = line.size();
  } else {
    begin = 0;
    end = line.size();
  }
}
}  // namespace

std::string AbsoluteForwardedCommandLine(const char* commandLine, const char* directory) {
  std::string line = commandLine ? commandLine : "";
  size_t begin, end;
  LocatePath(line, begin, end);
  if (begin == end || line[begin] == '/' || !directory || !*directory) return line;
  std::string folder = directory;
  if (folder.back() != '/') folder += '/';
  // Inserting at begin keeps an opening quote in front: "a.dvx" started in /home/u becomes
  // "/home/u/a.dvx".
  return line.substr(0, begin) + folder + line.substr(begin);
}

bool ForwardedPath(const char* data, DWORD length, char* out, int size) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  if (!data || length == 0) return false;
  std::string line(data, strnlen(data, length));  // bounded by the length: the NUL may be missing
  if (line.empty()) return false;
  size_t begin, end;
  LocatePath(line, begin, end);
  size_t n = std::min(end - begin, size_t(size - 1));
  std::memcpy(out, line.data() + begin, n);
  out[n] = 0;
  return true;
}

void PostOpenDocument(const char* path) {
  if (path && *path) macshim::PostOpenDocumentsEvent({path});
}

void PostCommandLineDocuments() {
  const std::string line = AbsoluteForwardedCommandLine(CommandLine, StartDirectory);
  char path[kHostPathMax];
  if (ForwardedPath(line.c_str(), DWORD(line.size() + 1), path, sizeof path)) PostOpenDocument(path);
}

}  // namespace host
