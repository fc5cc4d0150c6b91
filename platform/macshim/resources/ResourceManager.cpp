// The chain of open resource files and the calls on it.
//
// A file is read whole when it is opened and kept as an image; resources are copied out of the image
// into handles when they are loaded. Writing builds a complete new image, writes it to a temporary
// file beside the old one and renames it over the old one, so a failed write leaves the old file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/ResourceFormat.h"
#include "macshim/resources/Resources.h"
#include "macshim/textutils/TextUtils.h"

namespace macshim {
namespace {

// Keeps open resource files as a chain of in-memory images and hands their resources out as
// handles. Lookups walk from the current file toward the system file at index 0, pick a record and
// pass it to Load, which copies its bytes out of the file's image and enters the handle in
// byHandle. Calls that take a handle go back through that map to the record and its file. Edits
// mark the record or its map as changed, and WriteFile later rebuilds the whole image from them.
// Entry points report through the shared resError, and EnsureChain must have run before the chain
// is indexed.
struct ResFile;

// One map entry. The record lives behind a unique_ptr, so the raw pointers in byHandle stay good
// while the owning vector grows. A non-null handle here must have a matching byHandle entry; the
// code that clears one clears the other.
struct Resource {
  // Back pointer to the owner, not ownership; the ResFile outlives its records because it holds
  // them.
  ResFile* file = nullptr;
  ResType type = 0;
  SInt16 id = 0;
  bool hasName = false;
  std::string name;
  UInt8 attrs = 0;
  // False for a resource added in memory until the first successful WriteFile; while false,
  // dataStart and dataLength describe nothing in the image.
  bool onDisk = false;
  // An offset into the file's image, not a pointer, so moving the image string does not invalidate
  // it.
  UInt32 dataStart = 0;
  UInt32 dataLength = 0;
  // Null when no handle has been given out. A non-null handle may still be empty (its master
  // pointer null) after a purge or a load with SetResLoad(false).
  Handle handle = nullptr;
};

struct ResFile {
  SInt16 refNum = 0;
  std::string path;  // empty for the system file
  FSSpec spec{};
  bool writable = false;
  UInt16 mapAttrs = 0;
  bool mapDirty = false;
  // The dataStart offsets of the records refer to exactly this image, so replacing it means
  // updating them in the same step.
  std::string image;
  std::vector<std::unique_ptr<Resource>> resources;
};

// Resource files get reference numbers of their own, well away from the File Manager's.
constexpr SInt16 kFirstRefNum = 20000;
// Larger files are not resource files this program could have written.
constexpr off_t kMaxFileBytes = 64 << 20;

// The system file stays at index 0 for good: closing stops above it, and CloseFile relies on an
// older neighbour being there.
std::vector<std::unique_ptr<ResFile>> resourceChain;  // oldest first; resourceChain[0] is the system file
SInt16 currentFile = 0;
SInt16 nextRefNum = kFirstRefNum;
OSErr resError = noErr;
bool resLoad = true;
std::unordered_map<Handle, Resource*> byHandle;

inline OSErr SetError(OSErr e) { return resError = e; }

// Installed as the disposal hook. Clearing the record's handle makes the next lookup load a fresh
// copy instead of returning a dead handle; handles that are not resources are ignored.
void ForgetHandle(Handle h) {
  auto it = byHandle.find(h);
  if (it != byHandle.end()) {
    it->second->handle = nullptr;
    byHandle.erase(it);
  }
}

void SetUpSystemFile();

// Builds the system file on first use. SetUpSystemFile must not come back through here before
// AddFile has pushed its entry, since the chain would still look empty.
void EnsureChain() {
  if (resourceChain.empty()) SetUpSystemFile();
  resourceHandleDisposed = ForgetHandle;
}

// Turns a reference number into a position, or -1 if no open file has it. Positions shift when a
// file is closed, so keep the number and not the index.
int ChainIndex(SInt16 refNum) {
  EnsureChain();
  for (size_t i = 0; i < resourceChain.size(); ++i)
    if (resourceChain[i]->refNum == refNum) return int(i);
  return -1;
}

ResFile* FileByRef(SInt16 refNum) {
  int i = ChainIndex(refNum);
  return i < 0 ? nullptr : resourceChain[i].get();
}

Resource* ResourceOf(Handle h) {
  EnsureChain();
  if (!h) return nullptr;
  auto it = byHandle.find(h);
  return it == byHandle.end() ? nullptr : it->second;
}

// Calls `visit` on each file from the current one toward the oldest (only the current one when
// `oneFile`), until it returns true.
template <typename Visit>
void Search(bool oneFile, Visit visit) {
  int i = ChainIndex(currentFile);
  // Should the current number match no file, the search falls back to the system file alone.
  if (i < 0) i = 0;
  for (; i >= 0; --i) {
    if (visit(resourceChain[i].get())) return;
    if (oneFile) return;
  }
}

OSErr ReadWholeFile(const std::string& path, std::string* image) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file gets its own code because callers may want to create it; every other open
  // failure is reported as a permission error.
  if (fd < 0) return errno == ENOENT ? fnfErr : permErr;
  struct stat st;
  OSErr err = noErr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    err = ioErr;
  else if (st.st_size > kMaxFileBytes)
    err = mapReadErr;
  if (err == noErr) {
    image->resize(size_t(st.st_size));
    size_t got = 0;
    while (got < image->size()) {
      ssize_t n = read(fd, &(*image)[got], image->size() - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    // A read that stops early shortens the image to the bytes received, so the parser does not
    // take the zero fill from the earlier resize for file content.
    image->resize(got);
  }
  close(fd);
  return err;
}

// Writes `image` to a new file beside `path` and renames it over `path`, keeping the old file's mode.
OSErr ReplaceFile(const std::string& path, const std::string& image) {
  // The temporary name extends the full path, which puts it in the same directory; rename can
  // replace a file in one step only within one file system.
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) return (errno == EACCES || errno == EPERM || errno == EROFS) ? OSErr(permErr) : OSErr(ioErr);
  struct stat st;
  // mkstemp creates the file readable and writable by its owner alone, so the old permission bits
  // are copied over. With no old file, that narrow mode stays.
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop carries on from where it stopped.
  while (done < image.size()) {
    ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // The data is flushed before the rename; otherwise a crash could leave the new name on contents
  // that had not reached the disk.
  bool ok = done == image.size() && fsync(fd) == 0;
  // close stands first in the expression so that it runs even when an earlier step failed. Its own
  // failure also stops the rename.
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return dskFulErr;
  }
  return noErr;
}

std::string NameOf(ConstStr255Param name) {
  return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// Rebuilds the stored name as a length-prefixed string for EqualString. The two flags ask for a
// comparison that ignores case but respects diacritical marks. An unnamed resource matches no
// name, not even an empty one.
bool SameName(const Resource& r, ConstStr255Param name) {
  if (!r.hasName || !name) return false;
  Str255 mine;
  mine[0] = UInt8(r.name.size());
  memcpy(mine + 1, r.name.data(), r.name.size());
  return EqualString(mine, name, false, true);
}

// Refills a handle that already exists, so callers holding it see the data come back under the
// same handle. Only an empty handle is reallocated; r->handle itself must not be null.
OSErr FillHandle(Resource* r) {
  const char* source = r->onDisk ? r->file->image.data() + r->dataStart : nullptr;
  if (*r->handle == nullptr) {
    ReallocHandle(r->handle, r->dataLength);
    if (MemError()) return memFullErr;
  }
  if (source && r->dataLength) memcpy(*r->handle, source, r->dataLength);
  return noErr;
}

// The resource's handle, loading its data unless SetResLoad(false) is in force.
Handle Load(Resource* r) {
  if (!r->handle) {
    // With loading off the caller still gets a real handle, just an empty one. A later Load with
    // loading on fills that same handle through FillHandle.
    Handle h = resLoad ? NewHandle(r->dataLength) : NewEmptyHandle();
    if (!h) {
      SetError(memFullErr);
      return nullptr;
    }
    if (resLoad && r->onDisk && r->dataLength) memcpy(*h, r->file->image.data() + r->dataStart, r->dataLength);
    HSetRBit(h);
    // Lock and purge states are applied after the copy, so the block is not purgeable while it is
    // being filled.
    if (r->attrs & resLocked) HLock(h);
    if (r->attrs & resPurgeable) HPurge(h);
    r->handle = h;
    byHandle[h] = r;
  } else if (!*r->handle && resLoad && r->onDisk) {
    if (FillHandle(r) != noErr) {
      SetError(memFullErr);
      return nullptr;
    }
  }
  SetError(noErr);
  return r->handle;
}

// A file needs writing if its map changed or any single resource carries resChanged; the two are
// tracked apart because SetResAttrs can overwrite the resource's bit.
bool AnyChanged(const ResFile* f) {
  if (f->mapDirty) return true;
  for (const auto& r : f->resources)
    if (r->attrs & resChanged) return true;
  return false;
}

// Works in three stages: describe each resource, build and store the new image, then bring the
// records into line with it. A failure in the first two returns before any record, flag or image
// is touched, so the changes stay pending and can be written again.
OSErr WriteFile(ResFile* f) {
  // Having nothing to write, or a file that may not be written, counts as success.
  if (!f->writable || f->path.empty() || !AnyChanged(f)) return noErr;
  std::vector<ResourceSource> sources;
  for (const auto& r : f->resources) {
    ResourceSource s;
    s.type = r->type;
    s.id = r->id;
    s.hasName = r->hasName;
    s.name = r->name;
    s.attrs = r->attrs & ~resChanged;
    // Memory wins only for resources marked changed or not yet on disk. If a program grows a
    // 10-byte resource to 14 bytes without calling ChangedResource, the old 10 bytes are copied
    // from the image; after ChangedResource all 14 are written.
    bool fromMemory = r->handle && *r->handle && ((r->attrs & resChanged) || !r->onDisk);
    if (fromMemory) {
      s.data = *r->handle;
      s.length = GetHandleSize(r->handle);
    } else if (r->onDisk) {
      // This points into the current image, so f->image must stay as it is until
      // BuildResourceImage has finished.
      s.data = f->image.data() + r->dataStart;
      s.length = r->dataLength;
    }
    sources.push_back(std::move(s));
  }
  std::string image;
  std::vector<UInt32> starts;
  OSErr err = BuildResourceImage(sources, f->mapAttrs & ~mapChanged, &image, &starts);
  if (err != noErr) return err;
  FInfo info;
  // The Finder information is read first because the rename puts a new file in place of the one
  // that carried it.
  bool haveInfo = FSpGetFInfo(&f->spec, &info) == noErr;
  err = ReplaceFile(f->path, image);
  if (err != noErr) return err;
  if (haveInfo) FSpSetFInfo(&f->spec, &info);
  // sources and starts run parallel to f->resources, so index i means the same resource in all
  // three.
  for (size_t i = 0; i < f->resources.size(); ++i) {
    Resource* r = f->resources[i].get();
    r->onDisk = true;
    r->dataStart = starts[i];
    r->dataLength = sources[i].length;
    r->attrs &= ~resChanged;
  }
  f->image = std::move(image);
  f->mapDirty = false;
  f->mapAttrs &= ~mapChanged;
  return noErr;
}

// A file on the chain made from an image; takes the file's entries as its resources.
ResFile* AddFile(std::string path, const FSSpec* spec, bool writable, std::string image, SInt16 refNum,
                 OSErr* err) {
  std::vector<ResourceEntry> entries;
  UInt16 attrs = 0;
  *err = ParseResourceImage(image, &entries, &attrs);
  // The parse comes before anything is allocated or pushed, so a refused image leaves the chain as
  // it was.
  if (*err != noErr) return nullptr;
  auto f = std::make_unique<ResFile>();
  f->refNum = refNum;
  f->path = std::move(path);
  if (spec) f->spec = *spec;
  // A read-only bit stored in the map overrides write permission on the file itself.
  f->writable = writable && !(attrs & mapReadOnly);
  f->mapAttrs = attrs & ~mapChanged;
  f->image = std::move(image);
  for (ResourceEntry& e : entries) {
    auto r = std::make_unique<Resource>();
    // Moving the unique_ptr into the chain later does not move the ResFile, so this pointer
    // remains valid.
    r->file = f.get();
    r->type = e.type;
    r->id = e.id;
    r->hasName = e.hasName;
    r->name = std::move(e.name);
    r->attrs = e.attrs & ~resChanged;
    r->onDisk = true;
    r->dataStart = e.dataStart;
    r->dataLength = e.dataLength;
    f->resources.push_back(std::move(r));
  }
  resourceChain.push_back(std::move(f));
  return resourceChain.back().get();
}

// The built-in international tables for the United States, in the classic record layouts.
std::string BuiltInItl0() {
  // The pieces are fixed-width fields laid end to end, 32 bytes in total. Strings with embedded
  // zeros are given an explicit length, since a plain literal would stop at the first zero.
  std::string r;
  r += ".,;$  ";                       // decimal point, thousands, list separator, currency symbol
  r += char(0xD0);                     // currency: leading and trailing zeros, symbol first
  r += char(0);                        // date order: month, day, year
  r += char(0);                        // short date: no leading zeros, no century
  r += '/';                            // date separator
  r += char(0xFF);                     // 12-hour clock
  r += char(0x60);                     // minutes and seconds with leading zeros
  r += std::string("AM\0\0PM\0\0", 8);  // morning and evening strings
  r += ':';                            // time separator
  r += std::string(8, '\0');           // time suffixes
  r += char(0);                        // not metric
  r += std::string("\0\1", 2);         // region 0 (United States), version 1
  return r;
}

// Makes a 16-byte field: a length byte, the text, then zeros. "Wednesday" gives 9, its nine
// letters and six zeros. The text must be at most 15 characters, or the copy runs past the field.
std::string Str15(const char* s) {
  std::string r(16, '\0');
  r[0] = char(strlen(s));
  memcpy(&r[1], s, strlen(s));
  return r;
}

std::string BuiltInItl1() {
  // Nineteen names of 16 bytes take 304 bytes, and the fields after them 28, for a record of 332
  // bytes. Readers find fields by offset, so a name must not change the width of its slot.
  std::string r;
  for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
    r += Str15(day);
  for (const char* month : {"January", "February", "March", "April", "May", "June", "July", "August",
                            "September", "October", "November", "December"})
    r += Str15(month);
  r += char(0);                                    // suppress no element of the long date
  r += char(0);                                    // long date order: day of week, month, day, year
  r += char(0xFF);                                 // leading zero in the day
  r += char(3);                                    // abbreviation length
  r += std::string("\0\0\0\0, \0\0 \0\0\0, \0\0", 16);  // separators st0..st3
  r += std::string("\0\0\0\0", 4);                 // st4
  r += std::string("\0\1", 2);                     // region 0, version 1
  r += std::string("\x4E\x75", 2);                 // localRtn: a bare return
  return r;
}

void SetUpSystemFile() {
  // Both strings must live until BuildResourceImage returns, because the sources only point at
  // their bytes.
  std::string itl0 = BuiltInItl0(), itl1 = BuiltInItl1();
  std::vector<ResourceSource> sources(2);
  sources[0].type = FourCharCode("itl0");
  sources[0].data = itl0.data();
  sources[0].length = UInt32(itl0.size());
  sources[1].type = FourCharCode("itl1");
  sources[1].data = itl1.data();
  sources[1].length = UInt32(itl1.size());
  for (auto& s : sources) s.attrs = resPurgeable;
  std::string image;
  BuildResourceImage(sources, mapReadOnly, &image);
  OSErr err;
  // The empty path and the false writable flag each keep WriteFile from trying to store this file.
  AddFile("", nullptr, false, std::move(image), 0, &err);
}

// Drops a file and disposes its handles without writing. The index must be at least 1, since the
// current file may fall back to the one at index - 1.
void CloseFile(int index) {
  ResFile* f = resourceChain[index].get();
  for (auto& r : f->resources) {
    if (!r->handle) continue;
    // The map entry goes before the disposal, so a disposal hook that runs then finds nothing left
    // to clear.
    byHandle.erase(r->handle);
    HClrRBit(r->handle);
    DisposeHandle(r->handle);
  }
  if (currentFile == f->refNum) currentFile = resourceChain[index - 1]->refNum;
  resourceChain.erase(resourceChain.begin() + index);
}

// A file that may be changed, or nullptr with ResError set.
ResFile* WritableHome(Handle h, Resource** resource, OSErr failure) {
  Resource* r = ResourceOf(h);
  if (!r) {
    SetError(resNotFound);
    return nullptr;
  }
  if (!r->file->writable) {
    SetError(failure);
    return nullptr;
  }
  *resource = r;
  return r->file;
}

}  // namespace

namespace {
// Counts calls to GetResource alone; the Get1, indexed and named forms leave it unchanged.
UInt32 getResourceCalls = 0;  // for tests
}  // namespace

UInt32 ShimTest_GetResourceCalls() { return getResourceCalls; }

// Closes from the newest file down and leaves the system file in place. nextRefNum is not rewound,
// so numbers from before the reset are not handed out again right away.
void ResetResourceManager() {
  getResourceCalls = 0;
  while (resourceChain.size() > 1) CloseFile(int(resourceChain.size()) - 1);
  currentFile = 0;
  resError = noErr;
  resLoad = true;
}

}  // namespace macshim

using namespace macshim;

OSErr ResError() { return resError; }

SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
  EnsureChain();
  std::string path;
  if (!spec) return SetError(paramErr), -1;
  OSErr err = FSSpecToPath(spec, &path);
  if (err != noErr) return SetError(err), -1;
  // Opening a path that is already open makes the existing entry current and returns its number,
  // so two images of one file cannot drift apart. The entry keeps the access it was first opened
  // with.
  for (const auto& f : resourceChain)
    if (!f->path.empty() && f->path == path) {
      currentFile = f->refNum;
      SetError(noErr);
      return f->refNum;
    }
  std::string image;
  err = ReadWholeFile(path, &image);
  if (err != noErr) return SetError(err), -1;
  bool canWrite = access(path.c_str(), W_OK) == 0;
  // Only an explicit request to write fails on an unwritable file; other permissions open it with
  // changes refused.
  bool wantsWrite = permission == fsWrPerm || permission == fsRdWrPerm || permission == fsRdWrShPerm;
  if (wantsWrite && !canWrite) return SetError(permErr), -1;
  // Numbers are handed out in turn; after a wrap, one still in use is skipped.
  while (ChainIndex(nextRefNum) >= 0) nextRefNum = nextRefNum == 0x7FFF ? kFirstRefNum : nextRefNum + 1;
  SInt16 refNum = nextRefNum;
  ResFile* f = AddFile(path, spec, canWrite && permission != fsRdPerm, std::move(image), refNum, &err);
  if (!f) return SetError(err), -1;
  // The number advances only after success, so a failed open uses none up. After 32767 it goes
  // back to 20000.
  nextRefNum = nextRefNum == 0x7FFF ? kFirstRefNum : nextRefNum + 1;
  currentFile = refNum;
  SetError(noErr);
  return refNum;
}

