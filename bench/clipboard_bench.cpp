// Clipboard text figures: 1 MB of text imported (CF_TEXT to 'TEXT') and exported ('TEXT' to CF_TEXT)
// through the conversion procedure's routines, against iconv converting the same bytes in the same run
// (Windows-1252 to Mac Roman and back), each with its line-end pass (CR LF to CR, CR to CR LF). Target:
// both directions at least as fast as iconv.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/startup/clipboard_conversion.h"
#include "macshim/memory/Memory.h"
#include "rate.h"
#include "win/clipboard.h"

using bench::Rate;

namespace {

constexpr size_t kTextBytes = 1 << 20;
volatile size_t sink;

// Lines of words with accented letters, each ended by CR LF, as Windows-1252.
std::string WindowsText() {
  const char* words[] = {"caf\xE9", "na\xEFve", "r\xE9sum\xE9", "\xFC" "ber", "plain", "words", "and", "numbers", "1234"};
  std::string text;
  for (size_t i = 0, column = 0; text.size() < kTextBytes; ++i) {
    const std::string word = words[(i * 7) % 9];
    text += word;
    column += word.size() + 1;
    if (column > 60) {
      text += "\r\n";
      column = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(kTextBytes);
  return text;
}

// iconv over the whole text, then the line ends: what a converter outside the program would do.
size_t IconvImport(iconv_t cd, const std::string& windows, std::string& out) {
  out.resize(windows.size());
  char* in = const_cast<char*>(windows.data());
  char* to = out.data();
  size_t inLeft = windows.size(), outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv(cd, &in, &inLeft, &to, &outLeft);
  size_t n = out.size() - outLeft, w = 0;
  for (size_t r = 0; r < n; ++r) {
    out[w++] = out[r];
    if (out[r] == '\r' && r + 1 < n && out[r + 1] == '\n') ++r;
  }
  return w;
}

size_t IconvExport(iconv_t cd, const std::string& mac, std::string& out) {
  std::string converted(mac.size(), '\0');
  char* in = const_cast<char*>(mac.data());
  char* to = converted.data();
  size_t inLeft = mac.size(), outLeft = converted.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv(cd, &in, &inLeft, &to, &outLeft);
  const size_t n = converted.size() - outLeft;
  out.resize(2 * n + 1);
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    out[w++] = converted[r];
    if (converted[r] == '\r') out[w++] = '\n';
  }
  out[w] = 0;
  return w;
}

}  // namespace

int main() {
  const std::string windows = WindowsText();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, windows.size() + 1);
  std::memcpy(GlobalLock(block), windows.c_str(), windows.size() + 1);
  GlobalUnlock(block);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, block);

  Handle mac = NewHandle(0);
  SInt32 size = 0;
  const double import = Rate([&](int) {
    host::ImportClipboard(CF_TEXT, nullptr, mac, FourCharCode("TEXT"), &size);
    sink = size_t(size);
  });
  HLock(mac);
  const double exported = Rate([&](int) {
    host::ExportClipboard(FourCharCode("TEXT"), mac->get(), &size);
    sink = GlobalSize(GetClipboardData(CF_TEXT));
  });
  const std::string macText(mac->get(), size_t(size));
  CloseClipboard();

  iconv_t toMac = iconv_open("MACINTOSH", "CP1252"), toWindows = iconv_open("CP1252", "MACINTOSH");
  if (toMac == iconv_t(-1) || toWindows == iconv_t(-1)) {
    std::printf("iconv lacks CP1252 or MACINTOSH\n");
    return 1;
  }
  std::string out;
  const double iconvImport = Rate([&](int) { sink = IconvImport(toMac, windows, out); });
  const double iconvExport = Rate([&](int) { sink = IconvExport(toWindows, macText, out); });
  iconv_close(toMac);
  iconv_close(toWindows);

  std::printf("clipboard text import, 1 MB:  %8.1f/s   iconv %8.1f/s   ratio %.2f (target >= 1)\n", import,
              iconvImport, import / iconvImport);
  std::printf("clipboard text export, 1 MB:  %8.1f/s   iconv %8.1f/s   ratio %.2f (target >= 1)\n", exported,
              iconvExport, exported / iconvExport);
  return 0;
}
