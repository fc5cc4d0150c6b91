// The File Manager stand-in: Toolbox file calls on real Linux files.
//
// Volumes are real folders. The default volume (vRefNum 0, directory 0) is the current folder, or the
// folder set with macshim::SetDefaultFolder; macshim::MountFolder makes any other folder a volume of its
// own (the program folder, a test's temporary folder). A volume's root has directory id 2 (fsRtDirID);
// its subfolders get ids as they are met. Nothing reaches outside a volume's root.
//
// Names are Mac Roman in every record and UTF-8 on disk. Look-ups ignore case the way the Toolbox does.
// A ':' in a name passed to FSMakeFSSpec or a parameter block separates path components (leading ':'
// relative, "::" one folder up, never above the volume root). A '/' inside a Mac name is stored on disk as
// ':' (so it never separates anything), and the names "." and ".." are refused with bdNamErr.
//
// The file specification is the platform's 262-byte form with a 255-character name. Writes go straight
// to the file (no user-space buffering), so nothing is lost when the program ends at once.
// Type, creator and Finder flags live in an extended attribute of the file (or, where the file system
// has none, in memory for the session); a file without them reports type and creator 0.
#pragma once
#include <string>

#include "macshim/MacTypes.h"

enum : OSErr {
  dirFulErr = -33,
  dskFulErr = -34,
  nsvErr = -35,
  ioErr = -36,
  bdNamErr = -37,
  fnOpnErr = -38,
  eofErr = -39,
  posErr = -40,
  tmfoErr = -42,
  fnfErr = -43,
  wPrErr = -44,
  fLckdErr = -45,
  vLckdErr = -46,
  fBsyErr = -47,
  dupFNErr = -48,
  opWrErr = -49,
  rfNumErr = -51,
  gfpErr = -52,
  volOffLinErr = -53,
  permErr = -54,
  nsDrvErr = -56,
  wrPermErr = -61,
  dirNFErr = -120,
  tmwdoErr = -121,
  badMovErr = -122,
  wrgVolTypErr = -123,
};

enum : SInt8 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3, fsRdWrShPerm = 4 };
enum : SInt16 { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };
enum : SInt32 { fsRtParID = 1, fsRtDirID = 2 };
enum : SInt16 { smSystemScript = -1 };

// ioFlAttrib bits
enum : UInt8 { kioFlAttribLockedMask = 0x01, kioFlAttribDirMask = 0x10, kioFlAttribFileOpenMask = 0x80 };

#pragma pack(push, 2)
struct FSSpec {
  SInt16 vRefNum;
  SInt32 parID;
  Str255 name;
};

struct FInfo {
  OSType fdType;
  OSType fdCreator;
  UInt16 fdFlags;
  Point fdLocation;
  SInt16 fdFldr;
};

struct FXInfo {
  SInt16 fdIconID;
  SInt16 fdReserved[3];
  SInt8 fdScript;
  SInt8 fdXFlags;
  SInt16 fdComment;
  SInt32 fdPutAway;
};

struct DInfo {
  Rect frRect;
  UInt16 frFlags;
  Point frLocation;
  SInt16 frView;
};

struct DXInfo {
  Point frScroll;
  SInt32 frOpenChain;
  SInt8 frScript;
  SInt8 frXFlags;
  SInt16 frComment;
  SInt32 frPutAway;
};

// The fields every parameter block begins with.
#define TEMBREL_PARAM_BLOCK_HEADER \
  GuestPtr<void> qLink;            \
  SInt16 qType;                    \
  SInt16 ioTrap;                   \
  GuestPtr<char> ioCmdAddr;        \
  GuestPtr<void> ioCompletion;     \
  OSErr ioResult;                  \
  GuestPtr<unsigned char> ioNamePtr; \
  SInt16 ioVRefNum;

struct IOParam {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt16 ioRefNum;
  SInt8 ioVersNum;
  SInt8 ioPermssn;
  GuestPtr<char> ioMisc;
  GuestPtr<char> ioBuffer;
  SInt32 ioReqCount;
  SInt32 ioActCount;
  SInt16 ioPosMode;
  SInt32 ioPosOffset;
};
typedef IOParam HIOParam;

