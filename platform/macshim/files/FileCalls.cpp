// The high-level File Manager calls: file specifications, opening, reading, writing and positioning.
// Large-file interfaces: a 32-bit readdir or stat fails outright on 64-bit inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "macshim/files/FileManagerInternal.h"

using namespace macshim::filemanager;

namespace {

// Shared first step of the FSp calls, which thereby answer paramErr to a nil specification. The
// error is passed on untouched because the create calls must tell fnfErr, their go-ahead, from
// real failures.
OSErr ResolveSpec(const FSSpec* spec, Location* where) {
  if (!spec) return paramErr;
  return Resolve(spec->vRefNum, spec->parID, spec->name, where);
}

// Reads or writes at the mark; a short read at the end of the file is eofErr, as on the Toolbox.
// Bits 0-1 of the mode say where the transfer starts; bit 7 asks for newline mode on reads.
OSErr Transfer(SInt16 refNum, SInt16 posMode, SInt32 posOffset, SInt32 requested, void* buffer, bool writing,
               SInt32* actual) {
  *actual = 0;
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  if (requested < 0) return paramErr;
  if (writing && !file->canWrite) return wrPermErr;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return ioErr;
  // Worked out in 64 bits so that mark plus offset cannot wrap before the range checks below.
  int64_t start = file->mark;
  switch (posMode & 3) {
    case fsAtMark: break;
    case fsFromStart: start = posOffset; break;
    case fsFromLEOF: start = int64_t(st.st_size) + posOffset; break;
    case fsFromMark: start = int64_t(file->mark) + posOffset; break;
  }
  if (start < 0) return posErr;
  // A read may start exactly at the end, where it gets 0 bytes, but not past it; the mark is then
  // parked at the end. A write may start past the end, and the host fills the gap with zeros.
  if (!writing && start > st.st_size) {
    file->mark = SInt32(st.st_size);
    return eofErr;
  }
  if (start + requested > 0x7FFFFFFF) return writing ? OSErr(dskFulErr) : OSErr(paramErr);
  // Newline mode reads through a scratch copy, so that nothing past the newline reaches the caller.
  const bool newlineMode = !writing && (posMode & 0x80);
  // A newline read is capped at what the file still holds, so a huge request does not make a huge
  // scratch buffer: 5 bytes left and 1000 requested gives 5.
  const SInt32 limit = newlineMode ? SInt32(std::min<int64_t>(requested, int64_t(st.st_size) - start)) : requested;
  std::vector<char> scratch(newlineMode ? size_t(limit) : 0);
  char* bytes = newlineMode ? scratch.data() : static_cast<char*>(buffer);
  SInt32 done = 0;
  // The host may move fewer bytes than asked, so the loop goes on until the limit, the end of the
  // file or an error. pread and pwrite take an explicit offset, which leaves the file's mark as
  // the one position that counts.
  while (done < limit) {
    ssize_t n = writing ? pwrite(file->fd, bytes + done, size_t(limit - done), off_t(start + done))
                        : pread(file->fd, bytes + done, size_t(limit - done), off_t(start + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      file->mark = SInt32(start + done);
      *actual = done;
      return ErrnoToOSErr(errno);
    }
    if (n == 0) break;
    done += SInt32(n);
  }
  // Take a file of "ab", a carriage return and "cd", the mark at 0, a mode of 0x0D80 and 5 bytes
  // requested: the newline is found at index 2, done becomes 3, three bytes are copied, the mark
  // moves to 3 and the result is noErr although fewer than 5 came. Without a newline, the ordinary
  // count check at the end decides.
  if (newlineMode) {
    // The read ends after the first newline character (the mode word's high byte).
    const void* newline = std::memchr(bytes, uint8_t(uint16_t(posMode) >> 8), size_t(done));
    bool found = newline != nullptr;
    if (found) done = SInt32(static_cast<const char*>(newline) - bytes) + 1;
    std::memcpy(buffer, bytes, size_t(done));
    if (found) {
      file->mark = SInt32(start + done);
      *actual = done;
      return noErr;
    }
  }
  file->mark = SInt32(start + done);
  *actual = done;
  if (writing) {
    StampModified(file->fd);
    return done == requested ? OSErr(noErr) : OSErr(dskFulErr);
  }
  return done == requested ? OSErr(noErr) : OSErr(eofErr);
}

}  // namespace

namespace macshim::filemanager {
OSErr ReadWrite(SInt16 refNum, SInt16 posMode, SInt32 posOffset, SInt32 requested, void* buffer, bool writing,
                SInt32* actual) {
  return Transfer(refNum, posMode, posOffset, requested, buffer, writing, actual);
}
}  // namespace macshim::filemanager

// A missing leaf in an existing folder is a usable result: the specification is filled in and
// fnfErr returned, so that it can be passed on to FSpCreate. The stored name is the one Resolve
// settled on, so an existing file gets its spelling on disk, and a partial path is reduced to a
// parent id and a leaf name.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
  if (!spec) return paramErr;
  Location where;
  OSErr err = Resolve(vRefNum, dirID, fileName, &where);
  if (err != noErr && err != fnfErr) return err;
  spec->vRefNum = where.volume->vRefNum;
  spec->parID = where.parentID;
  CopyToPascal(where.macName, spec->name);
  return err;
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err != noErr) return err;
  return OpenLocation(where, permission, refNum);
}

