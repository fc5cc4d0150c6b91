// Clipboard blocks from other programs through the conversion procedure's import: the first byte picks
// the format (CF_DIB, "Mac-PICT", CF_TEXT, or an image/png from the desktop, decoded as the desktop's
// clipboard decodes it and put on the clipboard as CF_DIB), the rest is the block. A picture that comes
// in is drawn into an offscreen world, as a paste would, so the picture reader sees it too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/startup/clipboard_conversion.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "win/clipboard.h"
#include "win/gdi.h"

namespace {

GWorldPtr MakeWorld() {
  GuestPtr<CGrafPort> world = nullptr;
  const Rect bounds{0, 0, 64, 64};
  NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  return world.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GWorldPtr world = MakeWorld();
  if (size < 1 || !world) return 0;
  SetGWorld(world, nullptr);
  const UINT formats[] = {CF_DIB, RegisterClipboardFormatA("Mac-PICT"), CF_TEXT, CF_DIB};
  const UINT format = formats[data[0] % 4];
  const OSType type = format == CF_TEXT ? FourCharCode("TEXT") : FourCharCode("PICT");

  if (data[0] % 4 == 3) {
    macshim::PngImage image;
    // Smaller than the program's limit, so that an image of many millions of pixels stays within the
    // fuzzer's memory limit.
    if (!macshim::DecodePngBytes(data + 1, size - 1, 2048, &image)) return 0;
    win::ReceiveDesktopImage(win::PixelsToDib(image.pixels.data(), image.width, image.height));
    OpenClipboard(nullptr);
  } else {
    OpenClipboard(nullptr);
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size - 1);
    if (size > 1) std::memcpy(GlobalLock(block), data + 1, size - 1), GlobalUnlock(block);
    SetClipboardData(format, block);
  }

  SInt32 length = 0;
  host::ImportClipboard(UInt16(format), nullptr, nullptr, type, &length);
  Handle h = NewHandle(0);
  if (host::ImportClipboard(UInt16(format), nullptr, h, type, &length) == 1 && type == FourCharCode("PICT")) {
    const Rect where{0, 0, 64, 64};
    DrawPicture(reinterpret_cast<PicHandle>(h), &where);
  }
  DisposeHandle(h);
  EmptyClipboard();
  CloseClipboard();
  return 0;
}
