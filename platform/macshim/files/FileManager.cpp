// Volumes, directory ids, name resolution, Finder information and the open-file table.
// Large-file interfaces: a 32-bit readdir or stat fails outright on 64-bit inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <utility>

#include "macshim/files/FileManagerInternal.h"
#include "macshim/textutils/MacRoman.h"
#include "macshim/osutils/OSUtils.h"

namespace macshim::filemanager {
namespace {

constexpr size_t kMaxOpenFiles = 348;
constexpr const char* kFinderAttribute = "user.tembrel.finder";

// Mounting appends here and may move the elements, so a Volume pointer must not be kept across the
// mounting of a new folder. Entries stay until ResetFileManager, so a reference number is valid
// that long.
std::vector<Volume> volumes;  // vRefNum of entry i is -(i + 1)
int defaultVolume = -1;       // index into volumes, -1 until first needed
SInt32 defaultDirID = fsRtDirID;
// This map and directoryIds mirror each other: DirIDFor adds to both and RenameLocation changes
// both. A volume's root has the fixed id fsRtDirID and is in neither. Ids are handed out upwards
// from nextDirID and not reused before a reset, so an id that a program has kept does not come to
// mean an unrelated folder.
std::map<SInt32, std::pair<SInt16, std::string>> directories;  // id -> (vRefNum, rel)
std::map<std::pair<SInt16, std::string>, SInt32> directoryIds;
SInt32 nextDirID = 16;
std::vector<OpenFile> openFiles(kMaxOpenFiles);
// Finder information for files on file systems without extended attributes, kept for the session.
std::map<std::pair<dev_t, ino_t>, FinderRecord> keptFinderInfo;

std::string JoinRel(const std::string& rel, const std::string& name) {
  if (rel.empty()) return name;
  if (name.empty()) return rel;
  return rel + "/" + name;
}

// Mac names may contain '/' and use ':' as the separator, while the host does the reverse, so the
// characters trade places: the Mac name "In/Out" is "In:Out" on disk. DiskToMacName goes the other
// way.
std::string MacToDiskName(const std::string& macName) {
  std::string disk = MacRomanToUtf8(macName);
  std::replace(disk.begin(), disk.end(), '/', ':');
  return disk;
}

// "." and ".." would mean folders to the host, so they are refused. The length is tested on the
// converted name, since one Mac Roman character can take several bytes in UTF-8.
bool ValidMacName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('\0') != std::string::npos || name.find(':') != std::string::npos) return false;
  return MacToDiskName(name).size() <= NAME_MAX;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentRel(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// Mounts the working directory as the default volume on first need. Reference number -1 is index 0
// and -2 is index 1, hence -v - 1.
Volume* EnsureDefaultVolume() {
  if (defaultVolume < 0) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return nullptr;
    SInt16 v = MountFolder(cwd);
    if (v == 0) return nullptr;
    defaultVolume = -v - 1;
    defaultDirID = fsRtDirID;
  }
  return &volumes[defaultVolume];
}

// Looks a Mac name up in a folder: the exact disk name first, then every entry without regard to case.
bool FindEntry(const std::string& folder, const std::string& macName, std::string* diskName, bool* isDir) {
  std::string exact = MacToDiskName(macName);
  struct stat st;
  // lstat lets a link whose target is gone count as a taken name; whether the entry is a folder is
  // judged by the link's target.
  if (lstat((folder + "/" + exact).c_str(), &st) == 0) {
    *diskName = exact;
    *isDir = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && stat((folder + "/" + exact).c_str(), &st) == 0 &&
                                     S_ISDIR(st.st_mode));
    return true;
  }
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened looks the same here as a name that is not in it; Resolve then
  // checks whether the folder itself exists.
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (EqualMacNames(DiskToMacName(name), macName)) {
      *diskName = name;
      *isDir = stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Fills a location that names a folder itself (the root or a subfolder).
void DirectoryAsLocation(Volume* volume, const std::string& rel, Location* where) {
  where->volume = volume;
  where->exists = true;
  where->isDirectory = true;
  // The root gets an empty disk name, by which DeleteLocation and RenameLocation recognise it. Its
  // parent fsRtParID together with the volume name is what Resolve accepts as the way back to the
  // root.
  if (rel.empty()) {
    where->parentID = fsRtParID;
    where->parentRel.clear();
    where->diskName.clear();
    where->macName = volume->macName;
  } else {
    where->parentRel = ParentRel(rel);
    where->parentID = DirIDFor(*volume, where->parentRel);
    where->diskName = LastComponent(rel);
    where->macName = DiskToMacName(where->diskName);
  }
}

bool DirectoryRel(Volume* volume, SInt32 dirID, std::string* rel) {
  if (dirID == fsRtDirID) {
    rel->clear();
    return true;
  }
  auto it = directories.find(dirID);
  if (it == directories.end() || it->second.first != volume->vRefNum) return false;
  *rel = it->second.second;
  return true;
}

// The record is packed into 36 bytes: 16 of file information, 16 of extra information and 4 of
// creation date. ReadFinderRecord unpacks the same layout, so the two must change together. When
// the attribute cannot be written, the record is kept in memory under device and inode, which a
// rename does not change.
void StampFinderRecord(const std::string& path, const FinderRecord& record) {
  unsigned char bytes[36];
  std::memcpy(bytes, &record.info, 16);
  std::memcpy(bytes + 16, &record.extra, 16);
  std::memcpy(bytes + 32, &record.createdDate, 4);
  if (setxattr(path.c_str(), kFinderAttribute, bytes, sizeof bytes, 0) == 0) return;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    FinderRecord kept = record;
    kept.stored = true;
    keptFinderInfo[{st.st_dev, st.st_ino}] = kept;
  }
}

// The host stamps files with the real time by itself; the time has to be set by hand just when the
// virtual clock is running.
void StampModifiedNow(int fd) {
  if (!VirtualClockOn()) return;
  UInt32 now;
  GetDateTime(&now);
  timespec times[2] = {{MacToUnixSeconds(now), 0}, {MacToUnixSeconds(now), 0}};
  futimens(fd, times);
}

}  // namespace

