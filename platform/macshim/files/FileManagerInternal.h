// Shared state of the File Manager stand-in: volumes, directory ids, name resolution and open files.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "macshim/files/Files.h"

namespace macshim::filemanager {

struct Volume {
  std::string root;     // absolute Linux path, no trailing '/'
  std::string macName;  // Mac Roman
  SInt16 vRefNum;
};

// Where a (volume, directory, name) triple leads on disk.
struct Location {
  Volume* volume = nullptr;
  SInt32 parentID = 0;      // directory id of the folder holding the item (fsRtParID for a root)
  std::string parentRel;    // that folder, relative to the volume root ("" for the root)
  std::string diskName;     // UTF-8 name on disk ("" for a volume root)
  std::string macName;      // Mac Roman name (the volume name for a root)
  bool exists = false;
  bool isDirectory = false;
  std::string Path() const;
  std::string Rel() const;  // the item itself, relative to the root
};

struct OpenFile {
  bool used = false;
  int fd = -1;
  bool canWrite = false;
  SInt32 mark = 0;
  SInt16 vRefNum = 0;
  SInt32 parID = 0;
  std::string macName;
  std::string path;
};

struct FinderRecord {
  FInfo info{};
  FXInfo extra{};
  UInt32 createdDate = 0;
  bool stored = false;
};

Volume* FindVolume(SInt16 vRefNum);  // 0 gives the default volume
SInt32 DefaultDirID();
OSErr SetDefaultDirectory(SInt32 dirID);  // a folder of the default volume
std::vector<Volume>& Volumes();
SInt32 DirIDFor(const Volume& volume, const std::string& rel);
// noErr, fnfErr (location filled for the missing leaf), dirNFErr, nsvErr or bdNamErr.
OSErr Resolve(SInt16 vRefNum, SInt32 dirID, const unsigned char* name, Location* where);
// Resolves a directory given by id (and optionally a name within it) to the folder it names.
OSErr ResolveDirectory(SInt16 vRefNum, SInt32 dirID, const unsigned char* name, Location* where);

OSErr OpenLocation(const Location& where, SInt8 permission, SInt16* refNum);
OSErr CreateLocation(const Location& where, OSType creator, OSType fileType);
OSErr CreateDirectoryLocation(const Location& where, SInt32* newDirID);
OSErr DeleteLocation(const Location& where);
OSErr RenameLocation(const Location& where, const unsigned char* newName);
OSErr SetFinderInfo(const Location& where, const FInfo* info, const UInt32* created, const UInt32* modified);

// Reads or writes at a position (the parameter-block position modes); eofErr for a short read.
OSErr ReadWrite(SInt16 refNum, SInt16 posMode, SInt32 posOffset, SInt32 requested, void* buffer, bool writing,
                SInt32* actual);
OpenFile* FileByRef(SInt16 refNum);
std::vector<OpenFile>& OpenFiles();
bool IsOpen(const std::string& path);

FinderRecord ReadFinderRecord(const std::string& path, const struct stat& st);
// Stamps a changed file with the virtual date while the virtual clock is on.
void StampModified(int fd);
UInt32 ModifiedDate(const struct stat& st);
UInt32 FileNumber(const struct stat& st);
std::vector<std::string> ListDirectory(const std::string& path);  // disk names, in Mac name order
std::string DiskToMacName(const std::string& diskName);
void CopyToPascal(const std::string& text, StringPtr out);
OSErr ErrnoToOSErr(int err);
void ResetSpecialFolders();
void ResetDiskSpace();

}  // namespace macshim::filemanager
