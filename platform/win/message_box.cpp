#include "win/message_box.h"

#include <unistd.h>

namespace win {
namespace {
std::vector<MessageBoxRecord> recorded;

// The answer a person gets by pressing Enter: the default button of the box's button set.
int DefaultAnswer(UINT type) {
  int which = int((type & MB_DEFMASK) >> 8);  // 0, 1 or 2
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return which == 0 ? IDOK : IDCANCEL;
    case MB_ABORTRETRYIGNORE: {
      const int answers[] = {IDABORT, IDRETRY, IDIGNORE};
      return answers[which > 2 ? 0 : which];
    }
    case MB_YESNOCANCEL: {
      const int answers[] = {IDYES, IDNO, IDCANCEL};
      return answers[which > 2 ? 0 : which];
    }
    case MB_YESNO:
      return which == 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL:
      return which == 1 ? IDCANCEL : IDRETRY;
  }
  return IDOK;
}
}  // namespace

const std::vector<MessageBoxRecord>& RecordedMessageBoxes() { return recorded; }
void ClearRecordedMessageBoxes() { recorded.clear(); }
}  // namespace win

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  int answer = win::DefaultAnswer(type);
  win::recorded.push_back({owner, t, c, type, answer});
  std::string line = c + ": " + t + "\n";
  if (write(2, line.data(), line.size()) < 0) {
    // Nothing more can be done about a lost message on a closed standard error.
  }
  return answer;
}