std::string Location::Rel() const { return JoinRel(parentRel, diskName); }

std::string Location::Path() const {
  std::string rel = Rel();
  return rel.empty() ? volume->root : volume->root + "/" + rel;
}

std::vector<Volume>& Volumes() { return volumes; }
std::vector<OpenFile>& OpenFiles() { return openFiles; }

// 0 stands for the default volume, negative numbers index the table, and a number outside it gives
// nil. The pointer is good until the next new volume is mounted.
Volume* FindVolume(SInt16 vRefNum) {
  if (vRefNum == 0) return EnsureDefaultVolume();
  int index = -int(vRefNum) - 1;
  if (index < 0 || index >= int(volumes.size())) return nullptr;
  return &volumes[index];
}

SInt32 DefaultDirID() {
  EnsureDefaultVolume();
  return defaultDirID;
}

OSErr SetDefaultDirectory(SInt32 dirID) {
  Volume* volume = EnsureDefaultVolume();
  std::string rel;
  if (!volume || !DirectoryRel(volume, dirID, &rel)) return dirNFErr;
  defaultDirID = dirID;
  return noErr;
}

// Makes an id on the first request and gives the same one back afterwards. The path is not checked
// against the disk, so callers must pass the spelling found there: another spelling of the same
// folder would get a second id.
SInt32 DirIDFor(const Volume& volume, const std::string& rel) {
  if (rel.empty()) return fsRtDirID;
  auto key = std::make_pair(volume.vRefNum, rel);
  auto it = directoryIds.find(key);
  if (it != directoryIds.end()) return it->second;
  SInt32 id = nextDirID++;
  directoryIds[key] = id;
  directories[id] = key;
  return id;
}

std::string DiskToMacName(const std::string& diskName) {
  std::string mac;
  Utf8ToMacRoman(diskName, &mac);
  std::replace(mac.begin(), mac.end(), ':', '/');
  return mac;
}

void CopyToPascal(const std::string& text, StringPtr out) {
  if (!out) return;
  size_t n = std::min<size_t>(text.size(), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text.data(), n);
}

OSErr ErrnoToOSErr(int err) {
  switch (err) {
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EEXIST: return dupFNErr;
    case EACCES:
    case EPERM: return permErr;
    case EROFS: return wPrErr;
    case ENOSPC:
    case EDQUOT: return dskFulErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    case ENAMETOOLONG: return bdNamErr;
    case ENOTEMPTY:
    case EBUSY: return fBsyErr;
    case EFBIG: return dskFulErr;
    default: return ioErr;
  }
}