SInt16 HOpenResFile(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission) {
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &spec);
  if (err != noErr) return SetError(err), -1;
  return FSpOpenResFile(&spec, permission);
}

SInt16 OpenRFPerm(ConstStr255Param fileName, SInt16 vRefNum, SInt8 permission) {
  return HOpenResFile(vRefNum, 0, fileName, permission);
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag) {
  std::string path;
  if (!spec) return (void)SetError(paramErr);
  OSErr err = FSSpecToPath(spec, &path);
  if (err != noErr) return (void)SetError(err);
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  // An existing file with contents is refused, while an empty one is given a resource image with
  // no resources.
  if (exists && st.st_size > 0) return (void)SetError(dupFNErr);
  if (!exists && (err = FSpCreate(spec, creator, fileType, scriptTag)) != noErr) return (void)SetError(err);
  std::string image;
  BuildResourceImage({}, 0, &image);
  FInfo info;
  // FSpCreate has just set the type and creator, or the existing file already had them; replacing
  // the file would lose them, so they are saved and set again.
  bool haveInfo = FSpGetFInfo(spec, &info) == noErr;
  err = ReplaceFile(path, image);
  if (err == noErr && haveInfo) FSpSetFInfo(spec, &info);
  SetError(err);
}

void HCreateResFile(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName) {
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &spec);
  // A file that is not found is the normal case here, as it is about to be created.
  if (err != noErr && err != fnfErr) return (void)SetError(err);
  FSpCreateResFile(&spec, 0, 0, 0);
}

