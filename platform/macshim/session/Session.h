// The Toolbox stand-in's session with its Windows host: the records the host hands over at start-up
// (session parameters, Toolbox globals, the file-type table), the system values and flags the host
// sets, character mapping, program paths and the conversion of a program path to a file reply.
//
// Honest limits: system values and flags are kept as a store that other managers read; the meaning
// of each number is the stand-in's own, and no value changes behaviour yet unless a manager says so.
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/files/Files.h"
#include "win/win_types.h"

typedef UInt32 (*SessionProc1Ptr)(UInt32 first, UInt32 second);
typedef void (*SessionProc2Ptr)(UInt32 argument);
typedef SInt32 (*ClipboardConversionProcPtr)(SInt32 selector, SInt32 format, SInt32 a3, SInt32 a4, SInt32 a5,
                                             SInt32 a6, SInt32 a7);
typedef SInt32 (*CodeReportProcPtr)(SInt32 a1, SInt32 index, SInt32 a3, SInt32 a4);

#pragma pack(push, 2)
struct SessionParameters {
  UInt16 size;  // 92
  UInt16 version;  // 0x103
  UInt32 reserved4;
  GuestPtr<HINSTANCE__> instance;
  GuestPtr<HWND__> frameWindow;
  GuestPtr<HWND__> mdiClient;
  UInt32 configurationFlags;
  GuestPtr<HACCEL__> accelerators;
  GuestProc<UInt32(UInt32, UInt32)> sessionProc1;
  GuestProc<void(UInt32)> sessionProc2;
  GuestProc<SInt32(SInt32, SInt32, SInt32, SInt32, SInt32, SInt32, SInt32)> clipboardProc;
  GuestProc<SInt32(SInt32, SInt32, SInt32, SInt32)> codeReportProc;
  GuestPtr<const OSType> codeTable;
  GuestPtr<const char> commandLine;
  UInt32 reserved52;
  GuestPtr<const char> startDirectory;
  GuestPtr<const char> frameClass;
  GuestPtr<const char> subClass;
  GuestPtr<const char> subMDIClass;
  GuestPtr<const char> resourceFileName;
  UInt32 reserved76;
  UInt32 reserved80;
  GuestPtr<const char> dialogClass;
  GuestPtr<const char> subSDIClass;
};
static_assert(sizeof(SessionParameters) == 92);
static_assert(offsetof(SessionParameters, configurationFlags) == 20 && offsetof(SessionParameters, codeTable) == 44);
static_assert(offsetof(SessionParameters, resourceFileName) == 72 && offsetof(SessionParameters, subSDIClass) == 88);

constexpr int kToolboxGlobalSlots = 60;
struct ToolboxGlobalsRecord {
  UInt16 size;     // 244
  UInt16 version;  // 256
  GuestPtr<void> slots[kToolboxGlobalSlots];
};
static_assert(sizeof(ToolboxGlobalsRecord) == 244);

// A row of the host's file-type table: Mac file type, Windows extension, description for dialogs.
struct FileTypeEntry {
  UInt32 fileType;  // 0 ends the table
  char extension[10];
  char description[34];
};
static_assert(sizeof(FileTypeEntry) == 48);

// An entry of the standard menu-item table; command 0x8000 ends the table.
struct StandardMenuItemEntry {
  UInt16 command;
  UInt8 rest[70];
};
static_assert(sizeof(StandardMenuItemEntry) == 72);
constexpr UInt16 kMenuItemTableEnd = 0x8000;

// The file reply that Shim_DosFSpec2MacSFReply fills (the Standard File package's record).
struct StandardFileReply {
  Boolean sfGood;
  Boolean sfReplacing;
  OSType sfType;
  FSSpec sfFile;
  SInt16 sfScript;
  SInt16 sfFlags;
  Boolean sfIsFolder;
  Boolean sfIsVolume;
  SInt32 sfReserved1;
  SInt16 sfReserved2;
};
#pragma pack(pop)

// Results of Shim_InitGlobals besides 0 (the host shows a message for each).
enum : SInt32 {
  kShimInitNoSession = 100,    // Shim_InitSession was not called or failed
  kShimInitBadGlobals = 101,   // the globals record has the wrong size or version
  kShimInitNoMemory = 102,
};

// The longest path (with its NUL) that the session's path calls write.
constexpr int kShimPathMax = 1024;

OSErr Shim_Set_MacWin(const FileTypeEntry* fileTypes, const StandardMenuItemEntry* menuItems);
OSErr Shim_InitSession(const SessionParameters* parameters);
SInt32 Shim_InitGlobals(ToolboxGlobalsRecord* record);
void Shim_ExitSession();
// set 1: stores value as system value `which` and returns the old one; set 0: returns it.
SInt32 Shim_SystemValue(SInt32 set, SInt32 which, SInt32 value);
// Two flag words, each changed in the bits of its mask.
void Shim_SetFlags(UInt32 mask1, UInt32 value1, UInt32 mask2, UInt32 value2);
// The application window's content as a Mac rectangle (0, 0, height, width): the MDI client's area.
Rect Shim_GetAppWinRect();
// Maps a Mac character to a Windows character for text conversion (and back).
void Shim_ChangeMappedChar(UInt8 macChar, UInt8 windowsChar);
// The full path of `name` in the program folder; out holds kShimPathMax bytes.
void Shim_MakeAppPathName(char* out, const char* name);
// A file reply for a program path; sfGood when its folder exists (the file itself need not).
OSErr Shim_DosFSpec2MacSFReply(const char* path, StandardFileReply* reply);

namespace macshim {
bool SessionRunning();
const SessionParameters* CurrentSession();
const ToolboxGlobalsRecord* CurrentToolboxGlobals();
UInt32 SessionFlags(int which);  // 1 or 2
UInt8 MappedWindowsChar(UInt8 macChar);
// Changes each time the host's character mapping may have changed, so converters can keep tables.
UInt32 CharMapGeneration();
const FileTypeEntry* SessionFileTypes();
// Tests: the result the next Shim_InitGlobals gives (0: its own checks decide).
void SetInitGlobalsResult(SInt32 code);
void ResetSession();
}  // namespace macshim
