// The parameter-block forms of the File Manager calls. Each stores its result in ioResult as well.
// Large-file interfaces: a 32-bit readdir or stat fails outright on 64-bit inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "macshim/files/FileManagerInternal.h"

using namespace macshim::filemanager;

namespace {

// The block types share no base class, so a template reaches the ioResult in each. Returning
// through here keeps the stored result and the returned one equal.
template <typename Block>
OSErr Done(Block* pb, OSErr err) {
  pb->ioResult = err;
  return err;
}

// The n-th (1-based) entry of a folder in catalog order; files only when filesOnly is set.
bool NthEntry(const Location& folder, int n, bool filesOnly, Location* where) {
  std::string path = folder.Path();
  int seen = 0;
  for (const auto& disk : ListDirectory(path)) {
    struct stat st;
    // An entry that cannot be examined, such as a dangling link, is skipped without using up an
    // index.
    if (stat((path + "/" + disk).c_str(), &st) != 0) continue;
    if (filesOnly && S_ISDIR(st.st_mode)) continue;
    // Counting comes after the filters, so indexes have no gaps. With filesOnly and the entries
    // folder A, file B, file C, n = 2 passes over A, counts B as 1 and stops at C.
    if (++seen < n) continue;
    where->volume = folder.volume;
    where->parentRel = folder.Rel();
    where->parentID = DirIDFor(*folder.volume, where->parentRel);
    where->diskName = disk;
    where->macName = DiskToMacName(disk);
    where->exists = true;
    where->isDirectory = S_ISDIR(st.st_mode);
    return true;
  }
  // Running past the last entry becomes fnfErr in Locate, which is how a caller stepping through
  // indexes learns that it has finished.
  return false;
}

// Finds the item a by-index or by-name block names: index > 0 counts entries of the folder,
// index 0 uses the name, and (for catalog calls) index < 0 names the folder itself.
OSErr Locate(SInt16 vRefNum, SInt32 dirID, StringPtr name, SInt16 index, bool filesOnly, Location* where) {
  if (index > 0) {
    Location folder;
    OSErr err = ResolveDirectory(vRefNum, dirID, nullptr, &folder);
    if (err != noErr) return err;
    return NthEntry(folder, index, filesOnly, where) ? OSErr(noErr) : OSErr(fnfErr);
  }
  if (index < 0) return ResolveDirectory(vRefNum, dirID, nullptr, where);
  return Resolve(vRefNum, dirID, name, where);
}

// The bits add up: an open file without write access gives 0x80 | 0x01 = 0x81. A folder gets the
// directory bit alone, whatever its permissions. Callers narrow the sum to SInt8, which makes 0x80
// negative but keeps its bits.
SInt16 Attributes(const Location& where) {
  SInt16 attributes = 0;
  if (where.isDirectory) attributes |= kioFlAttribDirMask;
  if (!where.isDirectory && IsOpen(where.Path())) attributes |= kioFlAttribFileOpenMask;
  if (!where.isDirectory && access(where.Path().c_str(), W_OK) != 0) attributes |= kioFlAttribLockedMask;
  return attributes;
}

// Serves both PBHGetFInfoSync and the file half of PBGetCatInfoSync. ioDirID goes in as the folder
// and comes out as the file's number, so a caller looping over indexes must set it again before
// each call.
void FillFileInfo(const Location& where, const struct stat& st, HFileParam* pb) {
  FinderRecord record = ReadFinderRecord(where.Path(), st);
  pb->ioFlAttrib = SInt8(Attributes(where));
  pb->ioFlFndrInfo = record.info;
  pb->ioDirID = SInt32(FileNumber(st));
  pb->ioFlStBlk = 0;
  // Lengths are signed 32-bit here, so a 3 GB file reports 2147483647 rather than a negative
  // number.
  pb->ioFlLgLen = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(st.st_size);
  // st_blocks counts 512-byte units whatever the file system's own block size: 8 units give 4096
  // bytes.
  pb->ioFlPyLen = SInt32(std::min<int64_t>(int64_t(st.st_blocks) * 512, 0x7FFFFFFF));
  pb->ioFlRStBlk = 0;
  pb->ioFlRLgLen = 0;
  pb->ioFlRPyLen = 0;
  pb->ioFlCrDat = record.createdDate;
  pb->ioFlMdDat = ModifiedDate(st);
}

// ioDirID is read through the fileParam view of the union, so the caller needs a block longer than
// IOParam. It lies at bytes 48 to 51 and shares 48 and 49 with ioPosOffset (46 to 49), so setting
// one disturbs the other.
OSErr OpenByBlock(HParmBlkPtr pb) {
  HIOParam& io = pb->ioParam;
  Location where;
  OSErr err = Resolve(io.ioVRefNum, pb->fileParam.ioDirID, io.ioNamePtr, &where);
  SInt16 refNum = 0;
  if (err == noErr) err = OpenLocation(where, io.ioPermssn, &refNum);
  // opWrErr also hands back the reference number that OpenLocation supplied; other errors leave
  // ioRefNum as it was.
  if (err == noErr || err == opWrErr) io.ioRefNum = refNum;
  return Done(&io, err);
}

OSErr TransferByBlock(ParmBlkPtr pb, bool writing) {
  IOParam& io = pb->ioParam;
  SInt32 actual = 0;
  OSErr err = ReadWrite(io.ioRefNum, io.ioPosMode, io.ioPosOffset, io.ioReqCount, io.ioBuffer, writing, &actual);
  // Stored on failure too: asking for 50 bytes when 20 remain gives eofErr with ioActCount 20.
  io.ioActCount = actual;
  // The block ends up holding the absolute mark, whatever mode the request used. An unknown
  // reference number leaves ioPosOffset alone.
  if (OpenFile* file = FileByRef(io.ioRefNum)) io.ioPosOffset = file->mark;
  return Done(&io, err);
}

}  // namespace

