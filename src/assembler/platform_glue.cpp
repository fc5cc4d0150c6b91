// The assembler's only contact with the Toolbox stand-in: files of the default folder, clocks,
// the stop alert and temporary memory.
#include "assembler/platform_glue.h"
#include <sys/stat.h>
#include <cstring>
#include "macshim/dialogs/Dialogs.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "win/event_wait.h"

namespace assembler {

namespace {

void Suffixed(const unsigned char* name, const char* suffix, unsigned char* out) {
  int n = name[0];
  int extra = int(strlen(suffix));
  if (n + extra > 255) n = 255 - extra;
  memcpy(out + 1, name + 1, n);
  memcpy(out + 1 + n, suffix, extra);
  out[0] = (unsigned char)(n + extra);
}

// A file of the default folder (directory 0 of volume 0), made without a lookup: every call that
// takes it looks the name up itself, so a build's outputs cost no lookups beyond those.
FSSpec DefaultFolderSpec(const unsigned char* name) {
  FSSpec spec{};
  memcpy(spec.name, name, name[0] + 1);
  return spec;
}

bool WriteNewFile(const unsigned char* name, uint32_t creator, uint32_t type, const void* data, uint32_t size) {
  FSSpec spec = DefaultFolderSpec(name);
  OSErr created = FSpCreate(&spec, creator, type, smSystemScript);
  if (created == dupFNErr) {  // one left by a build that stopped
    FSpDelete(&spec);
    created = FSpCreate(&spec, creator, type, smSystemScript);
  }
  if (created != noErr) return false;
  SInt16 ref;
  if (FSpOpenDF(&spec, fsRdWrPerm, &ref) != noErr) return false;
  // The file is new (FSpCreate makes none over an old one), so it is empty: setting its length to 0
  // would only make the file system write it back at the close.
  SInt32 count = SInt32(size);
  bool ok = FSWrite(ref, &count, data) == noErr && count == SInt32(size);
  ok = FSClose(ref) == noErr && ok;
  if (!ok) FSpDelete(&spec);
  return ok;
}

}  // namespace

bool OpenNamedFile(const unsigned char* name, OpenedFile* file) {
  FSSpec spec;
  if (FSMakeFSSpec(0, 0, name, &spec) != noErr) return false;
  if (FSpOpenDF(&spec, fsRdPerm, &file->refNum) != noErr) return false;
  SInt32 size = 0;
  if (GetEOF(file->refNum, &size) != noErr || size < 0) {
    FSClose(file->refNum);
    return false;
  }
  file->size = uint32_t(size);
  return true;
}

bool ReadOpenedFile(OpenedFile* file, void* destination) {
  SInt32 count = SInt32(file->size);
  if (count == 0) return true;
  return FSRead(file->refNum, &count, destination) == noErr && count == SInt32(file->size);
}

void CloseOpenedFile(OpenedFile* file) { FSClose(file->refNum); }

namespace {

// The Linux path and status of a file of the default folder. The File Manager's lookup takes a name
// as it is when a file has exactly that name, and only then searches for it in another case: a plain
// name (printable ASCII, no separators), whose disk name is itself, is tried that way first, for one
// system call in place of the lookup's and ours.
bool StatNamedFile(const unsigned char* name, std::string* path, struct stat* st) {
  bool plain = name[0] > 0 && !(name[0] == 1 && name[1] == '.') && !(name[0] == 2 && name[1] == '.' && name[2] == '.');
  for (int i = 1; plain && i <= name[0]; i++) plain = name[i] >= 0x20 && name[i] < 0x7F && name[i] != ':' && name[i] != '/';
  FSSpec spec{};  // directory 0 of volume 0 is the default folder; no name, the folder itself
  if (plain && macshim::FSSpecToPath(&spec, path) == noErr) {
    if (path->empty() || path->back() != '/') path->push_back('/');
    path->append(reinterpret_cast<const char*>(name + 1), name[0]);
    if (stat(path->c_str(), st) == 0) return true;
  }
  memcpy(spec.name, name, name[0] + 1);
  return macshim::FSSpecToPath(&spec, path) == noErr && stat(path->c_str(), st) == 0;
}

}  // namespace

bool NamedFileIdentity(const unsigned char* name, FileIdentity* identity) {
  *identity = FileIdentity{};
  struct stat st;
  if (!StatNamedFile(name, &identity->path, &st) || !S_ISREG(st.st_mode)) return false;
  identity->device = uint64_t(st.st_dev);
  identity->inode = uint64_t(st.st_ino);
  identity->size = uint64_t(st.st_size);
  identity->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity->changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  identity->known = true;
  return true;
}

bool FileModificationDate(const unsigned char* name, uint32_t* date) {
  // The date the File Manager gives (its ioFlMdDat: the file's modification time in Toolbox seconds),
  // without the Finder information it would read with it: a build asks this of every file.
  std::string path;
  struct stat st;
  if (!StatNamedFile(name, &path, &st) || S_ISDIR(st.st_mode)) return false;
  *date = macshim::UnixToMacSeconds(st.st_mtime);
  return true;
}

namespace {

// Renames a file of the default folder; false when it cannot (or when there is none).
bool RenameNamedFile(const unsigned char* from, const unsigned char* to) {
  const FSSpec spec = DefaultFolderSpec(from);
  return FSpRename(&spec, to) == noErr;
}

void DeleteNamedFile(const unsigned char* name) {
  const FSSpec spec = DefaultFolderSpec(name);
  FSpDelete(&spec);
}

// The new versions are in place when this returns true; on false every file is as it was.
bool MoveNewFilesIntoPlace(const NamedOutput* files, int count) {
  unsigned char fresh[256], old[256];
  bool hadOld[8] = {};
  int placed = 0;
  for (; placed < count; ++placed) {
    Suffixed(files[placed].name, "~new", fresh);
    Suffixed(files[placed].name, "~old", old);
    hadOld[placed] = RenameNamedFile(files[placed].name, old);
    if (!hadOld[placed]) {  // there is none yet, or one left by a build that stopped is in the way
      DeleteNamedFile(old);
      hadOld[placed] = RenameNamedFile(files[placed].name, old);
    }
    if (!RenameNamedFile(fresh, files[placed].name)) break;
  }
  const bool ok = placed == count;
  for (int i = ok ? count - 1 : placed; i >= 0; --i) {
    Suffixed(files[i].name, "~old", old);
    if (!ok && i < placed) DeleteNamedFile(files[i].name);
    if (!ok && hadOld[i]) RenameNamedFile(old, files[i].name);
    if (ok && hadOld[i]) DeleteNamedFile(old);
  }
  return ok;
}

}  // namespace

bool ReplaceNamedFiles(const NamedOutput* files, int count) {
  if (count < 1 || count > 8) return false;
  unsigned char fresh[256];
  int written = 0;
  while (written < count) {
    const NamedOutput& file = files[written];
    Suffixed(file.name, "~new", fresh);
    if (!WriteNewFile(fresh, file.creator, file.type, file.data, file.size)) break;
    ++written;
  }
  const bool ok = written == count && MoveNewFilesIntoPlace(files, count);
  for (int i = 0; !ok && i < count; ++i) {
    Suffixed(files[i].name, "~new", fresh);
    DeleteNamedFile(fresh);
  }
  return ok;
}

bool ReplaceNamedFile(const unsigned char* name, uint32_t creator, uint32_t type, const void* data,
                      uint32_t size) {
  const NamedOutput file{name, creator, type, data, size};
  return ReplaceNamedFiles(&file, 1);
}

void FlushDefaultVolume() { FlushVol(nullptr, 0); }

bool QuitRequested() { return win::QuitSignalReceived(); }

uint32_t CurrentTicks() { return TickCount(); }

uint32_t CurrentDateTime() {
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  return seconds;
}

void ShowStopAlert(const char* text) {
  Str255 param;
  size_t n = strlen(text);
  if (n > 255) n = 255;
  param[0] = (unsigned char)n;
  memcpy(param + 1, text, n);
  ParamText(param, nullptr, nullptr, nullptr);
  Alert(-16394, nullptr);
}

void* NewTempBlock(uint32_t size, void** owner) {
  OSErr err = noErr;
  Handle h = TempNewHandle(Size(size), &err);
  if (!h || err != noErr) return nullptr;
  HLock(h);
  *owner = h;
  return *h;
}

void DisposeTempBlock(void* owner) {
  OSErr err;
  TempDisposeHandle(static_cast<Handle>(owner), &err);
}

}  // namespace assembler