OSErr HOpenDF(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission, SInt16* refNum) {
  Location where;
  OSErr err = Resolve(vRefNum, dirID, fileName, &where);
  if (err != noErr) return err;
  return OpenLocation(where, permission, refNum);
}

// Success in the lookup means that the name is taken, hence dupFNErr; fnfErr is the one answer
// that lets the creation go ahead.
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  return CreateLocation(where, creator, fileType);
}

OSErr HCreate(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, OSType creator, OSType fileType) {
  Location where;
  OSErr err = Resolve(vRefNum, dirID, fileName, &where);
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  return CreateLocation(where, creator, fileType);
}

OSErr FSpDirCreate(const FSSpec* spec, SInt16 scriptTag, SInt32* createdDirID) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  return CreateDirectoryLocation(where, createdDirID);
}

OSErr FSpDelete(const FSSpec* spec) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err != noErr) return err;
  return DeleteLocation(where);
}

OSErr HDelete(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName) {
  Location where;
  OSErr err = Resolve(vRefNum, dirID, fileName, &where);
  if (err != noErr) return err;
  return DeleteLocation(where);
}

OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err != noErr) return err;
  return RenameLocation(where, newName);
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err != noErr) return err;
  if (where.isDirectory) return fnfErr;
  struct stat st;
  if (stat(where.Path().c_str(), &st) != 0) return ErrnoToOSErr(errno);
  if (fndrInfo) *fndrInfo = ReadFinderRecord(where.Path(), st).info;
  return noErr;
}

OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
  Location where;
  OSErr err = ResolveSpec(spec, &where);
  if (err != noErr) return err;
  if (where.isDirectory) return fnfErr;
  return SetFinderInfo(where, fndrInfo, nullptr, nullptr);
}

OSErr HGetVol(StringPtr volName, SInt16* vRefNum, SInt32* dirID) {
  Volume* volume = FindVolume(0);
  if (!volume) return nsvErr;
  if (volName) CopyToPascal(volume->macName, volName);
  if (vRefNum) *vRefNum = volume->vRefNum;
  if (dirID) *dirID = DefaultDirID();
  return noErr;
}

OSErr HSetVol(ConstStr255Param volName, SInt16 vRefNum, SInt32 dirID) {
  Location where;
  OSErr err = ResolveDirectory(vRefNum, dirID, nullptr, &where);
  if (err != noErr) return err;
  std::string rel = where.Rel();
  // The order matters: SetDefaultDirectory looks ids up in the default volume, so the volume has
  // to be switched first, and that switch resets the default directory to the root.
  if (!macshim::SetDefaultFolder(where.volume->root)) return nsvErr;
  // SetDefaultFolder makes the root the default; step into the folder itself.
  Volume* volume = FindVolume(0);
  SInt32 id = DirIDFor(*volume, rel);
  return macshim::filemanager::SetDefaultDirectory(id);
}

// count is both request and result. It is overwritten with the bytes read even on failure; an
// unknown reference number gives 0, because Transfer clears the count before its checks.
OSErr FSRead(SInt16 refNum, SInt32* count, void* buffPtr) {
  if (!count) return paramErr;
  SInt32 actual;
  OSErr err = Transfer(refNum, fsAtMark, 0, *count, buffPtr, false, &actual);
  *count = actual;
  return err;
}

namespace {
SInt32 diskSpace = -1;  // bytes FSWrite may still write; negative: no limit (ShimTest_SetDiskSpace)
}  // namespace

void macshim::ShimTest_SetDiskSpace(SInt32 bytes) { diskSpace = bytes; }
void macshim::filemanager::ResetDiskSpace() { diskSpace = -1; }

OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffPtr) {
  if (!count) return paramErr;
  // With 10 bytes left and 25 asked for, 10 are written, count becomes 10, the allowance drops to
  // 0 and the result is dskFulErr. An error from Transfer itself takes precedence over the
  // simulated one.
  const bool full = diskSpace >= 0 && *count > diskSpace;
  const SInt32 requested = full ? diskSpace : *count;
  SInt32 actual;
  OSErr err = Transfer(refNum, fsAtMark, 0, requested, const_cast<void*>(buffPtr), true, &actual);
  *count = actual;
  if (diskSpace >= 0) diskSpace -= actual;
  return err == noErr && full ? OSErr(dskFulErr) : err;
}