// Turns volume, directory and Mac name into a Location in three steps: pick the starting folder,
// walk the folders of a partial or full path, then look up the last name. With noErr the item
// exists. When the final lookup gives fnfErr, volume, parent and names are still filled in, which
// is what the create calls need. A missing folder on the way gives dirNFErr instead.
OSErr Resolve(SInt16 vRefNum, SInt32 dirID, const unsigned char* name, Location* where) {
  *where = Location();
  Volume* volume = FindVolume(vRefNum);
  if (!volume) return nsvErr;
  // The default directory counts when neither volume nor directory is given; with a volume alone,
  // directory 0 means its root.
  if (vRefNum == 0 && dirID == 0) dirID = defaultDirID;
  if (dirID == 0) dirID = fsRtDirID;
  std::string text = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();

  std::string rel;
  if (dirID == fsRtParID) {
    // The parent of the root holds only the volume itself, named by its volume name.
    std::string first = text.substr(0, text.find(':'));
    if (!EqualMacNames(first, volume->macName)) return fnfErr;
    // With a volume called "Disk", the text "Disk:Docs" becomes ":Docs" and "Disk" alone becomes
    // ":", so both go on as paths relative to the root.
    text = text.size() > first.size() ? text.substr(first.size()) : std::string(":");
  } else if (!DirectoryRel(volume, dirID, &rel)) {
    return dirNFErr;
  }

  if (text.find(':') != std::string::npos) {
    if (text[0] != ':') {
      // A full path: the volume by name, then the rest relative to its root.
      std::string volumeName = text.substr(0, text.find(':'));
      Volume* named = nullptr;
      for (auto& candidate : volumes)
        if (EqualMacNames(candidate.macName, volumeName)) named = &candidate;
      if (!named) return nsvErr;
      volume = named;
      rel.clear();
      text = text.substr(volumeName.size());
    }
    // An empty part between two colons climbs one level. ":A::B" becomes "A::B": the walk enters
    // A, the empty part goes back to its parent, and B is the leaf. A trailing colon, as in ":A:",
    // leaves an empty leaf, so the folder A itself is meant.
    text = text.substr(1);  // the leading ':' says "relative to here"
    size_t start = 0;
    std::string leaf;
    bool leafIsSelf = false;
    while (true) {
      size_t colon = text.find(':', start);
      std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      bool last = colon == std::string::npos;
      if (last) {
        if (part.empty()) leafIsSelf = true;
        leaf = part;
        break;
      }
      if (part.empty()) {
        if (rel.empty()) return dirNFErr;  // never above the volume root
        rel = ParentRel(rel);
      } else {
        if (!ValidMacName(part)) return bdNamErr;
        std::string disk;
        bool isDir = false;
        if (!FindEntry(volume->root + (rel.empty() ? "" : "/" + rel), part, &disk, &isDir) || !isDir)
          return dirNFErr;
        // The path collects the spelling on disk, not the caller's, which keeps the keys of
        // DirIDFor uniform.
        rel = JoinRel(rel, disk);
      }
      start = colon + 1;
    }
    if (leafIsSelf) {
      DirectoryAsLocation(volume, rel, where);
      return noErr;
    }
    text = leaf;
  }

  if (text.empty()) {
    DirectoryAsLocation(volume, rel, where);
    return noErr;
  }
  if (!ValidMacName(text)) return bdNamErr;
  where->volume = volume;
  where->parentRel = rel;
  where->parentID = DirIDFor(*volume, rel);
  std::string folder = volume->root + (rel.empty() ? "" : "/" + rel);
  std::string disk;
  bool isDir = false;
  if (FindEntry(folder, text, &disk, &isDir)) {
    where->diskName = disk;
    where->macName = DiskToMacName(disk);
    where->exists = true;
    where->isDirectory = isDir;
    return noErr;
  }
  struct stat st;
  // Tells a missing name from a missing folder: a directory id whose folder has since been deleted
  // ends here with dirNFErr.
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
  where->diskName = MacToDiskName(text);
  where->macName = text;
  return fnfErr;
}

// For callers that need a folder: a missing name and a plain file both give dirNFErr.
OSErr ResolveDirectory(SInt16 vRefNum, SInt32 dirID, const unsigned char* name, Location* where) {
  OSErr err = Resolve(vRefNum, dirID, name, where);
  if (err == fnfErr) return dirNFErr;
  if (err != noErr) return err;
  return where->isDirectory ? OSErr(noErr) : OSErr(dirNFErr);
}

