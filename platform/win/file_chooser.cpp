/*
 * Forwards chooser requests to the installed procedure, and matches file names against wildcard
 * patterns by recursing at each star.
 */
#include "win/file_chooser.h"

#include <cctype>

namespace win {
namespace {
FileChooserProc installed = nullptr;

bool Match(const char* name, const char* pattern) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      // The star takes no characters at first, then one more each turn: "*.txt" against "a.txt"
      // fails at "a.txt" and succeeds at ".txt".
      for (const char* rest = name;; ++rest) {
        if (Match(rest, pattern + 1)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && std::tolower(uint8_t(*pattern)) != std::tolower(uint8_t(*name))) return false;
  }
  return !*name;
}
}  // namespace

void SetFileChooser(FileChooserProc chooser) { installed = chooser; }

bool RunFileChooser(const ChooserRequest& request, ChooserListener* listener, ChooserAnswer* answer) {
  *answer = ChooserAnswer();
  return installed && installed(request, listener, answer);
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(name.c_str(), pattern.c_str());
}

}  // namespace win