void CloseResFile(SInt16 refNum) {
  int i = ChainIndex(refNum);
  // Closing the system file does nothing and succeeds; index -1 means no such file is open.
  if (i <= 0) return (void)SetError(i == 0 ? OSErr(noErr) : OSErr(resFNotFound));
  OSErr err = WriteFile(resourceChain[i].get());
  // The file leaves the chain even if writing failed. The error is set last so that the caller
  // still learns of it.
  CloseFile(i);
  SetError(err);
}

void UpdateResFile(SInt16 refNum) {
  ResFile* f = FileByRef(refNum);
  if (!f) return (void)SetError(resFNotFound);
  SetError(WriteFile(f));
}

SInt16 GetResFileAttrs(SInt16 refNum) {
  ResFile* f = FileByRef(refNum);
  if (!f) return SetError(resFNotFound), 0;
  SetError(noErr);
  // The changed bit is worked out at the time of the call and the read-only bit reflects actual
  // access, so neither depends on what mapAttrs holds.
  return SInt16(f->mapAttrs | (AnyChanged(f) ? mapChanged : 0) | (f->writable ? 0 : mapReadOnly));
}

void SetResFileAttrs(SInt16 refNum, SInt16 attrs) {
  ResFile* f = FileByRef(refNum);
  if (!f) return (void)SetError(resFNotFound);
  if (refNum == 0) return (void)SetError(noErr);
  f->mapAttrs = UInt16(attrs) & ~mapChanged;
  // Setting the read-only bit takes write access away; clearing it later does not give access
  // back.
  if ((attrs & mapReadOnly) && f->writable) f->writable = false;
  SetError(noErr);
}