OSErr PBHOpenSync(HParmBlkPtr pb) { return OpenByBlock(pb); }
OSErr PBHOpenDFSync(HParmBlkPtr pb) { return OpenByBlock(pb); }
OSErr PBReadSync(ParmBlkPtr pb) { return TransferByBlock(pb, false); }
OSErr PBWriteSync(ParmBlkPtr pb) { return TransferByBlock(pb, true); }
OSErr PBCloseSync(ParmBlkPtr pb) { return Done(&pb->ioParam, FSClose(pb->ioParam.ioRefNum)); }

OSErr PBGetFPosSync(ParmBlkPtr pb) {
  IOParam& io = pb->ioParam;
  SInt32 mark = 0;  // ioPosOffset is only 2-byte aligned
  OSErr err = GetFPos(io.ioRefNum, &mark);
  // The whole comma chain hangs on the if, so an error changes nothing but ioResult. The mode is
  // set to fsFromStart because the mark returned is an absolute position.
  if (err == noErr) io.ioPosOffset = mark, io.ioReqCount = io.ioActCount = 0, io.ioPosMode = fsFromStart;
  return Done(&io, err);
}

OSErr PBSetFPosSync(ParmBlkPtr pb) {
  IOParam& io = pb->ioParam;
  OSErr err = SetFPos(io.ioRefNum, io.ioPosMode, io.ioPosOffset);
  // A relative request is replaced by the resulting position: mark 100 with fsFromMark and offset
  // 20 returns 120. Reusing the block without resetting ioPosOffset would then move by 120.
  if (OpenFile* file = FileByRef(io.ioRefNum)) io.ioPosOffset = file->mark;
  return Done(&io, err);
}

OSErr PBGetEOFSync(ParmBlkPtr pb) {
  IOParam& io = pb->ioParam;
  SInt32 eof = 0;
  OSErr err = GetEOF(io.ioRefNum, &eof);
  // The length travels in a pointer field as a plain number, not an address; PBSetEOFSync reads it
  // back the same way with bits().
  if (err == noErr) io.ioMisc = reinterpret_cast<Ptr>(intptr_t(eof));
  return Done(&io, err);
}

OSErr PBSetEOFSync(ParmBlkPtr pb) {
  IOParam& io = pb->ioParam;
  return Done(&io, SetEOF(io.ioRefNum, SInt32(io.ioMisc.bits())));
}

OSErr PBFlushVolSync(ParmBlkPtr pb) {
  return Done(&pb->ioParam, FlushVol(pb->ioParam.ioNamePtr, pb->ioParam.ioVRefNum));
}

