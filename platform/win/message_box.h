// Message boxes, headless: the box is written to standard error as "caption: text", recorded for
// tests, and answered with its default button at once, never waiting for a person.
#pragma once
#include <string>
#include <vector>

#include "win/win_types.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace win {
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};
const std::vector<MessageBoxRecord>& RecordedMessageBoxes();
void ClearRecordedMessageBoxes();
}  // namespace win