SInt16 CurResFile() {
  EnsureChain();
  SetError(noErr);
  return currentFile;
}

void UseResFile(SInt16 refNum) {
  if (ChainIndex(refNum) < 0) return (void)SetError(resFNotFound);
  currentFile = refNum;
  SetError(noErr);
}

SInt16 HomeResFile(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return SetError(resNotFound), -1;
  SetError(noErr);
  return r->file->refNum;
}

void SetResLoad(Boolean load) { resLoad = load != 0; }

namespace {

// Collects distinct types in search order, so those of the current file come first. A type found
// in several files is listed once, which keeps the indexes of IndType and the counts in step.
std::vector<ResType> TypesIn(bool oneFile) {
  std::vector<ResType> types;
  Search(oneFile, [&](ResFile* f) {
    for (const auto& r : f->resources)
      if (std::find(types.begin(), types.end(), r->type) == types.end()) types.push_back(r->type);
    return false;
  });
  return types;
}

void IndType(bool oneFile, ResType* theType, SInt16 index) {
  std::vector<ResType> types = TypesIn(oneFile);
  if (!theType) return (void)SetError(paramErr);
  if (index < 1 || size_t(index) > types.size()) {
    *theType = 0;
    return (void)SetError(resNotFound);
  }
  *theType = types[index - 1];
  SetError(noErr);
}

SInt16 Count(bool oneFile, ResType type) {
  int n = 0;
  Search(oneFile, [&](ResFile* f) {
    for (const auto& r : f->resources) n += r->type == type;
    return false;
  });
  SetError(noErr);
  // The count is capped at 32767, the largest value the return type holds.
  return SInt16(std::min(n, 0x7FFF));
}

// Takes the first match in search order, so a resource in a newer file hides one with the same
// type and id in an older file. Load then sets the final error code.
template <typename Match>
Handle Find(bool oneFile, Match match) {
  Resource* found = nullptr;
  Search(oneFile, [&](ResFile* f) {
    for (const auto& r : f->resources)
      if (match(*r)) {
        found = r.get();
        return true;
      }
    return false;
  });
  if (!found) return SetError(resNotFound), nullptr;
  return Load(found);
}

Handle IndResource(bool oneFile, ResType type, SInt16 index) {
  int left = index;
  if (index < 1) return SetError(resNotFound), nullptr;
  // The type test comes first so that only resources of that type use up the index. If the current
  // file has three of them, index 4 gives the first one in the next older file holding that type.
  return Find(oneFile, [&](const Resource& r) { return r.type == type && --left == 0; });
}

// Tries ids upward from 128 and returns the first not used in the searched files: with 128, 129
// and 131 taken, it returns 130. Files opened after the current one are not searched, even in the
// full form.
SInt16 Unique(bool oneFile, ResType type) {
  for (int id = 128; id <= 0x7FFF; ++id) {
    bool used = false;
    Search(oneFile, [&](ResFile* f) {
      for (const auto& r : f->resources)
        if (r->type == type && r->id == id) used = true;
      return used;
    });
    if (!used) return SetError(noErr), SInt16(id);
  }
  return SetError(addResFailed), -1;
}

}  // namespace