OSErr PBHCreateSync(HParmBlkPtr pb) {
  HFileParam& f = pb->fileParam;
  Location where;
  OSErr err = Resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, &where);
  // Here fnfErr is the good case: the folder was found, the leaf is free and the location is
  // filled in for creating it. Other errors, such as dirNFErr, pass through unchanged.
  if (err == noErr) err = dupFNErr;
  else if (err == fnfErr) err = CreateLocation(where, 0, 0);
  return Done(&f, err);
}

OSErr PBDirCreateSync(HParmBlkPtr pb) {
  HFileParam& f = pb->fileParam;
  Location where;
  OSErr err = Resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, &where);
  if (err == noErr) err = dupFNErr;
  SInt32 newID = 0;
  if (err == fnfErr) err = CreateDirectoryLocation(where, &newID);
  // ioDirID changes from the parent to the new folder, so reusing the block works inside the new
  // folder.
  if (err == noErr) f.ioDirID = newID;
  return Done(&f, err);
}

OSErr PBHDeleteSync(HParmBlkPtr pb) {
  HFileParam& f = pb->fileParam;
  Location where;
  OSErr err = Resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, &where);
  if (err == noErr) err = DeleteLocation(where);
  return Done(&f, err);
}

OSErr PBHRenameSync(HParmBlkPtr pb) {
  HIOParam& io = pb->ioParam;
  Location where;
  OSErr err = Resolve(io.ioVRefNum, pb->fileParam.ioDirID, io.ioNamePtr, &where);
  // ioMisc holds the address of the new Pascal name here, hence get() instead of the bits() used
  // for a length.
  if (err == noErr) err = RenameLocation(where, reinterpret_cast<const unsigned char*>(io.ioMisc.get()));
  return Done(&io, err);
}

// A negative index is treated as 0 and uses the name, unlike in PBGetCatInfoSync, where it means
// the folder itself.
OSErr PBHGetFInfoSync(HParmBlkPtr pb) {
  HFileParam& f = pb->fileParam;
  Location where;
  // By index, the name comes back in ioNamePtr when the caller gave a buffer.
  OSErr err = Locate(f.ioVRefNum, f.ioDirID, f.ioNamePtr, f.ioFDirIndex > 0 ? f.ioFDirIndex : 0, true, &where);
  // Indexed look-ups already skip folders; this gives a folder found by name the same answer, as
  // if no such file existed.
  if (err == noErr && where.isDirectory) err = fnfErr;
  struct stat st;
  if (err == noErr && stat(where.Path().c_str(), &st) != 0) err = ErrnoToOSErr(errno);
  if (err == noErr) {
    if (f.ioFDirIndex > 0) CopyToPascal(where.macName, f.ioNamePtr);
    FillFileInfo(where, st, &f);
  }
  return Done(&f, err);
}

OSErr PBHSetFInfoSync(HParmBlkPtr pb) {
  HFileParam& f = pb->fileParam;
  Location where;
  OSErr err = Resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, &where);
  if (err == noErr && where.isDirectory) err = fnfErr;
  // Finder information and both dates are all taken from the block, so a caller changing one of
  // them should first fill the block with PBHGetFInfoSync, then restore ioDirID, which that call
  // overwrites.
  if (err == noErr) err = SetFinderInfo(where, &f.ioFlFndrInfo, &f.ioFlCrDat, &f.ioFlMdDat);
  return Done(&f, err);
}