// A reference number is the slot's index plus 1, so 0 never names a file. An unused slot gives
// nil.
OpenFile* FileByRef(SInt16 refNum) {
  if (refNum <= 0 || refNum > SInt16(kMaxOpenFiles)) return nullptr;
  OpenFile* file = &openFiles[refNum - 1];
  return file->used ? file : nullptr;
}

bool IsOpen(const std::string& path) {
  for (const auto& file : openFiles)
    if (file.used && file.path == path) return true;
  return false;
}

// Opens the host file first and then fills the lowest free slot, so a failed open leaves the table
// as it was. fsCurPerm tries reading and writing and falls back to reading; the other writing
// permissions fail instead. With opWrErr, refNum names the access path that is already writing the
// file.
OSErr OpenLocation(const Location& where, SInt8 permission, SInt16* refNum) {
  if (!where.exists) return fnfErr;
  if (where.isDirectory) return fnfErr;
  std::string path = where.Path();
  bool wantWrite = permission != fsRdPerm;
  if (wantWrite && permission != fsCurPerm && permission != fsRdWrShPerm) {
    // Only one access path may write a file (shared-write permission excepted).
    for (size_t i = 0; i < openFiles.size(); ++i)
      if (openFiles[i].used && openFiles[i].canWrite && openFiles[i].path == path) {
        if (refNum) *refNum = SInt16(i + 1);
        return opWrErr;
      }
  }
  size_t slot = 0;
  while (slot < openFiles.size() && openFiles[slot].used) ++slot;
  if (slot == openFiles.size()) return tmfoErr;
  int fd = -1;
  bool canWrite = false;
  if (wantWrite) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    canWrite = fd >= 0;
    if (fd < 0 && permission != fsCurPerm) return ErrnoToOSErr(errno);
  }
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoToOSErr(errno);
  OpenFile& file = openFiles[slot];
  file = OpenFile();
  file.used = true;
  file.fd = fd;
  file.canWrite = canWrite;
  file.vRefNum = where.volume->vRefNum;
  file.parID = where.parentID;
  file.macName = where.macName;
  file.path = path;
  if (refNum) *refNum = SInt16(slot + 1);
  return noErr;
}

OSErr CreateLocation(const Location& where, OSType creator, OSType fileType) {
  if (where.exists) return dupFNErr;
  // Resolve answers fnfErr with an empty location when the directory is fsRtParID and the name is
  // not the volume's. This test must therefore come before Path, which needs a volume.
  if (where.diskName.empty()) return bdNamErr;
  std::string path = where.Path();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToOSErr(errno);
  StampModifiedNow(fd);
  close(fd);
  FinderRecord record;
  record.info.fdType = fileType;
  record.info.fdCreator = creator;
  GetDateTime(&record.createdDate);
  StampFinderRecord(path, record);
  return noErr;
}

OSErr CreateDirectoryLocation(const Location& where, SInt32* newDirID) {
  if (where.exists) return dupFNErr;
  if (where.diskName.empty()) return bdNamErr;
  if (mkdir(where.Path().c_str(), 0777) != 0) return ErrnoToOSErr(errno);
  FinderRecord record;
  GetDateTime(&record.createdDate);
  StampFinderRecord(where.Path(), record);
  if (newDirID) *newDirID = DirIDFor(*where.volume, where.Rel());
  return noErr;
}

OSErr DeleteLocation(const Location& where) {
  if (!where.exists) return fnfErr;
  if (where.diskName.empty()) return fBsyErr;  // a volume root
  std::string path = where.Path();
  if (IsOpen(path)) return fBsyErr;
  int rc = where.isDirectory ? rmdir(path.c_str()) : unlink(path.c_str());
  // rmdir may report a folder that is not empty as EEXIST, which ErrnoToOSErr would turn into
  // dupFNErr.
  if (rc != 0) return errno == EEXIST ? OSErr(fBsyErr) : ErrnoToOSErr(errno);
  return noErr;
}