struct HFileParam {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt16 ioFRefNum;
  SInt8 ioFVersNum;
  SInt8 filler1;
  SInt16 ioFDirIndex;
  SInt8 ioFlAttrib;
  SInt8 ioFlVersNum;
  FInfo ioFlFndrInfo;
  SInt32 ioDirID;
  UInt16 ioFlStBlk;
  SInt32 ioFlLgLen;
  SInt32 ioFlPyLen;
  UInt16 ioFlRStBlk;
  SInt32 ioFlRLgLen;
  SInt32 ioFlRPyLen;
  UInt32 ioFlCrDat;
  UInt32 ioFlMdDat;
};

struct HVolumeParam {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt32 filler2;
  SInt16 ioVolIndex;
  UInt32 ioVCrDate;
  UInt32 ioVLsMod;
  SInt16 ioVAtrb;
  UInt16 ioVNmFls;
  UInt16 ioVBitMap;
  UInt16 ioAllocPtr;
  UInt16 ioVNmAlBlks;
  UInt32 ioVAlBlkSiz;
  UInt32 ioVClpSiz;
  UInt16 ioAlBlSt;
  UInt32 ioVNxtCNID;
  UInt16 ioVFrBlk;
  UInt16 ioVSigWord;
  SInt16 ioVDrvInfo;
  SInt16 ioVDRefNum;
  SInt16 ioVFSID;
  UInt32 ioVBkUp;
  SInt16 ioVSeqNum;
  UInt32 ioVWrCnt;
  UInt32 ioVFilCnt;
  UInt32 ioVDirCnt;
  SInt32 ioVFndrInfo[8];
};

// The classic volume block: the first 64 bytes of HVolumeParam's layout.
struct VolumeParam {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt32 filler2;
  SInt16 ioVolIndex;
  UInt32 ioVCrDate;
  UInt32 ioVLsBkUp;
  UInt16 ioVAtrb;
  UInt16 ioVNmFls;
  UInt16 ioVDirSt;
  SInt16 ioVBlLn;
  UInt16 ioVNmAlBlks;
  UInt32 ioVAlBlkSiz;
  UInt32 ioVClpSiz;
  UInt16 ioAlBlSt;
  UInt32 ioVNxtFNum;
  UInt16 ioVFrBlk;
};

union ParamBlockRec {
  IOParam ioParam;
  VolumeParam volumeParam;
};
typedef ParamBlockRec* ParmBlkPtr;

union HParamBlockRec {
  HIOParam ioParam;
  HFileParam fileParam;
  HVolumeParam volumeParam;
};
typedef HParamBlockRec* HParmBlkPtr;

struct HFileInfo {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt16 ioFRefNum;
  SInt8 ioFVersNum;
  SInt8 filler1;
  SInt16 ioFDirIndex;
  SInt8 ioFlAttrib;
  SInt8 ioACUser;
  FInfo ioFlFndrInfo;
  SInt32 ioDirID;
  UInt16 ioFlStBlk;
  SInt32 ioFlLgLen;
  SInt32 ioFlPyLen;
  UInt16 ioFlRStBlk;
  SInt32 ioFlRLgLen;
  SInt32 ioFlRPyLen;
  UInt32 ioFlCrDat;
  UInt32 ioFlMdDat;
  UInt32 ioFlBkDat;
  FXInfo ioFlXFndrInfo;
  SInt32 ioFlParID;
  SInt32 ioFlClpSiz;
};

struct DirInfo {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt16 ioFRefNum;
  SInt8 ioFVersNum;
  SInt8 filler1;
  SInt16 ioFDirIndex;
  SInt8 ioFlAttrib;
  SInt8 ioACUser;
  DInfo ioDrUsrWds;
  SInt32 ioDrDirID;
  UInt16 ioDrNmFls;
  SInt16 filler3[9];
  UInt32 ioDrCrDat;
  UInt32 ioDrMdDat;
  UInt32 ioDrBkDat;
  DXInfo ioDrFndrInfo;
  SInt32 ioDrParID;
};

union CInfoPBRec {
  HFileInfo hFileInfo;
  DirInfo dirInfo;
};
typedef CInfoPBRec* CInfoPBPtr;