OSErr PBGetCatInfoSync(CInfoPBPtr pb) {
  HFileInfo& f = pb->hFileInfo;
  Location where;
  OSErr err = Locate(f.ioVRefNum, f.ioDirID, f.ioNamePtr, f.ioFDirIndex, false, &where);
  struct stat st;
  if (err == noErr && stat(where.Path().c_str(), &st) != 0) err = ErrnoToOSErr(errno);
  if (err != noErr) return Done(&f, err);
  // A negative index also returns a name, that of the folder itself. With index 0 the name was
  // input and is left alone.
  if (f.ioFDirIndex != 0) CopyToPascal(where.macName, f.ioNamePtr);
  FinderRecord record = ReadFinderRecord(where.Path(), st);
  if (where.isDirectory) {
    DirInfo& d = pb->dirInfo;
    d.ioFlAttrib = SInt8(Attributes(where));
    // FInfo and DInfo are unrelated types of 16 bytes each, as the header asserts, so the stored
    // record is copied as raw bytes. The extended information below is handled alike.
    std::memcpy(&d.ioDrUsrWds, &record.info, sizeof d.ioDrUsrWds);
    // This occupies the same bytes as ioDirID, so an indexed walk must restore the parent's id
    // after meeting a folder.
    d.ioDrDirID = DirIDFor(*where.volume, where.Rel());
    d.ioDrNmFls = UInt16(std::min<size_t>(ListDirectory(where.Path()).size(), 0xFFFF));
    d.ioDrCrDat = record.createdDate;
    d.ioDrMdDat = ModifiedDate(st);
    d.ioDrBkDat = 0;
    std::memcpy(&d.ioDrFndrInfo, &record.extra, sizeof d.ioDrFndrInfo);
    d.ioDrParID = where.parentID;
  } else {
    // HFileInfo matches HFileParam over its first 80 bytes, which lets FillFileInfo write them;
    // the fields from ioFlBkDat on exist only in the longer block and are set here.
    HFileParam& h = reinterpret_cast<HParamBlockRec*>(pb)->fileParam;
    FillFileInfo(where, st, &h);
    f.ioFlBkDat = 0;
    f.ioFlXFndrInfo = record.extra;
    f.ioFlParID = where.parentID;
    f.ioFlClpSiz = 0;
  }
  return Done(&f, noErr);
}

OSErr PBHGetVInfoSync(HParmBlkPtr pb) {
  HVolumeParam& v = pb->volumeParam;
  Volume* volume = nullptr;
  auto& all = Volumes();
  if (v.ioVolIndex > 0) {
    // Must come before the size test and before a pointer into the list is taken, since the
    // look-up may add the default volume.
    FindVolume(0);  // the default volume counts among the mounted ones
    if (v.ioVolIndex <= SInt16(all.size())) volume = &all[v.ioVolIndex - 1];
  } else if (v.ioVolIndex < 0 && v.ioNamePtr && v.ioNamePtr[0]) {
    std::string name(reinterpret_cast<const char*>(v.ioNamePtr + 1), v.ioNamePtr[0]);
    name = name.substr(0, name.find(':'));
    Location where;
    for (auto& candidate : all)
      if (Resolve(candidate.vRefNum, fsRtParID, v.ioNamePtr, &where) == noErr) volume = &candidate;
  } else {
    // Reached for index 0, and for a negative index with a missing or empty name.
    volume = FindVolume(v.ioVRefNum);
  }
  if (!volume) return Done(&v, nsvErr);
  if (v.ioVolIndex != 0 || v.ioNamePtr) CopyToPascal(volume->macName, v.ioNamePtr);
  // Zeroed first because the results of stat and statvfs are not checked; a failure then reports
  // zeros instead of stray memory.
  struct stat st{};
  stat(volume->root.c_str(), &st);
  struct statvfs fsInfo{};
  statvfs(volume->root.c_str(), &fsInfo);
  // The block counts are 16-bit, so 32 KB blocks let them express almost 2 GB (65535 * 32768
  // bytes). With 10 GB free, 327680 blocks are clamped to 65535.
  const uint64_t blockSize = 32768;
  uint64_t total = uint64_t(fsInfo.f_blocks) * fsInfo.f_frsize / blockSize;
  uint64_t available = uint64_t(fsInfo.f_bavail) * fsInfo.f_frsize / blockSize;
  size_t files = 0, folders = 0;
  // Only direct entries of the root are counted; subfolders are not entered.
  for (const auto& disk : ListDirectory(volume->root)) {
    struct stat entry;
    if (stat((volume->root + "/" + disk).c_str(), &entry) == 0) (S_ISDIR(entry.st_mode) ? folders : files)++;
  }
  v.ioVRefNum = volume->vRefNum;
  v.ioVCrDate = ModifiedDate(st);
  v.ioVLsMod = ModifiedDate(st);
  v.ioVAtrb = access(volume->root.c_str(), W_OK) == 0 ? 0 : 0x8000;
  v.ioVNmFls = UInt16(std::min<size_t>(files, 0xFFFF));
  v.ioVBitMap = v.ioAllocPtr = 0;
  v.ioVNmAlBlks = UInt16(std::min<uint64_t>(total, 0xFFFF));
  v.ioVAlBlkSiz = blockSize;
  v.ioVClpSiz = blockSize;
  v.ioAlBlSt = 0;
  v.ioVNxtCNID = 0;
  v.ioVFrBlk = UInt16(std::min<uint64_t>(available, 0xFFFF));
  v.ioVSigWord = 0x4244;  // 'BD', a hierarchical volume
  v.ioVDrvInfo = 1;
  v.ioVDRefNum = volume->vRefNum;
  v.ioVFSID = 0;
  v.ioVBkUp = 0;
  v.ioVSeqNum = 0;
  v.ioVWrCnt = 0;
  v.ioVFilCnt = UInt32(files);
  v.ioVDirCnt = UInt32(folders);
  std::memset(v.ioVFndrInfo, 0, sizeof v.ioVFndrInfo);
  return Done(&v, noErr);
}