SInt16 CountTypes() {
  SetError(noErr);
  return SInt16(TypesIn(false).size());
}
SInt16 Count1Types() {
  SetError(noErr);
  return SInt16(TypesIn(true).size());
}
void GetIndType(ResType* theType, SInt16 index) { IndType(false, theType, index); }
void Get1IndType(ResType* theType, SInt16 index) { IndType(true, theType, index); }
SInt16 CountResources(ResType theType) { return Count(false, theType); }
SInt16 Count1Resources(ResType theType) { return Count(true, theType); }

Handle GetResource(ResType theType, SInt16 theID) {
  ++getResourceCalls;
  return Find(false, [&](const Resource& r) { return r.type == theType && r.id == theID; });
}
Handle Get1Resource(ResType theType, SInt16 theID) {
  return Find(true, [&](const Resource& r) { return r.type == theType && r.id == theID; });
}
Handle GetIndResource(ResType theType, SInt16 index) { return IndResource(false, theType, index); }
Handle Get1IndResource(ResType theType, SInt16 index) { return IndResource(true, theType, index); }
Handle GetNamedResource(ResType theType, ConstStr255Param name) {
  return Find(false, [&](const Resource& r) { return r.type == theType && SameName(r, name); });
}
Handle Get1NamedResource(ResType theType, ConstStr255Param name) {
  return Find(true, [&](const Resource& r) { return r.type == theType && SameName(r, name); });
}
SInt16 UniqueID(ResType theType) { return Unique(false, theType); }
SInt16 Unique1ID(ResType theType) { return Unique(true, theType); }

void MacLoadResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return (void)SetError(resNotFound);
  // Loading is forced on for this one call, then the caller's setting is restored.
  bool load = resLoad;
  resLoad = true;
  Load(r);
  resLoad = load;
}

void ReleaseResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return (void)SetError(resNotFound);
  // A changed resource is refused, since disposing its handle would lose edits that have not been
  // written.
  if (r->attrs & resChanged) return (void)SetError(resAttrErr);
  byHandle.erase(theResource);
  r->handle = nullptr;
  HClrRBit(theResource);
  DisposeHandle(theResource);
  SetError(noErr);
}

void DetachResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return (void)SetError(resNotFound);
  if (r->attrs & resChanged) return (void)SetError(resAttrErr);
  byHandle.erase(theResource);
  // The handle now belongs to the caller and survives closing the file. The resource itself stays
  // in the map, so the next Get call loads a separate copy.
  r->handle = nullptr;
  HClrRBit(theResource);
  SetError(noErr);
}

void GetResInfo(Handle theResource, SInt16* theID, ResType* theType, Str255 name) {
  Resource* r = ResourceOf(theResource);
  if (!r) return (void)SetError(resNotFound);
  if (theID) *theID = r->id;
  if (theType) *theType = r->type;
  if (name) {
    // The caller's buffer must be a full Str255; an unnamed resource gives length 0.
    name[0] = UInt8(r->name.size());
    memcpy(name + 1, r->name.data(), r->name.size());
  }
  SetError(noErr);
}

