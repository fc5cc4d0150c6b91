// The desktop's clipboard on X11, through a connection and a hidden window of its own: the program owns
// the CLIPBOARD selection with what it copied (text as UTF8_STRING and TEXT, a picture as image/png),
// answers other programs' requests (INCR for data larger than one request), and when another program
// takes the selection, reads its image/png or else its text. Apart from the rest of the back end because
// the X headers define names (None, Bool, Status) that clash with ours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace display::detail {

struct DesktopOffer {
  std::string text;          // UTF-8
  std::vector<uint8_t> png;  // empty: no image
};
struct DesktopCopy {
  bool isImage = false;
  std::string text;          // UTF-8
  std::vector<uint8_t> png;
};

// Opens the connection on $DISPLAY; false when there is no X server (SDL then keeps the clipboard).
bool OpenX11Clipboard();
void CloseX11Clipboard();
bool X11ClipboardOpen();
int X11ClipboardFd();  // -1 when closed
// Takes the selection with this content.
void OfferToDesktop(const DesktopOffer& offer);
// Answers what other programs asked; when another program took the selection since, reads what it holds
// into `copy` and returns true.
bool ServiceX11Clipboard(DesktopCopy* copy);

}  // namespace display::detail