// The slot is freed even when close fails, so the reference number is invalid afterwards either
// way.
OSErr FSClose(SInt16 refNum) {
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  int rc = close(file->fd);
  *file = OpenFile();
  return rc == 0 ? OSErr(noErr) : OSErr(ioErr);
}

OSErr GetFPos(SInt16 refNum, SInt32* filePos) {
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  if (filePos) *filePos = file->mark;
  return noErr;
}

// Moving past the end puts the mark at the end and answers eofErr: in a 100-byte file, position
// 120 leaves the mark at 100. A negative position leaves the mark where it was. With fsAtMark the
// offset is ignored.
OSErr SetFPos(SInt16 refNum, SInt16 posMode, SInt32 posOff) {
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return ioErr;
  int64_t position;
  switch (posMode & 3) {
    case fsAtMark: return noErr;
    case fsFromStart: position = posOff; break;
    case fsFromLEOF: position = int64_t(st.st_size) + posOff; break;
    default: position = int64_t(file->mark) + posOff; break;
  }
  if (position < 0) return posErr;
  if (position > st.st_size) {
    file->mark = SInt32(st.st_size);
    return eofErr;
  }
  file->mark = SInt32(position);
  return noErr;
}

OSErr GetEOF(SInt16 refNum, SInt32* logEOF) {
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return ioErr;
  if (logEOF) *logEOF = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(st.st_size);
  return noErr;
}

OSErr SetEOF(SInt16 refNum, SInt32 logEOF) {
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  if (!file->canWrite) return wrPermErr;
  if (logEOF < 0) return paramErr;
  if (ftruncate(file->fd, off_t(logEOF)) != 0) return ErrnoToOSErr(errno);
  // Shrinking must not leave the mark beyond the new end; growing leaves it alone.
  if (file->mark > logEOF) file->mark = logEOF;
  StampModified(file->fd);
  return noErr;
}

OSErr FlushVol(ConstStr255Param volName, SInt16 vRefNum) {
  Volume* volume = FindVolume(vRefNum);
  if (!volume) return nsvErr;
  for (auto& file : OpenFiles())
    if (file.used && file.vRefNum == volume->vRefNum && file.canWrite) fdatasync(file.fd);
  return noErr;
}

// Writes the data to a sibling file, then swaps it in by name and by descriptor, so the old
// contents stay whole until the rename succeeds. The caller's reference number stays valid; the
// descriptor behind it changes.
OSErr macshim::ReplaceFileContents(SInt16 refNum, const void* data, SInt32 length) {
  OpenFile* file = FileByRef(refNum);
  if (!file) return rfNumErr;
  if (!file->canWrite) return wrPermErr;
  if (length < 0 || (length > 0 && !data)) return paramErr;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return ioErr;
  // The new file lies in the same folder, so that the rename replaces the old one atomically.
  const size_t slash = file->path.rfind('/');
  std::string sibling = (slash == std::string::npos ? std::string() : file->path.substr(0, slash + 1)) +
                        ".tembrel-replace-XXXXXX";
  int fd = mkstemp(sibling.data());
  if (fd < 0) return ErrnoToOSErr(errno);
  // The error code is worked out as the argument, before close and unlink run, so they cannot
  // disturb the errno it comes from.
  auto fail = [&](OSErr err) {
    close(fd);
    unlink(sibling.c_str());
    return err;
  };
  // When the allowance is too small, the part that fits is written and then discarded with the
  // sibling: the original file is untouched and the allowance ends at 0.
  const bool full = diskSpace >= 0 && length > diskSpace;
  const SInt32 fits = full ? diskSpace : length;
  for (SInt32 done = 0; done < fits;) {
    ssize_t n = write(fd, static_cast<const char*>(data) + done, size_t(fits - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(ErrnoToOSErr(n < 0 ? errno : ENOSPC));
    done += SInt32(n);
  }
  if (full) {
    diskSpace = 0;
    return fail(dskFulErr);
  }
  if (diskSpace >= 0) diskSpace -= length;
  // mkstemp creates a file for its owner alone, so the permission bits of the old file are carried
  // over.
  fchmod(fd, st.st_mode & 07777);
  char finder[64];
  // The attribute belongs to the file and not to its name, so it would vanish with the old file
  // unless copied. The buffer has room for the 36-byte Finder record.
  const ssize_t kept = fgetxattr(file->fd, "user.tembrel.finder", finder, sizeof finder);
  if (kept > 0) fsetxattr(fd, "user.tembrel.finder", finder, size_t(kept), 0);
  // The data must reach the disk before the rename; otherwise a crash could leave the name
  // pointing at incomplete contents.
  if (fsync(fd) != 0) return fail(ErrnoToOSErr(errno));
  if (rename(sibling.c_str(), file->path.c_str()) != 0) return fail(ErrnoToOSErr(errno));
  close(file->fd);
  file->fd = fd;
  if (file->mark > length) file->mark = length;
  return noErr;
}
