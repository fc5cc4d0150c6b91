/*
 * Answers process queries for a world with a single process, the program itself, under one fixed
 * serial number. Calls that take a number check it with IsThisProcess and return procNotFound for
 * one it does not accept.
 */
#include <cstring>
#include <string>

#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/LowMem.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/processes/Processes.h"
#include "win/kernel.h"

namespace macshim {
namespace {

// Any number the reserved ones (no process, system, current) do not take.
constexpr ProcessSerialNumber kThisProcess{0, 0x2000};

// The program's process for its own number or kCurrentProcess; false for any other number.
bool IsThisProcess(const ProcessSerialNumber& psn) {
  if (psn.highLongOfPSN != 0) return false;
  return psn.lowLongOfPSN == kCurrentProcess || psn.lowLongOfPSN == kThisProcess.lowLongOfPSN;
}

void FillAppSpec(FSSpec* spec) {
  char module[1024];
  // The count is 0 on failure and at most the buffer size when the path is cut short, so the
  // string built from it stays inside the buffer.
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  if (PathToFSSpec(std::string(module, n), spec) != noErr) std::memset(spec, 0, sizeof *spec);
}

}  // namespace

ProcessSerialNumber ThisProcess() { return kThisProcess; }

}  // namespace macshim

OSErr MacGetCurrentProcess(ProcessSerialNumber* PSN) {
  if (!PSN) return paramErr;
  *PSN = macshim::kThisProcess;
  return noErr;
}

OSErr GetFrontProcess(ProcessSerialNumber* PSN) { return MacGetCurrentProcess(PSN); }

OSErr SameProcess(const ProcessSerialNumber* PSN1, const ProcessSerialNumber* PSN2, Boolean* result) {
  if (!PSN1 || !PSN2 || !result) return paramErr;
  // Once both numbers pass, they can only name the same process: {0, kCurrentProcess} and {0,
  // 0x2000} match although their values differ. On an error *result is left unwritten.
  if (!macshim::IsThisProcess(*PSN1) || !macshim::IsThisProcess(*PSN2)) return procNotFound;
  *result = true;
  return noErr;
}

OSErr GetProcessInformation(const ProcessSerialNumber* PSN, ProcessInfoRec* info) {
  // The caller must set processInfoLength before the call; a larger record is accepted.
  if (!PSN || !info || info->processInfoLength < sizeof(ProcessInfoRec)) return paramErr;
  if (!macshim::IsThisProcess(*PSN)) return procNotFound;
  // A Pascal string: the length byte plus its characters, so a 4-letter name copies 5 bytes. The
  // caller's buffer must have room; nil skips the name.
  if (StringPtr name = info->processName) std::memcpy(name, LMGetCurApName(), LMGetCurApName()[0] + 1);
  info->processNumber = macshim::kThisProcess;
  info->processType = FourCharCode("APPL");
  info->processSignature = FourCharCode("????");
  info->processMode = modeCanBackground | modeHighLevelEventAware;
  info->processLocation = nullptr;  // the arena is not one partition
  info->processSize = macshim::ArenaBytesInUse() + macshim::ArenaFreeBytes();
  info->processFreeMem = UInt32(FreeMem());
  info->processLauncher = ProcessSerialNumber{0, kNoProcess};
  info->processLaunchDate = 0;  // ticks count from the session's start
  info->processActiveTime = TickCount();
  if (FSSpec* spec = info->processAppSpec) macshim::FillAppSpec(spec);
  return noErr;
}
