// The shell's open of a document: the desktop's opener (xdg-open) started with the document as its one
// argument, never through a shell, and reaped later. Only what opening a document means is let through:
// web and mail addresses, and existing regular files that are neither programs nor desktop entries (which
// the opener would run).
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "services/file_dialogs.h"
#include "win/trace.h"

extern char** environ;

namespace services {
namespace {

// The shell's answers: above 32 on success.
constexpr int32_t kOpened = 42, kFileNotFound = 2, kAccessDenied = 5, kNoAssociation = 31;
constexpr size_t kLongestTarget = 4096;

std::vector<pid_t> openers;  // started and not reaped yet

void ReapOpeners() {
  std::erase_if(openers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// "scheme:" at the start: letters, digits, '+', '-', '.' after a first letter (a drive-less Linux path has none).
bool HasScheme(const std::string& text) {
  if (text.empty() || !std::isalpha(uint8_t(text[0]))) return false;
  for (char c : text) {
    if (c == ':') return true;
    if (!std::isalnum(uint8_t(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// What may be opened, and as what argument; 0 when it may, else the shell's failure code.
int32_t CheckTarget(const std::string& target, std::string* argument) {
  if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://") ||
      StartsWithNoCase(target, "mailto:")) {
    *argument = target;
    return 0;
  }
  if (HasScheme(target)) return kAccessDenied;
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return kFileNotFound;
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return kAccessDenied;
  if (target.size() >= 8 && strcasecmp(target.c_str() + target.size() - 8, ".desktop") == 0) return kAccessDenied;
  *argument = target[0] == '-' ? "./" + target : target;  // never read as an option
  return 0;
}

}  // namespace

void ResetShellOpen() {
  for (pid_t pid : openers) waitpid(pid, nullptr, 0);
  openers.clear();
}

}  // namespace services

int32_t ShellOpenDocument(HWND, const char* file) {
  using namespace services;
  ReapOpeners();
  if (!file || !*file) return kFileNotFound;
  const std::string target(file, strnlen(file, kLongestTarget));
  std::string argument;
  if (int32_t refused = CheckTarget(target, &argument)) {
    Trace(TraceChannel::services, "ShellOpenDocument: %s refused (%d)", target.c_str(), refused);
    return refused;
  }
  char program[] = "xdg-open";
  char* arguments[] = {program, argument.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, arguments, environ) != 0) return kNoAssociation;
  openers.push_back(pid);
  return kOpened;
}