OSErr RenameLocation(const Location& where, const unsigned char* newName) {
  if (!where.exists) return fnfErr;
  if (!newName) return bdNamErr;
  std::string mac(reinterpret_cast<const char*>(newName + 1), newName[0]);
  if (!ValidMacName(mac)) return bdNamErr;
  if (where.diskName.empty()) return bdNamErr;  // renaming volumes is not supported
  std::string folder = where.volume->root + (where.parentRel.empty() ? "" : "/" + where.parentRel);
  std::string existing;
  bool isDir = false;
  // Finding the item itself is no conflict, which permits a change of case: renaming "notes" to
  // "Notes" finds "notes" again and goes ahead.
  if (FindEntry(folder, mac, &existing, &isDir) && existing != where.diskName) return dupFNErr;
  std::string oldPath = where.Path();
  std::string newDisk = MacToDiskName(mac);
  std::string newPath = folder + "/" + newDisk;
  if (newPath != oldPath && rename(oldPath.c_str(), newPath.c_str()) != 0) return ErrnoToOSErr(errno);
  // IsOpen, OpenLocation and ReplaceFileContents rely on the path kept with an open file, so it
  // has to follow the rename.
  for (auto& file : openFiles)
    if (file.used && file.path == oldPath) file.path = newPath, file.macName = mac;
  if (where.isDirectory) {
    // Keep the folder's id (and those of everything inside it) pointing at the new name.
    std::string oldRel = where.Rel();
    std::string newRel = JoinRel(where.parentRel, newDisk);
    // Renaming "Docs" to "Papers" turns "Docs/Old" into "Papers/Old"; the '/' added in the prefix
    // test keeps "Docs2" out. The changes are collected first and applied afterwards.
    std::vector<std::pair<SInt32, std::string>> moved;
    for (auto& [id, entry] : directories)
      if (entry.first == where.volume->vRefNum &&
          (entry.second == oldRel || entry.second.rfind(oldRel + "/", 0) == 0))
        moved.push_back({id, newRel + entry.second.substr(oldRel.size())});
    for (auto& [id, rel] : moved) {
      // The old key must go before the entry in directories is changed, because it is read from
      // there.
      directoryIds.erase({where.volume->vRefNum, directories[id].second});
      directories[id].second = rel;
      directoryIds[{where.volume->vRefNum, rel}] = id;
    }
    for (auto& file : openFiles)
      if (file.used && file.path.rfind(oldPath + "/", 0) == 0)
        file.path = newPath + file.path.substr(oldPath.size());
  }
  return noErr;
}

// Looks in the file's attribute, then in the session's memory, and else makes a blank record whose
// creation date is the modification date. An attribute of another size than 36 bytes is passed
// over.
FinderRecord ReadFinderRecord(const std::string& path, const struct stat& st) {
  FinderRecord record;
  unsigned char bytes[36];
  if (getxattr(path.c_str(), kFinderAttribute, bytes, sizeof bytes) == ssize_t(sizeof bytes)) {
    std::memcpy(&record.info, bytes, 16);
    std::memcpy(&record.extra, bytes + 16, 16);
    std::memcpy(&record.createdDate, bytes + 32, 4);
    record.stored = true;
    return record;
  }
  auto kept = keptFinderInfo.find({st.st_dev, st.st_ino});
  if (kept != keptFinderInfo.end()) return kept->second;
  record.createdDate = ModifiedDate(st);
  return record;
}

// A nil argument leaves its part unchanged, so the present record is read first and written back
// whole. For a file without a record, this fixes the creation date at the present modification
// date unless created is given.
OSErr SetFinderInfo(const Location& where, const FInfo* info, const UInt32* created, const UInt32* modified) {
  if (!where.exists) return fnfErr;
  std::string path = where.Path();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrnoToOSErr(errno);
  FinderRecord record = ReadFinderRecord(path, st);
  if (info) record.info = *info;
  if (created) record.createdDate = *created;
  StampFinderRecord(path, record);
  if (modified) {
    // UTIME_OMIT leaves the access time as it is.
    timespec times[2] = {{0, UTIME_OMIT}, {MacToUnixSeconds(*modified), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return ErrnoToOSErr(errno);
  }
  return noErr;
}

UInt32 ModifiedDate(const struct stat& st) { return UnixToMacSeconds(st.st_mtime); }

UInt32 FileNumber(const struct stat& st) { return UInt32(st.st_ino & 0x7FFFFFFF); }

// Sorts by upper-case Mac name, with the disk name deciding ties, so the order does not depend on
// how the host lists the folder. A folder that cannot be opened gives an empty list.
std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries;  // (upper-case Mac name, disk name)
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string key = DiskToMacName(name);
      for (auto& c : key) c = char(MacRomanUpper(uint8_t(c)));
      entries.push_back({key, name});
    }
    closedir(dir);
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (auto& entry : entries) names.push_back(entry.second);
  return names;
}

}  // namespace macshim::filemanager

