// Helpers for the Windows stand-in's tests: a temporary folder that is removed afterwards, and a
// window procedure that records the messages it gets.
#pragma once
#include <string>
#include <vector>

#include "win/win_types.h"

namespace wintest {
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

struct Message {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
extern std::vector<Message> messages;
// Records every message, then hands it to DefWindowProcA.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::vector<UINT> MessagesFor(HWND hwnd);
}  // namespace wintest
