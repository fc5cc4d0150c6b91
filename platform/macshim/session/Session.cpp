/*
 * Keeps what the Windows host hands over in file-scope variables that the accessors in macshim
 * read. Shim_InitSession must succeed before Shim_InitGlobals can accept a record, unless a forced
 * result is set. The session parameters are copied, but the globals record and the file-type table
 * are kept as pointers, so the host's storage must outlive their use.
 */
#include "macshim/session/Session.h"

#include <cstring>
#include <map>
#include <string>

#include "macshim/navigation/FileChooser.h"
#include "win/kernel.h"
#include "win/window_manager.h"

namespace macshim {
namespace {
bool running = false;
SessionParameters session{};
ToolboxGlobalsRecord* globals = nullptr;
std::map<SInt32, SInt32> systemValues;
UInt32 flags1 = 0, flags2 = 0;
UInt8 charMap[256];
bool charMapReady = false;
UInt32 charMapGeneration = 0;  // changes whenever the map may have
const FileTypeEntry* fileTypes = nullptr;
SInt32 forcedInitGlobals = 0;

void EnsureCharMap() {
  if (charMapReady) return;
  for (int i = 0; i < 256; ++i) charMap[i] = UInt8(i);
  charMapReady = true;
}
}  // namespace

bool SessionRunning() { return running; }
const SessionParameters* CurrentSession() { return running ? &session : nullptr; }
const ToolboxGlobalsRecord* CurrentToolboxGlobals() { return globals; }
UInt32 SessionFlags(int which) { return which == 1 ? flags1 : flags2; }
UInt32 CharMapGeneration() { return charMapGeneration; }
UInt8 MappedWindowsChar(UInt8 macChar) {
  EnsureCharMap();
  return charMap[macChar];
}
const FileTypeEntry* SessionFileTypes() { return fileTypes; }
void SetInitGlobalsResult(SInt32 code) { forcedInitGlobals = code; }

void ResetSession() {
  running = false;
  session = SessionParameters{};
  globals = nullptr;
  systemValues.clear();
  flags1 = flags2 = 0;
  charMapReady = false;
  // Counted up rather than set back to 0, so a table built for an earlier generation is not taken
  // as current.
  ++charMapGeneration;
  fileTypes = nullptr;
  forcedInitGlobals = 0;
}
}  // namespace macshim

using namespace macshim;

OSErr Shim_Set_MacWin(const FileTypeEntry* types, const StandardMenuItemEntry*) {
  fileTypes = types;
  return noErr;
}

OSErr Shim_InitSession(const SessionParameters* parameters) {
  // Both checks come before any state changes, so a rejected call leaves an earlier session as it
  // was.
  if (!parameters || parameters->size != sizeof(SessionParameters) || parameters->version != 0x103) return paramErr;
  if (!IsWindow(parameters->frameWindow)) return paramErr;
  session = *parameters;
  running = true;
  win::SetFileChooser(&macshim::RunFileChooser);  // the common dialogs draw with the Toolbox
  // The program folder is a volume of its own, so that names resolve in it from its root.
  char folder[kShimPathMax];
  Shim_MakeAppPathName(folder, "");
  if (folder[0]) macshim::MountFolder(folder);
  return noErr;
}

SInt32 Shim_InitGlobals(ToolboxGlobalsRecord* record) {
  if (forcedInitGlobals) return forcedInitGlobals;
  if (!running) return kShimInitNoSession;
  if (!record || record->size != sizeof(ToolboxGlobalsRecord) || record->version != 256) return kShimInitBadGlobals;
  globals = record;
  return 0;
}

// The flags, system values, character map and file types survive this; ResetSession clears them
// too.
void Shim_ExitSession() {
  running = false;
  globals = nullptr;
}

SInt32 Shim_SystemValue(SInt32 set, SInt32 which, SInt32 value) {
  // Asking count first keeps a plain read from adding an entry; a value never set reads as 0.
  SInt32 old = systemValues.count(which) ? systemValues[which] : 0;
  if (set) systemValues[which] = value;
  return old;
}

void Shim_SetFlags(UInt32 mask1, UInt32 value1, UInt32 mask2, UInt32 value2) {
  // Bits outside the mask keep their state: flags 0x0F with mask 0x06 and value 0x0A give 0x09 |
  // 0x02 = 0x0B.
  flags1 = (flags1 & ~mask1) | (value1 & mask1);
  flags2 = (flags2 & ~mask2) | (value2 & mask2);
}

Rect Shim_GetAppWinRect() {
  RECT client{0, 0, 0, 0};
  if (running) GetClientRect(session.mdiClient, &client);
  // A Mac Rect runs top, left, bottom, right, so a client area 800 wide and 600 high gives {0, 0,
  // 600, 800}; without a session it is empty.
  return Rect{0, 0, SInt16(client.bottom), SInt16(client.right)};
}

void Shim_ChangeMappedChar(UInt8 macChar, UInt8 windowsChar) {
  EnsureCharMap();
  charMap[macChar] = windowsChar;
  ++charMapGeneration;
}

void Shim_MakeAppPathName(char* out, const char* name) {
  if (!out) return;
  char module[kShimPathMax];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  std::string path(module, n);
  size_t slash = path.find_last_of('/');
  // The slash is kept so the name can be appended directly: "/apps/run" with "data" gives
  // "/apps/data". An empty name leaves the folder itself.
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  path += name ? name : "";
  // A longer path is cut to 1023 bytes, leaving room for the NUL.
  size_t length = std::min(path.size(), size_t(kShimPathMax - 1));
  std::memcpy(out, path.data(), length);
  out[length] = 0;
}

OSErr Shim_DosFSpec2MacSFReply(const char* path, StandardFileReply* reply) {
  if (!path || !reply) return paramErr;
  std::memset(reply, 0, sizeof *reply);
  OSErr err = macshim::PathToFSSpec(path, &reply->sfFile);
  // A missing file still gives a good reply, and fnfErr is then returned as noErr; other errors
  // pass through with sfGood false.
  reply->sfGood = (err == noErr || err == fnfErr);
  return reply->sfGood ? OSErr(noErr) : err;
}
