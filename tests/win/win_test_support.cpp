#include "win_test_support.h"

#include <unistd.h>

#include "win/window_manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wintest {
std::vector<Message> messages;

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tembrel-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  messages.push_back({hwnd, msg, wParam, lParam});
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::vector<UINT> MessagesFor(HWND hwnd) {
  std::vector<UINT> out;
  for (const auto& m : messages) {
    if (m.hwnd == hwnd) out.push_back(m.msg);
  }
  return out;
}
}  // namespace wintest
