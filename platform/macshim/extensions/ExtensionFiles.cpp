// File specifications from names and host paths, and host paths from specifications.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "macshim/extensions/ShimExtensions.h"
#include "macshim/textutils/MacRoman.h"

namespace {

// A NUL-terminated name as a length-prefixed one; false when it is longer than 255 bytes.
bool ToPascal(const char* name, Str255 out) {
  const size_t length = strnlen(name, 256);
  if (length > 255) return false;
  out[0] = uint8_t(length);
  std::memcpy(out + 1, name, length);
  return true;
}

// A path the object code wrote (Mac Roman) as the host's file system spells it.
std::string HostPath(const char* path) { return macshim::MacRomanToUtf8(path); }

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

OSErr Shim_FSpec(SInt16 vRefNum, const char* name, FSSpec* spec) { return Shim_HFSpec(name, vRefNum, 0, spec); }

OSErr Shim_HFSpec(const char* name, SInt16 vRefNum, SInt32 dirID, FSSpec* spec) {
  if (!name || !spec) return paramErr;
  Str255 pascal;
  if (!ToPascal(name, pascal)) return bdNamErr;
  return FSMakeFSSpec(vRefNum, dirID, pascal, spec);
}

OSErr Shim_FullPathToFSSpec(const char* path, FSSpec* spec) {
  if (!path || !spec) return paramErr;
  return macshim::PathToFSSpec(HostPath(path), spec);
}

SInt32 Shim_DirIDFromPath(const char* path, SInt16* vRefNum, SInt32* dirID) {
  if (!path || !*path) return paramErr;
  const std::string folder = HostPath(path);
  if (!IsFolder(folder)) return dirNFErr;
  // An entry inside the folder has the folder's directory id as its parent.
  FSSpec inside;
  const OSErr err = macshim::PathToFSSpec(folder + "/_", &inside);
  if (err != noErr && err != fnfErr) return err;
  if (vRefNum) *vRefNum = inside.vRefNum;
  if (dirID) *dirID = inside.parID;
  return noErr;
}

OSErr Shim_MacGetLongPathName(const FSSpec* spec, char* path, SInt32 size) {
  if (!spec || !path || size <= 0) return paramErr;
  std::string host;
  const OSErr err = macshim::FSSpecToPath(spec, &host);
  if (err != noErr) return err;
  std::string mac;
  macshim::Utf8ToMacRoman(host, &mac);
  if (mac.size() >= size_t(size)) return bdNamErr;
  std::memcpy(path, mac.c_str(), mac.size() + 1);
  return noErr;
}
