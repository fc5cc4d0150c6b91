// The callback bodies that reach the Toolbox stand-in's Windows extensions, most of them thin, some doing
// a little more around them: the long name of a file, a long dialog item text, the Windows folder, the
// shell's open from a window, the main screen's rectangle.
#include <cstring>

#include "bridge/callbacks/callback_bodies.h"
#include "macshim/byteorder/ByteSwap.h"
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/Debugging.h"
#include "macshim/session/CodePages.h"
#include "macshim/session/Session.h"
#include "macshim/windows/ShimWindows.h"
#include "services/file_dialogs.h"
#include "services/shim_settings.h"
#include "services/system_information.h"

namespace bridge {

void XFormMacRectToWin(Rect* rectangle) { Shim_XFormToQDRect(rectangle); }
void NotifyWindowClipChange(WindowPtr window) { Shim_ClipRgnChange(window); }
void NotifyClipChange(void* argument) { Shim_ClipRgnChange(argument); }

int32_t GestaltForWindows(const char* key, int32_t length, void* result) {
  return GetWindowsGestalt(key, length, result);
}

int32_t ShellOpenFromWindow(WindowPtr window, const char* path) {
  return ShellOpenDocument(Shim_GethWnd(window), path);
}

// Writes the folder path as a length-prefixed string with no NUL after it, so the caller's buffer
// needs room for 256 bytes.
void GetWindowsFolderName(unsigned char* name) {
  char path[256] = {};
  int32_t length = GetWindowsFolderPath(path, 255);
  // The clamp keeps the length byte and the copy in step. A negative length would turn into a huge
  // size_t in the memcpy, and 300 would be stored as 44 in the single byte; they become 0 (an
  // empty name) and 255.
  length = length < 0 ? 0 : length > 255 ? 255 : length;
  name[0] = uint8_t(length);
  std::memcpy(name + 1, path, size_t(length));
}

// The name is made NUL-terminated in a buffer of its own: a 255-character name fills the caller's 256
// bytes, which have no room for the NUL.
void DosNameToLongName(int16_t volume, unsigned char* name) {
  char shortName[256];
  std::memcpy(shortName, name + 1, name[0]);
  shortName[name[0]] = 0;
  FSSpec spec;
  // A failure here or in the next call leaves the caller's name as it was, so the short name stays
  // in use.
  if (Shim_FSpec(volume, shortName, &spec) != noErr) return;
  char longPath[256];
  if (Shim_MacGetLongPathName(&spec, longPath, sizeof longPath) != noErr) return;
  // Only the part after the last slash is kept: "C/Dir/Long Name.txt" gives "Long Name.txt" with a
  // length byte of 13. A path without a slash is taken whole.
  const char* slash = std::strrchr(longPath, '/');
  const char* leaf = slash ? slash + 1 : longPath;
  const size_t length = strnlen(leaf, 255);
  name[0] = uint8_t(length);
  std::memmove(name + 1, leaf, length);
}

// Hands the text over in a temporary handle that this function owns and disposes of once the shim
// call returns. A negative length or a failed allocation leaves the item's text unchanged.
void SetLongItemText(Handle item, const char* text, int32_t length) {
  if (length < 0) return;
  // The extra byte holds the NUL written below, which the length passed to the shim does not
  // count.
  Handle copy = NewHandle(length + 1);
  if (!copy) return;
  char* bytes = copy->get();
  // With a length of 0 the text pointer is not read, and the item receives an empty string.
  if (length > 0) std::memcpy(bytes, text, size_t(length));
  bytes[length] = 0;
  Shim_SetBigIText(item, copy, int16_t(length));
  DisposeHandle(copy);
}

void SetUpWintelDialog() {}
void SwapDoubleBytes(void* value) { Shim_ByteSwapDOUBLE(value); }
void SwapBytesGeneral(void* data, uint16_t size, int32_t count, const char* layout) {
  Shim_ByteSwap(1, data, size, count, layout);
}
// Differs from SwapBytesGeneral only in the first argument, 0 in place of 1; size, count and
// layout mean the same in both.
void SwapBytesToBigEndian(void* data, uint16_t size, int32_t count, const char* layout) {
  Shim_ByteSwap(0, data, size, count, layout);
}
int16_t MakeFSpecFromName(int16_t volume, const char* name, FSSpec* spec) { return Shim_FSpec(volume, name, spec); }
// The name comes before the volume here, the reverse of MakeFSpecFromName, so the two argument
// lists cannot be interchanged.
int16_t MakeHFSpecFromName(const char* name, int16_t volume, int32_t dirID, FSSpec* spec) {
  return Shim_HFSpec(name, volume, dirID, spec);
}
void FullPathToSpec(const char* path, FSSpec* spec) { Shim_FullPathToFSSpec(path, spec); }
int32_t GetDirIDFromPath(const char* path, int16_t* volume, int32_t* dirID) {
  return Shim_DirIDFromPath(path, volume, dirID);
}
int32_t FoldPixMapImage(void* first, void* second, uint16_t how) { return Shim_FoldPixMap(first, second, how); }
int32_t ExchangeSystemValue(uint16_t set, uint16_t which, int32_t value) { return Shim_SystemValue(set, which, value); }
uint16_t AnsiToMacText(const void* source, void* destination, uint16_t length) {
  return Shim_AnsiToMacBuf(source, destination, length);
}
uint16_t MacToAnsiText(const void* source, void* destination, uint16_t length) {
  return Shim_MacToAnsiBuf(source, destination, length, 1);
}
uint16_t GetModifierKeys() { return Shim_GetCurrentModifiers(); }
void SetMinWindowSize(uint16_t width, uint16_t height) { Shim_SetMinWinSize(int16_t(width), int16_t(height)); }
// Shares its shim call with DisableAppWindows; the second argument alone tells them apart, 1 here
// and 0 there.
void EnableAppWindows(void* except) { Shim_EnableWindowsEx(except, 1, 0, 0); }
void DisableAppWindows(void* except) { Shim_EnableWindowsEx(except, 0, 0, 0); }
void AddResFontsToMenu(MenuRef menu) { Shim_AddResFontMenu(menu, 0); }
void GetMainScreenRect(Rect* rectangle) { *rectangle = Shim_GetAppWinRect(); }

}  // namespace bridge
