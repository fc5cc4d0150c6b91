// The file dialogs: Navigation Services' choose-file and put-file dialogs answering with file
// specifications, and the Windows common dialogs with their filter lists, the two database templates and
// the hooks that keep the database dialogs' options.
#include "services/file_dialogs.h"

#include <cstring>
#include <string>

#include "macshim/memory/Memory.h"
#include "macshim/navigation/Navigation.h"
#include "textkit/characters.h"
#include "vm/shared_variables.h"
#include "win/common_dialogs.h"
#include "win/window_manager.h"

using textkit::EndsWithText;

namespace services {
namespace {

// ---- Navigation Services ----------------------------------------------------------------------------------

constexpr OSType kAnyCreator = FourCharCode("****");

// The first item of a valid reply, read into `item`; false (item untouched) for a cancel, an empty
// selection or an item that cannot be read.
bool FirstReplyItem(NavDialogRef dialog, FSSpec* item) {
  // A cancel makes the run fail, so no reply is asked for and there is none to dispose of.
  if (NavDialogRun(dialog) != noErr) return false;
  NavReplyRecord reply;
  if (NavDialogGetReply(dialog, &reply) != noErr) return false;
  SInt32 count = 0;
  FSSpec chosen;
  // The tests run in order, so the item is fetched only from a valid reply with at least one
  // entry. It goes into a local first, which keeps the caller's `item` untouched when the fetch
  // fails.
  const bool read = reply.validRecord && AECountItems(&reply.selection, &count) == noErr && count >= 1 &&
                    AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &chosen, sizeof chosen, nullptr) == noErr;
  // A reply that was obtained has to be disposed of even if it was not valid or could not be read.
  NavDisposeReply(&reply);
  if (read) std::memcpy(item, &chosen, sizeof chosen);
  return read;
}

// Gives `chosenResult` only when a file was chosen and its Finder information could be read, else
// 0. The two callers differ only in that value.
int32_t ChooseFile(FSSpec* spec, FInfo* finderInfo, const OSType* types, int32_t count, int32_t chosenResult) {
  NavDialogCreationOptions options;
  if (NavGetDefaultDialogCreationOptions(&options) != noErr) return 0;
  options.modality = kWindowModalityAppModal;
  NavTypeListHandle typeList = NewNavTypeList(kAnyCreator, int16_t(count), types);
  NavDialogRef dialog = nullptr;
  if (NavCreateChooseFileDialog(&options, typeList, nullptr, nullptr, nullptr, nullptr, &dialog) != noErr) {
    if (typeList) DisposeHandle(typeList);
    return 0;
  }
  int32_t result = 0;
  FSSpec chosen;
  if (FirstReplyItem(dialog, &chosen)) {
    std::memcpy(spec, &chosen, sizeof chosen);
    // `spec` is already written here: if the Finder information cannot be had, the result is 0 but
    // `spec` names the chosen file.
    if (FSpGetFInfo(spec, finderInfo) == noErr) result = chosenResult;
  }
  // The dialog is disposed of before the type list it was created with, on a cancel as well as on
  // a choice.
  NavDialogDispose(dialog);
  if (typeList) DisposeHandle(typeList);
  return result;
}

// A put-file dialog proposing the name in `spec`; on OK `spec` names the chosen file. False, `spec`
// untouched, on a cancel or any failure (the folder's id or the name that cannot be had included).
bool PutFile(FSSpec* spec, OSType fileType, OSType creator, CFStringRef title) {
  NavDialogCreationOptions options;
  if (NavGetDefaultDialogCreationOptions(&options) != noErr) return false;
  options.optionFlags |= kNavNoTypePopup | kNavDontAddTranslateItems;
  // Application modal, so NavDialogRun comes back only once the user has finished, and the reply
  // can be read right after it.
  options.modality = kWindowModalityAppModal;
  options.windowTitle = title;
  NavDialogRef dialog = nullptr;
  if (NavCreatePutFileDialog(&options, fileType, creator, nullptr, nullptr, &dialog) != noErr || !dialog) return false;
  CFStringRef proposed = CFStringCreateWithPascalString(nullptr, spec->name, kCFStringEncodingMacRoman);
  NavDialogSetSaveFileName(dialog, proposed);
  CFRelease(proposed);
  FSSpec chosen;
  bool taken = FirstReplyItem(dialog, &chosen);
  // For a put-file dialog the reply names the folder, not the file: its parID is the folder's
  // parent and its name the folder's name. The file needs the folder's own id as its parent, which
  // the catalog lookup below supplies. An empty name skips the lookup and keeps parID as it is.
  if (taken && chosen.name[0] != 0) {  // the folder's own directory id becomes the parent
    CInfoPBRec info{};
    static Str255 folderName;  // static: the block's name field holds an address of the guest window
    std::memcpy(folderName, chosen.name, sizeof folderName);
    info.dirInfo.ioNamePtr = folderName;
    info.dirInfo.ioVRefNum = chosen.vRefNum;
    info.dirInfo.ioDrDirID = chosen.parID;
    // Index 0 makes the call look the item up by name within ioDrDirID.
    info.dirInfo.ioFDirIndex = 0;
    taken = PBGetCatInfoSync(&info) == noErr;
    // The lookup replaced ioDrDirID with the folder's own id. After a failure the value does not
    // matter, as `chosen` is then dropped.
    chosen.parID = info.dirInfo.ioDrDirID;
  }
  if (taken) {
    // The typed file name replaces the folder's name in `chosen`. It is asked for while the dialog
    // still exists.
    if (CFStringRef name = NavDialogGetSaveFileName(dialog))
      taken = CFStringGetPascalString(name, chosen.name, sizeof chosen.name, kCFStringEncodingMacRoman);
  }
  NavDialogDispose(dialog);
  if (taken) std::memcpy(spec, &chosen, sizeof chosen);
  return taken;
}

// ---- Windows common dialogs -----------------------------------------------------------------------------------

constexpr char kOpenDatabaseFilters[] =
    "Dorvatix Database Files {*.dvx}\0*.dvx;*.dvz\0Text files {*.txt}\0*.txt\0Web Documents {*.html}\0*.htm*\0"
    "All Files {*.*}\0*.*\0";
// Label and pattern pairs, each ended by a NUL; the literal's own NUL makes the second one that
// ends the list. The order matters: ShowSaveDatabaseDialog turns the filter's position into its
// result, and the save hook enables the options for the first filter only.
constexpr char kSaveDatabaseFilters[] =
    "Dorvatix Database File {*.dvx}\0*.dvx\0Text file (Export) {*.txt}\0*.txt\0Dorvatix File Set {*.dvz}\0*.dvz\0";
constexpr char kSaveDatabaseOnlyFilters[] = "Dorvatix Database File {*.dvx}\0*.dvx\0";
constexpr char kGenericSaveFilters[] = "All Files {*.*}\0*.*\0";

enum : WORD { kAppendBox = 2101, kReplaceBox = 2102, kMatchBox = 2103, kNewButton = 2104 };
enum : WORD { kAutoSaveBox = 2111, kKeepBackupBox = 2112, kPositionsBox = 2113, kNoWindowsBox = 2114,
              kMinutesField = 2115, kMinutesLabel = 2116 };

// Append and Replace are automatic boxes that toggle themselves, so the hook reads their state.
// Match is a plain three-state box that changes only when the hook sets it.
const DialogItemTemplateData kOpenDatabaseItems[] = {
    {kAppendBox, "BUTTON", "Append to Current Database", BS_AUTOCHECKBOX, 56, 3, 107, 10},
    {kReplaceBox, "BUTTON", "Replace Current Database", BS_AUTOCHECKBOX, 56, 14, 107, 10},
    {kMatchBox, "BUTTON", "Match Fields by Name", BS_3STATE, 56, 25, 107, 10},
    {kNewButton, "BUTTON", "&New", BS_PUSHBUTTON, 222, 10, 50, 14},
};
// None of these boxes toggles itself: the hook flips the flag and then sets the box, which lets it
// ignore clicks while the options are off.
const DialogItemTemplateData kSaveDatabaseItems[] = {
    {kAutoSaveBox, "BUTTON", "Automatic save after", BS_3STATE, 56, 3, 81, 10},
    {kKeepBackupBox, "BUTTON", "Keep backup (.bak) copy of database", BS_3STATE, 56, 14, 132, 10},
    {kPositionsBox, "BUTTON", "Save Window Positions", BS_3STATE, 56, 25, 89, 10},
    {kNoWindowsBox, "BUTTON", "No windows", BS_3STATE, 145, 25, 54, 10},
    {kMinutesField, "EDIT", "", ES_AUTOHSCROLL, 140, 2, 14, 12},
    {kMinutesLabel, "STATIC", "minutes", SS_LEFT, 157, 3, 27, 8},
};
// IDD_DVX_OPEN_FILE and IDD_DVX_SAVE_FILE.
const DialogTemplateData kOpenDatabaseTemplate{280, 40, "MS Sans Serif", 8, kOpenDatabaseItems, 4};
// The last number is the count of items and must follow the array above.
const DialogTemplateData kSaveDatabaseTemplate{280, 40, "MS Sans Serif", 8, kSaveDatabaseItems, 6};

// OFN_ENABLETEMPLATEHANDLE makes the dialog take its template from hInstance, which UseTemplate
// fills in.
constexpr DWORD kOpenDatabaseFlags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATEHANDLE |
                                     OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr DWORD kSaveDatabaseFlags =
    OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr int32_t kPathSize = 260;
// Characters without the ending NUL, so a minutes buffer needs ten bytes.
constexpr size_t kMinutesLength = 9;

// The open-database dialog's state.
struct OpenDatabaseState {
  // Kept after the dialog closes, because ShowOpenDatabaseDialog reads the answers from here.
  // matchChecked remembers the user's choice while the Match box is greyed.
  bool newPressed = false, appendChecked = false, replaceChecked = false, matchChecked = true, matchEnabled = true;
} openState;

// The save-database dialog's state.
struct SaveDatabaseState {
  bool optionsEnabled = false, fullFilterList = true;
  bool autoSave = false, keepBackup = false, windowPositions = false, noWindows = false;
  // The caller's buffer, borrowed while the dialog runs and set back to null afterwards.
  char* minutes = nullptr;
} saveState;

// `path` both proposes a name and receives the choice, so it must hold kPathSize bytes and be
// terminated on entry.
OPENFILENAMEA Request(HWND owner, char* path, const char* filter, const char* defaultExtension, DWORD flags) {
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = filter;
  request.nFilterIndex = 1;
  request.lpstrFile = path;
  request.nMaxFile = kPathSize;
  request.Flags = flags;
  request.lpstrDefExt = defaultExtension;
  return request;
}

void UseTemplate(OPENFILENAMEA* request, const DialogTemplateData& data, LPOFNHOOKPROC hook) {
  request->hInstance = reinterpret_cast<HINSTANCE>(const_cast<DialogTemplateData*>(&data));
  request->lpfnHook = hook;
}

// The Match box is live only for a ".dvx" name with Append or Replace; otherwise it shows neither state.
void UpdateMatchBox(HWND dialog) {
  char name[kPathSize] = {};
  // The hook's dialog is a child of the file dialog proper, so the question about the current name
  // goes to the parent.
  SendMessageA(GetParent(dialog), CDM_GETSPEC, kPathSize, reinterpret_cast<LPARAM>(name));
  if (EndsWithText(name, ".dvx") && (openState.appendChecked || openState.replaceChecked)) {
    // Brings back the remembered choice: a box checked for a ".dvx" file, then greyed by choosing
    // a text file, is checked again at the next ".dvx".
    CheckDlgButton(dialog, kMatchBox, openState.matchChecked ? BST_CHECKED : BST_UNCHECKED);
    openState.matchEnabled = true;
  } else {
    CheckDlgButton(dialog, kMatchBox, BST_INDETERMINATE);
    openState.matchEnabled = false;
  }
}

// Append and Replace exclude each other: the clicked (automatic) box's state is taken, the other unchecked.
void TakeExclusiveBox(HWND dialog, int clicked, bool* clickedFlag, int other, bool* otherFlag) {
  CheckDlgButton(dialog, other, BST_UNCHECKED);
  *otherFlag = false;
  *clickedFlag = IsDlgButtonChecked(dialog, clicked) == BST_CHECKED;
  // Comes last, since it reads both the flags just set.
  UpdateMatchBox(dialog);
}

void ShowSaveOptions(HWND dialog) {
  const struct { WORD box; bool on; } boxes[] = {{kAutoSaveBox, saveState.autoSave},
                                                 {kKeepBackupBox, saveState.keepBackup},
                                                 {kPositionsBox, saveState.windowPositions},
                                                 {kNoWindowsBox, saveState.noWindows}};
  // While the options are off, the boxes show the grey third state but the flags keep their
  // values, so switching back to the first filter shows them as before.
  for (const auto& b : boxes)
    CheckDlgButton(dialog, b.box,
                   !saveState.optionsEnabled ? BST_INDETERMINATE : b.on ? BST_CHECKED : BST_UNCHECKED);
}

// The caller's minutes text, read within its bound.
std::string MinutesText() {
  if (!saveState.minutes) return std::string();
  // Stops after nine characters, so a buffer with no ending NUL is not read past its bound.
  return std::string(saveState.minutes, strnlen(saveState.minutes, kMinutesLength));
}

UINT_PTR OpenDatabaseDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Each dialog starts afresh, with nothing carried over from the last one. Match starts
    // unchecked but enabled, unlike the structure's own default of checked, until UpdateMatchBox
    // first decides.
    openState = OpenDatabaseState{false, false, false, false, true};
    CheckDlgButton(dialog, kMatchBox, BST_UNCHECKED);
    return 1;
  }
  if (message == WM_NOTIFY) {
    if (reinterpret_cast<const NMHDR*>(lParam)->code == CDN_SELCHANGE) UpdateMatchBox(dialog);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  switch (LOWORD(wParam)) {
    case kNewButton:
      // New closes the file dialog by way of its Cancel button, so GetOpenFileNameA reports no
      // choice; newPressed is what tells the two apart.
      PostMessageA(GetParent(dialog), WM_COMMAND, IDCANCEL, 0);
      openState.newPressed = true;
      return 0;
    case kAppendBox:
      TakeExclusiveBox(dialog, kAppendBox, &openState.appendChecked, kReplaceBox, &openState.replaceChecked);
      return 1;
    case kReplaceBox:
      TakeExclusiveBox(dialog, kReplaceBox, &openState.replaceChecked, kAppendBox, &openState.appendChecked);
      return 1;
    case kMatchBox:
      // The box is never disabled as a control, so clicks still arrive while it is greyed and are
      // dropped here.
      if (!openState.matchEnabled) return 0;
      openState.matchChecked = !openState.matchChecked;
      CheckDlgButton(dialog, kMatchBox, openState.matchChecked ? BST_CHECKED : BST_UNCHECKED);
      return 1;
  }
  return 0;
}

