// Font resources of the Windows stand-in: font files added for this process, privately or for the whole
// system, which the Toolbox stand-in's font list takes in when it is rebuilt. Nothing is ever installed
// for the desktop: a "public" font is this program's too, only kept apart from the private ones.
//
// A name without a folder is looked for as Windows looks in its fonts folder: here, the current folder
// and then the system's font folders (/usr/share/fonts, two levels down). A file is taken when FreeType
// opens it; the result of an add is the number of faces it holds.
#pragma once
#include <string>
#include <vector>

#include "win/win_types.h"

enum : DWORD { FR_PRIVATE = 0x10, FR_NOT_ENUM = 0x20 };

int AddFontResourceA(LPCSTR fileName);
int AddFontResourceExA(LPCSTR fileName, DWORD flags, PVOID reserved);
// Undoes one add of the file with the same flags; FALSE when it was not added.
BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD flags, PVOID reserved);

namespace win {
struct AddedFont {
  std::string path;                   // as found
  std::vector<std::string> families;  // one per face, as the file names them
  bool isPrivate = false;
  int adds = 0;  // removes needed before it goes
};
// In the order they were first added.
const std::vector<AddedFont>& AddedFonts();
void ResetFontResources();
}  // namespace win