namespace macshim {

using namespace filemanager;

// Returns the volume's negative reference number, or 0 on failure. The path is made canonical
// first, so a folder reached through a link gets the volume already mounted for it.
SInt16 MountFolder(const std::string& path) {
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return 0;
  struct stat st;
  if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  std::string root = real;
  if (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const auto& volume : volumes)
    if (volume.root == root) return volume.vRefNum;
  // Keeps the numbers within SInt16: the last entry allowed, index 31999, gets -32000.
  if (volumes.size() >= 32000) return 0;
  Volume volume;
  volume.root = root;
  volume.macName = root == "/" ? std::string("Root") : DiskToMacName(LastComponent(root));
  volume.vRefNum = SInt16(-int(volumes.size()) - 1);
  volumes.push_back(volume);
  return volume.vRefNum;
}

bool SetDefaultFolder(const std::string& path) {
  SInt16 v = MountFolder(path);
  if (v == 0) return false;
  defaultVolume = -v - 1;
  defaultDirID = fsRtDirID;
  return true;
}

OSErr FSSpecToPath(const FSSpec* spec, std::string* path) {
  if (!spec || !path) return paramErr;
  Location where;
  OSErr err = Resolve(spec->vRefNum, spec->parID, spec->name, &where);
  if (err != noErr && err != fnfErr) return err;
  *path = where.Path();
  return noErr;
}

// realpath is applied to the parent folder alone, so the leaf need not exist, and a link as the
// leaf keeps its own name.
OSErr PathToFSSpec(const std::string& path, FSSpec* spec) {
  if (!spec || path.empty()) return paramErr;
  std::string absolute = path;
  if (absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return ioErr;
    absolute = std::string(cwd) + "/" + absolute;
  }
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  std::string folder = absolute.substr(0, absolute.rfind('/'));
  std::string leaf = LastComponent(absolute);
  if (folder.empty()) folder = "/";
  if (leaf == "." || leaf == "..") return bdNamErr;
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) return dirNFErr;
  std::string realFolder = real;
  // The innermost mounted volume that holds the folder, else the folder as a volume of its own.
  Volume* best = nullptr;
  // rfind from position 0 tests for a prefix, and the added '/' keeps "/data2" out of "/data". The
  // longest root wins: for the folder "/data/docs/a" with "/data" and "/data/docs" mounted, the
  // volume is "/data/docs" and the relative path "a".
  for (auto& volume : volumes)
    if ((realFolder == volume.root || realFolder.rfind(volume.root + "/", 0) == 0 || volume.root == "/") &&
        (!best || volume.root.size() > best->root.size()))
      best = &volume;
  if (!best) {
    SInt16 v = MountFolder(realFolder);
    if (v == 0) return dirNFErr;
    best = FindVolume(v);
  }
  std::string rel = realFolder == best->root ? std::string()
                                             : realFolder.substr(best->root == "/" ? 1 : best->root.size() + 1);
  spec->vRefNum = best->vRefNum;
  spec->parID = DirIDFor(*best, rel);
  CopyToPascal(DiskToMacName(leaf), spec->name);
  struct stat st;
  return stat(absolute.c_str(), &st) == 0 ? OSErr(noErr) : OSErr(fnfErr);
}

// Descriptors are closed before the table is cleared, since their numbers are lost with it.
// Reference numbers and directory ids obtained earlier must not be used afterwards, as the same
// values are handed out again.
void ResetFileManager() {
  for (auto& file : openFiles)
    if (file.used) close(file.fd);
  openFiles.assign(kMaxOpenFiles, OpenFile());
  volumes.clear();
  defaultVolume = -1;
  defaultDirID = fsRtDirID;
  directories.clear();
  directoryIds.clear();
  nextDirID = 16;
  keptFinderInfo.clear();
  ResetSpecialFolders();
  ResetDiskSpace();
}

int OpenFileCount() {
  int n = 0;
  for (const auto& file : openFiles) n += file.used;
  return n;
}

}  // namespace macshim

namespace macshim::filemanager {
// Gives Transfer and SetEOF access to StampModifiedNow, which is private to this file.
void StampModified(int fd) { StampModifiedNow(fd); }
}  // namespace macshim::filemanager