UINT_PTR SaveDatabaseDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // With the database-only filter list the options start greyed.
    saveState.optionsEnabled = saveState.fullFilterList;
    ShowSaveOptions(dialog);
    SetDlgItemTextA(dialog, kMinutesField, MinutesText().c_str());
    return 1;
  }
  if (message == WM_NOTIFY) {
    const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
    // The minutes are copied out only when the user accepts, so a cancel leaves the caller's text
    // alone. The size passed counts the ending NUL: nine characters and one more.
    if (notify->hdr.code == CDN_FILEOK && saveState.minutes)
      GetDlgItemTextA(dialog, kMinutesField, saveState.minutes, int(kMinutesLength + 1));
    if (notify->hdr.code == CDN_TYPECHANGE) {
      // Filter positions count from 1, and only the first, the database file, has these options.
      saveState.optionsEnabled = notify->lpOFN->nFilterIndex == 1;
      ShowSaveOptions(dialog);
    }
    return 0;
  }
  // With the options off a click changes neither flag nor box.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !saveState.optionsEnabled) return 0;
  bool* flag = nullptr;
  switch (LOWORD(wParam)) {
    case kAutoSaveBox: flag = &saveState.autoSave; break;
    case kKeepBackupBox: flag = &saveState.keepBackup; break;
    // Positions and No windows exclude each other: a click on one clears the other's box and flag
    // first. Both can still be off, because a second click on the same box only clears it.
    case kPositionsBox:
      CheckDlgButton(dialog, kNoWindowsBox, BST_UNCHECKED);
      saveState.noWindows = false;
      flag = &saveState.windowPositions;
      break;
    case kNoWindowsBox:
      CheckDlgButton(dialog, kPositionsBox, BST_UNCHECKED);
      saveState.windowPositions = false;
      flag = &saveState.noWindows;
      break;
    default: return 0;
  }
  *flag = !*flag;
  // The box is set from the flag, so the two cannot drift apart.
  CheckDlgButton(dialog, LOWORD(wParam), *flag ? BST_CHECKED : BST_UNCHECKED);
  return 1;
}