OSErr PBHGetVolSync(WDPBPtr pb) {
  SInt32 dirID = 0;
  SInt16 vRefNum = 0;
  OSErr err = HGetVol(pb->ioNamePtr, &vRefNum, &dirID);
  if (err == noErr) {
    pb->ioVRefNum = vRefNum;
    pb->ioWDProcID = 0;
    pb->ioWDVRefNum = vRefNum;
    pb->ioWDDirID = dirID;
  }
  return Done(pb, err);
}

// Reads the same volume and directory fields that PBHGetVolSync fills, so a saved block can
// restore the earlier default.
OSErr PBHSetVolSync(WDPBPtr pb) { return Done(pb, HSetVol(pb->ioNamePtr, pb->ioVRefNum, pb->ioWDDirID)); }

OSErr PBGetFCBInfoSync(FCBPBPtr pb) {
  OpenFile* file = nullptr;
  SInt16 refNum = pb->ioRefNum;
  if (pb->ioFCBIndx > 0) {
    // The n-th open file (of the given volume, when one is given).
    int seen = 0;
    auto& files = OpenFiles();
    // A reference number is the table position plus one, and ++seen comes last so that only
    // matching files count. With slots 0 and 2 in use and no volume given, index 2 finds slot 2
    // and returns reference number 3.
    for (size_t i = 0; i < files.size() && !file; ++i)
      if (files[i].used && (pb->ioVRefNum == 0 || files[i].vRefNum == pb->ioVRefNum) && ++seen == pb->ioFCBIndx)
        file = &files[i], refNum = SInt16(i + 1);
  } else {
    file = FileByRef(refNum);
  }
  if (!file) return Done(pb, pb->ioFCBIndx > 0 ? OSErr(fnOpnErr) : OSErr(rfNumErr));
  struct stat st;
  // Asks the descriptor rather than the path, so the answer describes the file actually open even
  // if its name has since changed.
  if (fstat(file->fd, &st) != 0) return Done(pb, ioErr);
  pb->ioRefNum = refNum;
  CopyToPascal(file->macName, pb->ioNamePtr);
  pb->ioFCBFlNm = SInt32(FileNumber(st));
  pb->ioFCBFlags = SInt16(file->canWrite ? 0x0100 : 0);
  pb->ioFCBStBlk = 0;
  pb->ioFCBEOF = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(st.st_size);
  pb->ioFCBPLen = SInt32(std::min<int64_t>(int64_t(st.st_blocks) * 512, 0x7FFFFFFF));
  pb->ioFCBCrPs = file->mark;
  pb->ioFCBVRefNum = file->vRefNum;
  pb->ioFCBClpSiz = 0;
  pb->ioFCBParID = file->parID;
  // This overwrites the volume filter. A walk over all volumes must set ioVRefNum back to 0 before
  // each call, or later indexes count only this file's volume.
  pb->ioVRefNum = file->vRefNum;
  return Done(pb, noErr);
}

OSErr PBHOpenRFSync(HParmBlkPtr pb) { return OpenByBlock(pb); }

OSErr PBGetVInfoSync(ParmBlkPtr pb) {
  // The caller's block may be only the classic 64 bytes: work on a full block and copy those back.
  HParamBlockRec full;
  std::memset(&full, 0, sizeof full);
  // The inputs (name, volume, index) sit at the same offsets in both layouts, so the short block
  // can stand in for the start of the full one.
  std::memcpy(&full, pb, sizeof(VolumeParam));
  OSErr err = PBHGetVInfoSync(&full);
  // ioResult lies within these 64 bytes and goes back with them; the fields beyond are dropped.
  std::memcpy(pb, &full, sizeof(VolumeParam));
  return err;
}
