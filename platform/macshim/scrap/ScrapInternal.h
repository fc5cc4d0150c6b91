// What the Scrap Manager's files share: a flavor, and the link between the scrap and the clipboard.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "macshim/scrap/Scrap.h"

namespace macshim {

struct ScrapFlavor {
  ScrapFlavorType type;
  ScrapFlavorFlags flags;
  std::string bytes;
};

// The clipboard side (ScrapClipboard.cpp). Each call leaves the clipboard closed.
// Empties the clipboard, as a new scrap begins.
void EmptyClipboardForScrap();
// Puts a 'TEXT' or 'PICT' flavor on the clipboard; other types stay in the process.
void ExportFlavorToClipboard(const ScrapFlavor& flavor);
// True when another program changed the clipboard since the scrap last wrote or read it; `flavors` then
// receives what it holds now.
bool ImportChangedClipboard(std::vector<ScrapFlavor>* flavors);
// Forgets what the clipboard held when last seen.
void ResetScrapClipboard();

// Text between the scrap (Mac Roman, CR line ends) and CF_TEXT (Windows-1252, CR LF, NUL-terminated).
std::string MacTextToClipboard(std::string_view mac);
std::string ClipboardTextToMac(std::string_view windows);

}  // namespace macshim