// Paths and texts from the object code are read within their buffers.
void BoundPath(char* path) { path[kPathSize - 1] = 0; }

}  // namespace

void ResetFileDialogs() {
  openState = OpenDatabaseState();
  saveState = SaveDatabaseState();
}

}  // namespace services

using namespace services;

// ---- Navigation Services bodies ---------------------------------------------------------------------------

int32_t NavOpenFileDialog(FSSpec* spec, FInfo* finderInfo, uint32_t, const OSType* types, int32_t count) {
  // A choice is reported as -1 here and as 1 by NavOpenFlashDialog; a cancel is 0 in both.
  return ChooseFile(spec, finderInfo, types, count, -1);
}

int32_t NavOpenFlashDialog(FSSpec* spec, FInfo* finderInfo, uint32_t, const OSType* types, int32_t count) {
  return ChooseFile(spec, finderInfo, types, count, 1);
}

int32_t NavOpenDatabaseDialog(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

int32_t NavSaveDatabaseDialog(FSSpec* spec, const uint8_t*, uint8_t* autoSave, int32_t, uint8_t* keepBackup,
                              int32_t* windowPositions, int32_t* noWindows) {
  // The dialog has no boxes for these options, so they are only normalised: after a save, a
  // nonzero byte becomes 0xFF and a nonzero integer 1. On a cancel they stay as they came.
  const bool autoSaveSet = *autoSave != 0, keepBackupSet = *keepBackup != 0;
  const bool positionsSet = *windowPositions != 0, noWindowsSet = *noWindows != 0;
  if (!PutFile(spec, FourCharCode("WQDB"), FourCharCode("QJVW"), nullptr)) return 0;
  *autoSave = autoSaveSet ? 0xFF : 0;
  *keepBackup = keepBackupSet ? 0xFF : 0;
  *windowPositions = positionsSet ? 1 : 0;
  *noWindows = noWindowsSet ? 1 : 0;
  return 0;
}

int32_t NavSaveTextFileDialog(FSSpec* spec) {
  static const unsigned char kSave[] = "\x04Save";
  // The shared variable holds the address of a Pascal string, or 0 for the plain "Save" title.
  const uint32_t titleAddress = vm::GetShared32(vm::kSaveDialogTitle);
  const unsigned char* title = titleAddress ? HostPointer<const unsigned char>(titleAddress) : kSave;
  CFStringRef windowTitle = CFStringCreateWithPascalString(nullptr, title, kCFStringEncodingMacRoman);
  const bool taken = PutFile(spec, FourCharCode("TEXT"), FourCharCode("ttxt"), windowTitle);
  // Released only after PutFile returns, as the dialog's options hold it until then.
  CFRelease(windowTitle);
  if (!taken) return 0;
  // The title is used up by a successful save only; after a cancel it remains for the next
  // attempt.
  vm::SetShared32(vm::kSaveDialogTitle, 0);
  return -1;
}

// ---- Windows bodies ---------------------------------------------------------------------------------------------

int32_t ShowOpenDatabaseDialog(uint32_t, char* path, uint8_t* append, uint8_t* replace, uint8_t* match) {
  // Opens with no proposed name, and leaves the path empty if nothing is chosen.
  path[0] = 0;
  OPENFILENAMEA request = Request(GetActiveWindow(), path, kOpenDatabaseFilters, "dvx", kOpenDatabaseFlags);
  UseTemplate(&request, kOpenDatabaseTemplate, &OpenDatabaseDialogHook);
  // The three answers below are written whatever the outcome, so on a cancel they hold the boxes'
  // last state.
  const BOOL chosen = GetOpenFileNameA(&request);
  *append = openState.appendChecked ? 1 : 0;
  *replace = openState.replaceChecked ? 1 : 0;
  *match = openState.matchChecked ? 1 : 0;
  // Tested before `chosen`, because New ends the dialog as a cancel and would otherwise give 0.
  if (openState.newPressed) return 1;
  if (!chosen) return 0;
  // The result is a file type taken from the name's ending; a name with neither ending counts as
  // text, web documents included.
  if (EndsWithText(path, ".dvx")) return int32_t(FourCharCode("WQDB"));
  if (EndsWithText(path, ".dvz")) return int32_t(FourCharCode("WQFS"));
  return int32_t(FourCharCode("TEXT"));
}

int32_t ShowSaveDatabaseDialog(uint32_t, char* path, const uint8_t* databaseOnly, uint8_t* autoSave, char* minutes,
                               uint8_t* keepBackup, int32_t* windowPositions, int32_t* noWindows) {
  // Here the path comes in as the proposed name, so it is terminated at its last byte before
  // anything reads it.
  BoundPath(path);
  // The state must be filled before the dialog opens: WM_INITDIALOG takes the boxes, the minutes
  // and whether the options are live from it.
  saveState.fullFilterList = *databaseOnly == 0;
  saveState.autoSave = *autoSave != 0;
  saveState.keepBackup = *keepBackup != 0;
  saveState.windowPositions = *windowPositions != 0;
  saveState.noWindows = *noWindows != 0;
  saveState.minutes = minutes;
  OPENFILENAMEA request =
      Request(GetActiveWindow(), path, saveState.fullFilterList ? kSaveDatabaseFilters : kSaveDatabaseOnlyFilters,
              "dvx", kSaveDatabaseFlags | OFN_OVERWRITEPROMPT);
  UseTemplate(&request, kSaveDatabaseTemplate, &SaveDatabaseDialogHook);
  const BOOL chosen = GetSaveFileNameA(&request);
  saveState.minutes = nullptr;
  // On a cancel the caller's four options stay as they were, though the boxes may have been
  // clicked.
  if (!chosen) return 0;
  *autoSave = saveState.autoSave ? 0xFF : 0;
  *keepBackup = saveState.keepBackup ? 0xFF : 0;
  *windowPositions = saveState.windowPositions ? 1 : 0;
  *noWindows = saveState.noWindows ? 1 : 0;
  // The dialog leaves the position of the filter in use here. A database file gives 10 with either
  // filter list, since it is first in both; 11 and 13 need the full list.
  switch (request.nFilterIndex) {
    case 1: return 10;
    case 2: return 11;
    case 3: return 13;
  }
  return 1;
}

int32_t ShowOpenFileDialog(char* path, const char* filter) {
  path[0] = 0;
  // The filter goes in unchanged, so it must be pairs of NUL-ended strings closed by a further
  // NUL.
  OPENFILENAMEA request =
      Request(GetActiveWindow(), path, filter, nullptr, OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST);
  return GetOpenFileNameA(&request) ? -1 : 0;
}

int32_t ShowSaveFileDialog(char* path, const char* title, const char* filter) {
  BoundPath(path);
  OPENFILENAMEA request = Request(GetActiveWindow(), path, filter ? filter : kGenericSaveFilters, nullptr,
                                  OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  // With a null title the dialog shows its standard one.
  request.lpstrTitle = title;
  // Nonzero for a choice, not the -1 that ShowOpenFileDialog gives.
  return GetSaveFileNameA(&request);
}

// Shows the dialog and drops the answer: the path stays in the static buffer and the boxes' state
// in openState until the next dialog.
void ConsoleOpenDatabaseDialog(HWND owner) {
  static char path[kPathSize];  // static: the request's fields hold addresses of the guest window
  path[0] = 0;
  OPENFILENAMEA request = Request(owner, path, kOpenDatabaseFilters, "txt", kOpenDatabaseFlags);
  UseTemplate(&request, kOpenDatabaseTemplate, &OpenDatabaseDialogHook);
  GetOpenFileNameA(&request);
}

void ConsoleSaveDatabaseDialog(HWND owner) {
  static char path[kPathSize];
  // Ten bytes, the nine characters and NUL that the hook may write on OK.
  static char minutes[10];
  path[0] = 0;
  std::strcpy(minutes, "60");
  // Only the filter list and the minutes are set here; the four option flags keep what the last
  // save dialog left in saveState.
  saveState.fullFilterList = true;
  saveState.minutes = minutes;
  // Without OFN_OVERWRITEPROMPT, which ShowSaveDatabaseDialog adds, the dialog does not ask before
  // an existing name is taken.
  OPENFILENAMEA request = Request(owner, path, kSaveDatabaseFilters, "txt", kSaveDatabaseFlags);
  UseTemplate(&request, kSaveDatabaseTemplate, &SaveDatabaseDialogHook);
  GetSaveFileNameA(&request);
  saveState.minutes = nullptr;
}