struct WDPBRec {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt16 filler1;
  SInt16 ioWDIndex;
  SInt32 ioWDProcID;
  SInt16 ioWDVRefNum;
  SInt16 filler2[7];
  SInt32 ioWDDirID;
};
typedef WDPBRec* WDPBPtr;

struct FCBPBRec {
  TEMBREL_PARAM_BLOCK_HEADER
  SInt16 ioRefNum;
  SInt16 filler;
  SInt16 ioFCBIndx;
  SInt16 filler1;
  SInt32 ioFCBFlNm;
  SInt16 ioFCBFlags;
  UInt16 ioFCBStBlk;
  SInt32 ioFCBEOF;
  SInt32 ioFCBPLen;
  SInt32 ioFCBCrPs;
  SInt16 ioFCBVRefNum;
  SInt32 ioFCBClpSiz;
  SInt32 ioFCBParID;
};
typedef FCBPBRec* FCBPBPtr;
#undef TEMBREL_PARAM_BLOCK_HEADER
#pragma pack(pop)

static_assert(sizeof(FSSpec) == 262 && offsetof(FSSpec, parID) == 2 && offsetof(FSSpec, name) == 6);
static_assert(sizeof(FInfo) == 16 && sizeof(FXInfo) == 16 && sizeof(DInfo) == 16 && sizeof(DXInfo) == 16);
static_assert(offsetof(IOParam, ioResult) == 16 && offsetof(IOParam, ioNamePtr) == 18);
static_assert(offsetof(IOParam, ioVRefNum) == 22 && offsetof(IOParam, ioRefNum) == 24);
static_assert(offsetof(IOParam, ioPermssn) == 27 && offsetof(IOParam, ioBuffer) == 32);
static_assert(offsetof(IOParam, ioReqCount) == 36 && offsetof(IOParam, ioActCount) == 40);
static_assert(offsetof(IOParam, ioPosMode) == 44 && offsetof(IOParam, ioPosOffset) == 46);
static_assert(sizeof(IOParam) == 50);
static_assert(offsetof(HFileParam, ioFDirIndex) == 28 && offsetof(HFileParam, ioFlAttrib) == 30);
static_assert(offsetof(HFileParam, ioFlFndrInfo) == 32 && offsetof(HFileParam, ioDirID) == 48);
static_assert(offsetof(HFileParam, ioFlLgLen) == 54 && offsetof(HFileParam, ioFlCrDat) == 72);
static_assert(sizeof(HFileParam) == 80);
static_assert(offsetof(HVolumeParam, ioVolIndex) == 28 && offsetof(HVolumeParam, ioVAlBlkSiz) == 48);
static_assert(sizeof(HVolumeParam) == 122);
static_assert(sizeof(VolumeParam) == 64 && offsetof(VolumeParam, ioVFrBlk) == 62);
static_assert(offsetof(HFileInfo, ioFlBkDat) == 80 && offsetof(HFileInfo, ioFlParID) == 100);
static_assert(sizeof(HFileInfo) == 108);
static_assert(offsetof(DirInfo, ioDrDirID) == 48 && offsetof(DirInfo, ioDrNmFls) == 52);
static_assert(offsetof(DirInfo, ioDrCrDat) == 72 && offsetof(DirInfo, ioDrParID) == 100);
static_assert(offsetof(WDPBRec, ioWDVRefNum) == 32 && offsetof(WDPBRec, ioWDDirID) == 48);
static_assert(offsetof(FCBPBRec, ioFCBFlNm) == 32 && offsetof(FCBPBRec, ioFCBParID) == 58);
static_assert(sizeof(FCBPBRec) == 62);

// File specifications
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag);
OSErr FSpDirCreate(const FSSpec* spec, SInt16 scriptTag, SInt32* createdDirID);
OSErr FSpDelete(const FSSpec* spec);
OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName);
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo);
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo);

// By volume, directory and name
OSErr HOpenDF(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission, SInt16* refNum);
OSErr HCreate(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, OSType creator, OSType fileType);
OSErr HDelete(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName);
OSErr HGetVol(StringPtr volName, SInt16* vRefNum, SInt32* dirID);
OSErr HSetVol(ConstStr255Param volName, SInt16 vRefNum, SInt32 dirID);

