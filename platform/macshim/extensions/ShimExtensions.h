// The Toolbox stand-in's Windows extensions that belong to no single manager: file specifications made
// from names and paths, rectangles moved into the main window's coordinates, the application's windows
// enabled or disabled as a whole, the smallest window size, the modifier keys, the font list and font
// menus, long dialog item texts and folded pixel maps.
//
// Paths are the host's (Linux) paths, written in Mac Roman as every text the object code hands over;
// names are Mac names as FSMakeFSSpec takes them (a ':' separates folders).
//
// Honest limits, each said again at its function: the clip-region notice, the long item text and the
// pixel-map fold only record their call (the stand-in has no Windows clip to keep in step, and its
// Dialog Manager keeps no item texts yet); the smallest window size and the windows' enabled state are
// kept and reported, but no window procedure consults them yet; the font list has nothing to rebuild,
// since the font table is the stand-in's own.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/files/Files.h"
#include "macshim/menus/Menus.h"
#include "macshim/windows/Windows.h"

// ---- File specifications ------------------------------------------------------------------------------
// The specification of `name` (NUL-terminated, at most 255 bytes) on a volume, from its root: noErr,
// fnfErr when the file does not exist (the specification is still made), or the File Manager's error.
OSErr Shim_FSpec(SInt16 vRefNum, const char* name, FSSpec* spec);
// The same within the folder `dirID` of the volume.
OSErr Shim_HFSpec(const char* name, SInt16 vRefNum, SInt32 dirID, FSSpec* spec);
// The specification of a host path, mounting its folder as a volume when no mounted volume holds it.
OSErr Shim_FullPathToFSSpec(const char* path, FSSpec* spec);
// The volume and directory id of the folder a host path names: noErr, or dirNFErr when it names no folder.
SInt32 Shim_DirIDFromPath(const char* path, SInt16* vRefNum, SInt32* dirID);
// The full host path of a specification, NUL-terminated, when it fits in `size` bytes; bdNamErr (the
// buffer untouched) when it does not.
OSErr Shim_MacGetLongPathName(const FSSpec* spec, char* path, SInt32 size);

// ---- Windows and input ---------------------------------------------------------------------------------
// A rectangle in the current port's local coordinates, in place, in the main window's coordinates.
void Shim_XFormToQDRect(Rect* r);
// Notice that a window's (or a port's) clip region changed. Records the call only.
void Shim_ClipRgnChange(void* windowOrPort);
// The smallest size a window may be given (kept; nothing consults it yet).
void Shim_SetMinWinSize(SInt16 width, SInt16 height);
// Enables (enable non-zero) or disables the application's windows, all but `except` (nil: all of them),
// as a modal loop of its own does. The state is kept; no window procedure consults it yet.
void Shim_EnableWindowsEx(void* except, SInt32 enable, SInt32 reserved1, SInt32 reserved2);
// The modifier keys held now, as the Event Manager reports them in an event record.
UInt16 Shim_GetCurrentModifiers();

// ---- Fonts, dialogs and pixel maps ---------------------------------------------------------------------
// Has the font list rebuilt after a private font came or went: the Font Manager's table takes in the
// families of the font files the program added (macshim::TakeInAddedFonts). Counted for tests.
void Shim_UpdateFontList(SInt32 how);
// Appends the names of the fonts to a menu (AppendResMenu with 'FONT').
void Shim_AddResFontMenu(MenuRef menu, SInt32 reserved);
// Sets a dialog item's text from a handle of `length` characters and a NUL; texts longer than 255
// characters are what it is for. Records the call and the text only.
void Shim_SetBigIText(Handle item, Handle text, SInt16 length);
// Folds a pixel map's image. Records the call only and answers 0.
SInt32 Shim_FoldPixMap(void* first, void* second, UInt16 how);

namespace macshim {

// What the recording extensions were called with, oldest first: one line each, such as
// "Shim_SetBigIText 0x4001A000 \"text\" 4".
const std::vector<std::string>& ExtensionCalls();
void ClearExtensionCalls();

// The kept state.
Point MinimumWindowSize();            // v: height, h: width; 0, 0 until set
bool AppWindowsEnabled();             // true until disabled
void* WindowLeftEnabled();            // the `except` of the last Shim_EnableWindowsEx
int FontListUpdates();

void ResetExtensions();

}  // namespace macshim
