// The Process Manager stand-in: the running program is the one process it knows. Its serial number
// answers GetCurrentProcess and GetFrontProcess (the program's window is the front one whenever the
// application runs), kCurrentProcess stands for it, and any other number is procNotFound.
//
// Honest limits: there is no process list, no launching and no switching; the information record
// describes the running program with the values the stand-in has (the name of CurApName, the program's
// file, the Memory Manager's figures) and '????' as signature, since the host has no creator code.
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/files/Files.h"

enum : OSErr {
  procNotFound = -600,
};

#pragma pack(push, 2)
struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;
};

struct ProcessInfoRec {
  UInt32 processInfoLength;  // set by the caller: at least sizeof(ProcessInfoRec)
  GuestPtr<unsigned char> processName;  // the caller's Str31, or nil
  ProcessSerialNumber processNumber;
  UInt32 processType;
  OSType processSignature;
  UInt32 processMode;
  GuestPtr<char> processLocation;
  UInt32 processSize;
  UInt32 processFreeMem;
  ProcessSerialNumber processLauncher;
  UInt32 processLaunchDate;
  UInt32 processActiveTime;
  GuestPtr<FSSpec> processAppSpec;  // the caller's FSSpec, or nil
};
#pragma pack(pop)
static_assert(sizeof(ProcessSerialNumber) == 8);
static_assert(sizeof(ProcessInfoRec) == 60);
static_assert(offsetof(ProcessInfoRec, processNumber) == 8 && offsetof(ProcessInfoRec, processMode) == 24);
static_assert(offsetof(ProcessInfoRec, processLauncher) == 40 && offsetof(ProcessInfoRec, processAppSpec) == 56);

// The reserved serial numbers.
enum : UInt32 {
  kNoProcess = 0,
  kSystemProcess = 1,
  kCurrentProcess = 2,
};

enum : UInt32 {
  modeHighLevelEventAware = 0x00000400,
  modeCanBackground = 0x00001000,
};

// The program's own serial number. The Toolbox name clashes with the Windows call of the same name.
OSErr MacGetCurrentProcess(ProcessSerialNumber* PSN);
OSErr GetFrontProcess(ProcessSerialNumber* PSN);
// Whether the two numbers name the same process; procNotFound when either names none.
OSErr SameProcess(const ProcessSerialNumber* PSN1, const ProcessSerialNumber* PSN2, Boolean* result);
// Fills the record of the program's process; paramErr when the record is nil or its length too small.
OSErr GetProcessInformation(const ProcessSerialNumber* PSN, ProcessInfoRec* info);

namespace macshim {
// The serial number MacGetCurrentProcess answers.
ProcessSerialNumber ThisProcess();
}  // namespace macshim
