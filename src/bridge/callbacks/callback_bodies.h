// The bodies of the host callbacks that belong to the bridge itself: thin wrappers around the Toolbox
// stand-in's Windows extensions, the bridge's small routines and stubs, and the routines that read the
// object code's records (QuickDraw and low-memory globals, type and creator, marks, the print loop).
// Pointers point into the object code's memory; arguments come in the order the object code pushes them.
#pragma once
#include <cstdint>

#include "bridge/callbacks/file_types.h"  // TypeCreatorForExtension
#include "macshim/files/Files.h"
#include "macshim/menus/Menus.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/windows/Windows.h"

namespace bridge {

// ---- Wrappers around the stand-in's extensions ------------------------------------------------------------
void XFormMacRectToWin(Rect* rectangle);
void NotifyWindowClipChange(WindowPtr window);
void NotifyClipChange(void* argument);
// Answers a system question through the system-information service.
int32_t GestaltForWindows(const char* key, int32_t length, void* result);
// Opens a document with its program, the Mac window's Windows window as the owner: the shell's result.
int32_t ShellOpenFromWindow(WindowPtr window, const char* path);
// The Windows folder (at most 255 characters) as a length-prefixed string in a 256-byte buffer.
void GetWindowsFolderName(unsigned char* name);
// Replaces a file's name (length-prefixed, in a 256-byte buffer) by its long name on that volume, in
// place; the name is left as it is when the file cannot be found.
void DosNameToLongName(int16_t volume, unsigned char* name);
// Sets a dialog item's text of any length from `length` characters; nothing when no memory is left.
void SetLongItemText(Handle item, const char* text, int32_t length);
void SetUpWintelDialog();
void SwapDoubleBytes(void* value);
void SwapBytesGeneral(void* data, uint16_t size, int32_t count, const char* layout);
void SwapBytesToBigEndian(void* data, uint16_t size, int32_t count, const char* layout);
int16_t MakeFSpecFromName(int16_t volume, const char* name, FSSpec* spec);
int16_t MakeHFSpecFromName(const char* name, int16_t volume, int32_t dirID, FSSpec* spec);
void FullPathToSpec(const char* path, FSSpec* spec);
int32_t GetDirIDFromPath(const char* path, int16_t* volume, int32_t* dirID);
int32_t FoldPixMapImage(void* first, void* second, uint16_t how);
int32_t ExchangeSystemValue(uint16_t set, uint16_t which, int32_t value);
uint16_t AnsiToMacText(const void* source, void* destination, uint16_t length);
uint16_t MacToAnsiText(const void* source, void* destination, uint16_t length);
uint16_t GetModifierKeys();
void SetMinWindowSize(uint16_t width, uint16_t height);
void EnableAppWindows(void* except);
void DisableAppWindows(void* except);
void AddResFontsToMenu(MenuRef menu);
// (0, 0, height, width) of the application window.
void GetMainScreenRect(Rect* rectangle);

// ---- Small routines and stubs ---------------------------------------------------------------------------------
// Keeps an object-code procedure that nothing calls.
void StoreWinMinMaxProc(uint32_t procedure);
uint32_t KeptWinMinMaxProc();
// Ends the program at once.
[[noreturn]] void ExitToShellNow();
// The host address of the shared variable at a VM address (0x800000 + 8 k), nil for any other address.
void* SharedVariableAddress(uint32_t address);

// The network-running flag: 1 from the start, cleared by NetQuitStub, read by NetEventLoopStub.
int32_t NetOpenSessionStub(uint32_t argument);
void NetCloseSessionStub(uint32_t argument);
void NetCommandResponseStub(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
void StartListeningStub(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
void CheckServerDataStub();
void PokePacketStatementStub(uint32_t a, uint32_t b);
uint32_t NetEventLoopStub();
void NetQuitStub();
void NetShutdownStub();
int32_t GetFilePermissionsStub(uint32_t file);
void SetFilePermissionsStub(uint32_t file, uint32_t permissions);
int32_t HTTPGetFileStub(uint32_t a, uint32_t b, uint32_t c);
void HTTPSetTimeoutStub(uint32_t seconds);
void HTTPLogonStub(uint32_t user, uint32_t password);
void HTTPSetUserAgentStub(uint32_t agent);
uint32_t CheckScrollWheelStub();
void ExecuteAppleScriptStub(uint32_t a, uint32_t b, uint32_t c);
int32_t CreateAliasFileStub(uint32_t a, uint32_t b);
void WindowModifiedStub(uint32_t window, uint32_t modified);

// ---- Routines over the object code's records ----------------------------------------------------------------
// Records in the object code's memory may lie at any byte.
// Fills the object code's QuickDraw globals record: randSeed at 76, screenBits at 80, arrow at 94, the
// patterns dkGray, ltGray, gray, black, white at 162..194 and thePort at 202.
void FillQDGlobals(uint8_t* record);
// The host variable that stands for the classic low-memory global at `address`, nil for one the host
// does not keep. Ticks (362) and Time (524) are brought up to date at each call.
void* LowMemoryGlobalAddress(uint32_t address);
// Keep the debugger's stack-crawl depth aside, and put it back.
void SuspendStackCrawl();
void RestoreStackCrawl();
// The Luhn check of a NUL-terminated digit text: 0 when it passes; 1 when it fails, the text is empty
// or it holds anything but the digits 0-9.
uint16_t ValidateCardNumber(const char* digits);
// Prints the pages of a print session from its first page to the smaller of its last page and
// `lastPage`, calling object-code hook 27 with the page's port and number for each: the first error
// status, 0 on success. The page format's resolution is 72 x 72 afterwards, whatever happened.
int32_t RunPrintLoop(void* session, void* settings, void* format, uint32_t lastPage);
// Replaces the items from 3 on of menu `menuID` by the names of the first `count` marks "//[--name--]"
// of a TextEdit record's text (at most 30 characters each), and puts each mark's offset into `offsets`.
void ScanMarksIntoMenu(TEHandle text, int16_t menuID, int16_t* offsets, int32_t count);
// Draws text in a rectangle with TETextBox, left-aligned, when the rectangle is not empty; the last two
// arguments are not read.
void DrawTextBox(const Rect* box, const char* text, int32_t length, uint32_t ignored1, uint16_t ignored2);
// Makes an item the parent of the submenu with that id.
void SetItemSubMenuID(MenuRef menu, uint16_t item, uint16_t subMenuID);
// out := the smallest rectangle holding a and b (signed 16-bit sides), with no rule for empty ones.
void UnionRectsPlain(const Rect* a, const Rect* b, Rect* out);

// The bridge's own callback state back to the program's start.
void ResetCallbackBodies();

}  // namespace bridge
