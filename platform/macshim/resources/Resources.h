// The Resource Manager stand-in: resource files in the classic resource-fork layout, kept on Linux as
// plain files (the fork is the whole file), found through the File Manager's names.
//
// Open files form a chain; GetResource and the other plain forms search from the current file toward
// the oldest, the Get1 forms search the current file only. Below every opened file lies the system
// file (reference number 0), which holds nothing. Resource data is kept and returned byte for byte as
// stored (the project's resource files hold host byte order); the header and map use the classic
// big-endian layout.
//
// Every resource file is outside input: a file whose header, map, lists, names or data do not fit
// inside it is refused with mapReadErr and never read past. Changes reach the disk only through
// WriteResource, UpdateResFile and CloseResFile, and an updated file replaces the old one only once
// the new one is completely written. WriteResource writes the whole file (map and every changed
// resource), since the file is always rewritten as one consistent piece.
#pragma once
#include "macshim/MacTypes.h"

struct FSSpec;

enum : OSErr {
  resourceInMemory = -188,
  writingPastEnd = -189,
  inputOutOfBounds = -190,
  resNotFound = -192,
  resFNotFound = -193,
  addResFailed = -194,
  addRefFailed = -195,
  rmvResFailed = -196,
  rmvRefFailed = -197,
  resAttrErr = -198,
  mapReadErr = -199,
};

// Resource attributes
enum : SInt16 {
  resSysHeap = 64,
  resPurgeable = 32,
  resLocked = 16,
  resProtected = 8,
  resPreload = 4,
  resChanged = 2,
};

// Resource map attributes
enum : SInt16 { mapReadOnly = 128, mapCompact = 64, mapChanged = 32 };

// Opening, creating and closing files
SInt16 OpenRFPerm(ConstStr255Param fileName, SInt16 vRefNum, SInt8 permission);
SInt16 HOpenResFile(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission);
SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission);
void HCreateResFile(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName);
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag);
void CloseResFile(SInt16 refNum);
void UpdateResFile(SInt16 refNum);
SInt16 GetResFileAttrs(SInt16 refNum);
void SetResFileAttrs(SInt16 refNum, SInt16 attrs);

// The chain
OSErr ResError();
SInt16 CurResFile();
void UseResFile(SInt16 refNum);
SInt16 HomeResFile(Handle theResource);
void SetResLoad(Boolean load);

// Types and counts
SInt16 CountTypes();
SInt16 Count1Types();
void GetIndType(ResType* theType, SInt16 index);
void Get1IndType(ResType* theType, SInt16 index);
SInt16 CountResources(ResType theType);
SInt16 Count1Resources(ResType theType);

// Getting resources
Handle GetResource(ResType theType, SInt16 theID);
Handle Get1Resource(ResType theType, SInt16 theID);
Handle GetIndResource(ResType theType, SInt16 index);
Handle Get1IndResource(ResType theType, SInt16 index);
Handle GetNamedResource(ResType theType, ConstStr255Param name);
Handle Get1NamedResource(ResType theType, ConstStr255Param name);
void MacLoadResource(Handle theResource);
void ReleaseResource(Handle theResource);
void DetachResource(Handle theResource);
SInt16 UniqueID(ResType theType);
SInt16 Unique1ID(ResType theType);

// Information about a resource
void GetResInfo(Handle theResource, SInt16* theID, ResType* theType, Str255 name);
void SetResInfo(Handle theResource, SInt16 theID, ConstStr255Param name);
SInt16 GetResAttrs(Handle theResource);
void SetResAttrs(Handle theResource, SInt16 attrs);
SInt32 GetResourceSizeOnDisk(Handle theResource);
SInt32 GetMaxResourceSize(Handle theResource);

// Changing resources
void ChangedResource(Handle theResource);
void WriteResource(Handle theResource);
void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name);
void RemoveResource(Handle theResource);

// International resources: 'itl0' (numbers, dates and times) and 'itl1' (day and month names) from the
// chain, or the built-in United States tables when no open file has them.
Handle GetIntlResource(SInt16 theID);

namespace macshim {
// Closes every open resource file without writing, and clears ResError, SetResLoad and the call count.
void ResetResourceManager();
// Test control: how often GetResource has been called since the last reset.
UInt32 ShimTest_GetResourceCalls();
}  // namespace macshim
