// Aliases and special folders.
// Large-file interfaces: a 32-bit readdir or stat fails outright on 64-bit inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "macshim/files/FileManagerInternal.h"

using namespace macshim::filemanager;

namespace {

// Turns four-character folder codes into host directories and hands each out as a mounted volume.
// FindFolder takes a path set through SetSpecialFolder first and DefaultFolder's choice otherwise,
// then makes the directory if asked and mounts it. ResetSpecialFolders drops the set paths, so the
// defaults apply again. ResolveAliasFile shares none of this: it looks the spec up and never
// reports an alias.
std::map<OSType, std::string> specialFolders;

std::string DefaultFolder(OSType folderType) {
  const char* home = std::getenv("HOME");
  const char* temp = std::getenv("TMPDIR");
  switch (folderType) {
    case FourCharCode("temp"):
    case FourCharCode("tmp "): return temp && *temp ? temp : "/tmp";
    case FourCharCode("pref"): return home ? std::string(home) + "/.config/Tembrel" : "";
    case FourCharCode("desk"): return home ? std::string(home) + "/Desktop" : "";
    default: return "";
  }
}

}  // namespace

namespace macshim {
void SetSpecialFolder(OSType folderType, const std::string& path) { specialFolders[folderType] = path; }
}  // namespace macshim

namespace macshim::filemanager {
void ResetSpecialFolders() { specialFolders.clear(); }
}  // namespace macshim::filemanager

OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased) {
  if (!theSpec) return paramErr;
  Location where;
  OSErr err = Resolve(theSpec->vRefNum, theSpec->parID, theSpec->name, &where);
  // A spec that does not resolve returns here with both output flags untouched.
  if (err != noErr) return err;
  if (targetIsFolder) *targetIsFolder = where.isDirectory;
  if (wasAliased) *wasAliased = FALSE;
  return noErr;
}

OSErr FindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID) {
  auto it = specialFolders.find(folderType);
  // A path set to the empty string still hides the default, and the lookup then ends in fnfErr.
  std::string path = it != specialFolders.end() ? it->second : DefaultFolder(folderType);
  if (path.empty()) return fnfErr;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // mkdir makes only the last component, so the parent must already exist.
    if (!createFolder || mkdir(path.c_str(), 0777) != 0) return fnfErr;
  }
  // Each special folder is a volume of its own, so nothing found through it leads above it.
  SInt16 volume = macshim::MountFolder(path);
  if (volume == 0) return fnfErr;
  if (foundVRefNum) *foundVRefNum = volume;
  if (foundDirID) *foundDirID = fsRtDirID;
  return noErr;
}