void SetResInfo(Handle theResource, SInt16 theID, ConstStr255Param name) {
  Resource* r;
  ResFile* f = WritableHome(theResource, &r, resAttrErr);
  if (!f) return;
  if (r->attrs & resProtected) return (void)SetError(resAttrErr);
  r->id = theID;
  // A null name keeps the present one, whereas an empty string replaces it with an empty name.
  if (name) {
    r->hasName = true;
    r->name = NameOf(name);
  }
  f->mapDirty = true;
  SetError(noErr);
}

SInt16 GetResAttrs(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return SetError(resNotFound), 0;
  SetError(noErr);
  return r->attrs;
}

// Like the original, the new attributes go to the map only; the handle in memory keeps its state.
void SetResAttrs(Handle theResource, SInt16 attrs) {
  Resource* r;
  ResFile* f = WritableHome(theResource, &r, resAttrErr);
  if (!f) return;
  // The protected bit is not checked here, so this call can also remove protection. mapDirty is
  // what gets the file written when the new value lacks resChanged.
  r->attrs = UInt8(attrs);
  f->mapDirty = true;
  SetError(noErr);
}

SInt32 GetResourceSizeOnDisk(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return SetError(resNotFound), -1;
  SetError(noErr);
  if (r->onDisk) return SInt32(r->dataLength);
  return r->handle && *r->handle ? GetHandleSize(r->handle) : 0;
}

