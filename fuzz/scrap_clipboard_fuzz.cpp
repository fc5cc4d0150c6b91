// The scrap from the desktop's clipboard: text the desktop hands over (UTF-8) or a "Mac-PICT" block put
// there by another program, picked by the first byte, read back through the Scrap Manager.
#include <cstring>
#include <string>

#include "target_support.h"
#include "macshim/scrap/Scrap.h"
#include "win/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartInput();
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    if (!OpenClipboard(nullptr)) return 0;
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size())) {
      if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
      GlobalUnlock(block);
      SetClipboardData(RegisterClipboardFormatA("Mac-PICT"), block);
    }
    CloseClipboard();
  } else {
    win::ReceiveDesktopText(bytes);
  }
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) != noErr) return 0;
  for (ScrapFlavorType type : {kScrapFlavorTypeText, kScrapFlavorTypePicture}) {
    Size length = 0;
    if (GetScrapFlavorSize(scrap, type, &length) != noErr || length <= 0) continue;
    static char copy[1 << 16];
    Size count = length < Size(sizeof copy) ? length : Size(sizeof copy);
    GetScrapFlavorData(scrap, type, &count, copy);
  }
  return 0;
}