// There are no alias files: a spec resolves to itself (wasAliased false), fnfErr when it names nothing.
OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);
// Special folders are real folders (macshim::SetSpecialFolder; by default the temporary folder for
// 'temp' and 'tmp ', and folders under $HOME for 'pref' and 'desk'); others give fnfErr.
OSErr FindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID);

// Open files
OSErr FSRead(SInt16 refNum, SInt32* count, void* buffPtr);
OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffPtr);
OSErr FSClose(SInt16 refNum);
OSErr GetFPos(SInt16 refNum, SInt32* filePos);
OSErr SetFPos(SInt16 refNum, SInt16 posMode, SInt32 posOff);
OSErr GetEOF(SInt16 refNum, SInt32* logEOF);
OSErr SetEOF(SInt16 refNum, SInt32 logEOF);
OSErr FlushVol(ConstStr255Param volName, SInt16 vRefNum);

// Parameter-block forms (all synchronous)
OSErr PBHOpenSync(HParmBlkPtr pb);
OSErr PBHOpenDFSync(HParmBlkPtr pb);
// The resource fork of a file is the file itself: resource files are kept as plain files.
OSErr PBHOpenRFSync(HParmBlkPtr pb);
OSErr PBReadSync(ParmBlkPtr pb);
OSErr PBWriteSync(ParmBlkPtr pb);
OSErr PBCloseSync(ParmBlkPtr pb);
OSErr PBGetFPosSync(ParmBlkPtr pb);
OSErr PBSetFPosSync(ParmBlkPtr pb);
OSErr PBGetEOFSync(ParmBlkPtr pb);
OSErr PBSetEOFSync(ParmBlkPtr pb);
OSErr PBFlushVolSync(ParmBlkPtr pb);
OSErr PBHCreateSync(HParmBlkPtr pb);
OSErr PBHDeleteSync(HParmBlkPtr pb);
OSErr PBHRenameSync(HParmBlkPtr pb);
OSErr PBHGetFInfoSync(HParmBlkPtr pb);
OSErr PBHSetFInfoSync(HParmBlkPtr pb);
OSErr PBDirCreateSync(HParmBlkPtr pb);
OSErr PBGetCatInfoSync(CInfoPBPtr pb);
OSErr PBHGetVInfoSync(HParmBlkPtr pb);
OSErr PBGetVInfoSync(ParmBlkPtr pb);  // fills only the 64 bytes of the classic block
OSErr PBHGetVolSync(WDPBPtr pb);
OSErr PBHSetVolSync(WDPBPtr pb);
OSErr PBGetFCBInfoSync(FCBPBPtr pb);

namespace macshim {

// Makes a real folder a volume; returns its vRefNum (negative), or 0 when the folder does not exist.
// Mounting the same folder twice gives the same vRefNum.
SInt16 MountFolder(const std::string& path);
// The folder that vRefNum 0 and directory 0 stand for (the current folder until this is called).
bool SetDefaultFolder(const std::string& path);
// The Linux path of a file specification (the file need not exist); noErr, or the Toolbox error.
OSErr FSSpecToPath(const FSSpec* spec, std::string* path);
// A file specification for a Linux path, mounting its folder as a volume when no mounted volume holds it.
OSErr PathToFSSpec(const std::string& path, FSSpec* spec);
// The real folder that FindFolder answers for a folder type.
void SetSpecialFolder(OSType folderType, const std::string& path);
// Closes every open file and forgets every volume, directory id and kept Finder information.
void ResetFileManager();
// Replaces the whole contents of the open file refNum by length bytes in one step: the bytes go to a new
// file beside it, which is flushed and then renamed over the file; refNum then reads and writes the new
// file (same permission, the mark kept within the new length; Finder information and mode carried over).
// Any failure (a write that does not fit the disk, among them) leaves the old file as it was and answers
// the error.
OSErr ReplaceFileContents(SInt16 refNum, const void* data, SInt32 length);
// Tests: FSWrite behaves as on a disk with `bytes` free: a write that needs more writes what fits and
// answers dskFulErr; each write uses up what it wrote. Negative (the default, and after a reset): no limit.
void ShimTest_SetDiskSpace(SInt32 bytes);
int OpenFileCount();

}  // namespace macshim