SInt32 GetMaxResourceSize(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return SetError(resNotFound), -1;
  SInt32 onDisk = r->onDisk ? SInt32(r->dataLength) : 0;
  SInt32 inMemory = r->handle && *r->handle ? GetHandleSize(r->handle) : 0;
  SetError(noErr);
  // The larger of the stored and loaded sizes, as a handle may have been resized since it was
  // loaded.
  return std::max(onDisk, inMemory);
}

void ChangedResource(Handle theResource) {
  Resource* r;
  ResFile* f = WritableHome(theResource, &r, resAttrErr);
  if (!f) return;
  if (r->attrs & resProtected) return (void)SetError(resAttrErr);
  // A purgeable resource could otherwise be purged, changes and all, before it is written.
  HNoPurge(theResource);
  r->attrs |= resChanged;
  f->mapDirty = true;
  SetError(noErr);
}

void WriteResource(Handle theResource) {
  Resource* r = ResourceOf(theResource);
  if (!r) return (void)SetError(resNotFound);
  if (!(r->attrs & resChanged)) return (void)SetError(noErr);
  if (!*theResource) return (void)SetError(resAttrErr);  // purged before it was written
  SetError(WriteFile(r->file));
}

void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name) {
  EnsureChain();
  ResFile* f = FileByRef(currentFile);
  // The handle must be live, hold a block and not already be a resource, and the current file must
  // be writable. With the system file current, adding therefore fails.
  if (!theData || !IsValidHandle(theData) || ResourceOf(theData) || !f || !f->writable || !*theData)
    return (void)SetError(addResFailed);
  auto r = std::make_unique<Resource>();
  r->file = f;
  r->type = theType;
  r->id = theID;
  r->hasName = name != nullptr;
  r->name = NameOf(name);
  r->attrs = resChanged;
  // The record takes over the caller's handle without copying it; CloseFile will dispose it, so
  // the caller must not do so without detaching it first.
  r->handle = theData;
  HSetRBit(theData);
  byHandle[theData] = r.get();
  f->resources.push_back(std::move(r));
  f->mapDirty = true;
  SetError(noErr);
}

void RemoveResource(Handle theResource) {
  Resource* r;
  ResFile* f = WritableHome(theResource, &r, rmvResFailed);
  if (!f) return;
  if (r->attrs & resProtected) return (void)SetError(rmvResFailed);
  // The map entry must go before the record is destroyed below, or byHandle would keep a dangling
  // pointer. The handle is not disposed and stays with the caller.
  byHandle.erase(theResource);
  HClrRBit(theResource);
  f->resources.erase(std::find_if(f->resources.begin(), f->resources.end(),
                                  [r](const std::unique_ptr<Resource>& p) { return p.get() == r; }));
  f->mapDirty = true;
  SetError(noErr);
}

Handle GetIntlResource(SInt16 theID) {
  if (theID < 0 || theID > 9) return SetError(resNotFound), nullptr;
  // Adding the id moves the last character of the type, so 1 turns 'itl0' into 'itl1'; the limit
  // of 9 keeps that character a digit. Taking the first of the type lets an open file's table come
  // before the built-in one, whatever its resource id.
  return GetIndResource(FourCharCode("itl0") + theID, 1);
}
