// The desktop's clipboard and the Windows stand-in's: on X11 through the selection of a connection of the
// back end's own (text and images, x11_clipboard.h), elsewhere through SDL's text clipboard. Pictures go
// out as PNG and come in from PNG, through libpng, each side at most win::kMaxDibSide pixels.
#include <SDL2/SDL.h>

#include <string>

#include "display/display_internal.h"
#include "display/x11_clipboard.h"
#include "macshim/quickdraw/Screen.h"
#include "win/clipboard.h"
#include "win/gdi.h"
#include "win/trace.h"

namespace display::detail {
namespace {

std::string offeredText;  // the text of the content being published, until its picture follows

void PublishSdlText(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }
const win::DesktopClipboard kSdlClipboard{PublishSdlText};

std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& dib) {
  win::DibLayout layout;
  if (dib.empty() || !win::MeasureDib(dib.data(), dib.size(), &layout, nullptr)) return {};
  macshim::PngImage image;
  image.width = layout.width;
  image.height = layout.height;
  image.pixels = win::DibPixels(dib.data(), layout);
  std::vector<uint8_t> png;
  return macshim::EncodePngBytes(image, &png) ? png : std::vector<uint8_t>{};
}

void StashX11Text(const std::string& utf8) { offeredText = utf8; }
void OfferX11Content(const std::vector<uint8_t>& dib) { OfferToDesktop({offeredText, DibToPng(dib)}); }
const win::DesktopClipboard kX11Clipboard{StashX11Text, OfferX11Content};

void TakeSdlText() {
  if (!SDL_HasClipboardText()) return;
  char* text = SDL_GetClipboardText();
  if (text && *text) win::ReceiveDesktopText(text);
  SDL_free(text);
}

void TakeImage(const std::vector<uint8_t>& png) {
  macshim::PngImage image;
  std::string why;
  if (!macshim::DecodePngBytes(png.data(), png.size(), win::kMaxDibSide, &image, &why)) {
    DebugTrace("desktop clipboard: image refused: %s", why.c_str());
    return;
  }
  win::ReceiveDesktopImage(win::PixelsToDib(image.pixels.data(), image.width, image.height));
}

}  // namespace

void ConnectClipboard() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string(driver) == "x11" && OpenX11Clipboard()) {
    win::ConnectDesktopClipboard(&kX11Clipboard);
    ServiceDesktopClipboard();
    return;
  }
  win::ConnectDesktopClipboard(&kSdlClipboard);
  TakeSdlText();
}

void DisconnectClipboard() {
  win::ConnectDesktopClipboard(nullptr);
  CloseX11Clipboard();
}

void DesktopClipboardChanged() {
  if (!X11ClipboardOpen()) TakeSdlText();
}

void ServiceDesktopClipboard() {
  DesktopCopy copy;
  if (!ServiceX11Clipboard(&copy)) return;
  if (copy.isImage)
    TakeImage(copy.png);
  else if (!copy.text.empty())
    win::ReceiveDesktopText(copy.text);
}

void AddClipboardPollFd(std::vector<pollfd>& fds) {
  if (X11ClipboardOpen()) fds.push_back({X11ClipboardFd(), POLLIN, 0});
}

}  // namespace display::detail
