// What the clipboard's files share among themselves.
#pragma once
#include <string>

#include "win/clipboard.h"

namespace win {

// True for a global block that GlobalAlloc made and GlobalFree has not freed.
bool IsGlobalBlock(HGLOBAL block);

// CF_TEXT (Windows-1252, CR LF, up to its NUL or `size`) as the desktop takes text: UTF-8 with LF line ends.
std::string ClipboardTextToUtf8(const char* text, size_t size);
// The desktop's UTF-8 text as CF_TEXT without its NUL: Windows-1252 ('?' for what the code page lacks and for
// malformed bytes), each line end that is not already CR LF made one.
std::string Utf8ToClipboardText(const std::string& utf8);

}  // namespace win
