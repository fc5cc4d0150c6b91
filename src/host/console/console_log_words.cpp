// The console's log words: the debug log, the event, instruction and callback logs, the crash log and
// the profile records.
#include <algorithm>

#include "host/console/console.h"
#include "host/console/console_words.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debug_log.h"
#include "host/debugger/debugger.h"
#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace host {

namespace {

// The crash-log file holds one record, rewritten in place at its start. Errors are ignored: a failed
// write simply leaves the older record.
void WriteCrashRecord(int16_t refNum, const void* data, uint32_t size) {
  // Without the move to the start, the record would land wherever the last write ended, so a
  // failed move gives up the write.
  if (SetFPos(refNum, fsFromStart, 0) != noErr) return;
  // FSWrite takes the count by address and stores there how much it wrote, so it needs a variable
  // of its own.
  SInt32 count = static_cast<SInt32>(size);
  FSWrite(refNum, &count, data);
}


}  // namespace

namespace words {

int EventLogList() {
  // The list has a line for every slot of the log, however many are filled; ILog and Log size
  // theirs in the same way.
  SetListLineCount(kEventLogSize);
  ListLineFormatter = FormatEventLogLine;
  return kWordSucceeded;
}

int CallbacksList() {
  SetListLineCount(50);
  ListLineFormatter = FormatEmptyLine;
  return kWordSucceeded;
}

int ILogOff() { InstructionLogOn = 0; return kWordSucceeded; }

int ILog() {
  SetListLineCount(kInstructionLogSize);
  ListLineFormatter = FormatInstructionLogLine;
  return kWordSucceeded;
}

int Log() {
  SetListLineCount(kBugLogSize);
  ListLineFormatter = FormatBugLogLine;
  return kWordSucceeded;
}

int ZapLog() { ZapBugLog(); return kWordSucceeded; }

int AELog() {
  ClearTypeLine();
  AppendTypeDecimal(AppleEventLog.count);
  AppendTypeText(" Class:");
  // The class and ID are four characters without a NUL, so they are added one by one instead of as
  // a string.
  for (char c : AppleEventLog.eventClass) AppendTypeChar(uint8_t(c));
  AppendTypeText(" ID:");
  for (char c : AppleEventLog.eventID) AppendTypeChar(uint8_t(c));
  return TypeLineReply();
}

int LogStackCrawl() {
  const int32_t depth = std::clamp(StackCrawlDepth, 0, kStackCrawlCapacity);
  for (int32_t frame = 0; frame < depth; ++frame) {
    // The line goes after one placeholder byte that then becomes its length.
    ClearTypeLine();
    AppendTypeChar(' ');
    FormatStackCrawlLine(frame);
    // The length leaves out the placeholder, so 41 characters in TypeLine give 40, and it stops at
    // 255, the most a Pascal length byte can hold.
    TypeLine.text[0] = char(std::min<int32_t>(TypeLine.length - 1, 255));
    BugLogString(reinterpret_cast<const unsigned char*>(TypeLine.text));
  }
  return kWordSucceeded;
}

int Vue() {
  int32_t size = 0;
  Handle text = ReadWholeFile(ConsoleArgument(), &size);
  if (!text) return ConsoleReply("File does not exist", kWordFailed);
  // MakeTextList now owns the handle. With lfEnds false, lines end at CR or CR LF, but not at a
  // lone LF.
  MakeTextList(text, size, false);
  return kWordSucceeded;
}

int CallbackLog() {
  int32_t size = 0;
  Handle log = ReadWholeFile("CallbackLOG", &size);
  if (!log) return ConsoleReply("File does not exist", kWordFailed);
  // The old list is freed only once the new file has been read, so a missing file leaves it in
  // place.
  if (ListText) DisposeHandle(ListText);
  HLock(log);
  ListText = log;
  // Each entry is 4 bytes and a partial one at the end is dropped: 4098 bytes give 1024 lines.
  SetListLineCount(size / 4, true);
  ListLineFormatter = FormatCallbackLogLine;
  return kWordSucceeded;
}

int CrashLogZZ() {
  const char* name = ConsoleArgument();
  FSSpec spec;
  OSErr error;
  // The name is tested first, so the spec is never made from an empty one. No name, or a file that
  // cannot be found, turns the switch off.
  vm::CrashLogOn = *name != 0 && ProgramFolderSpec(name, &spec, &error) ? 1 : 0;
  return kWordSucceeded;
}

int CrashLog() {
  const char* name = ConsoleArgument();
  if (*name == 0) {
    if (!vm::CrashLogOn) return kWordFailed;
    // Without a name the command ends logging: the file is closed and the volume flushed before
    // the switch and file number are cleared.
    FSClose(vm::CrashLogRefNum);
    FlushVol(nullptr, 0);
    vm::CrashLogOn = 0;
    vm::CrashLogRefNum = 0;
    return kWordSucceeded;
  }
  FSSpec spec;
  OSErr error;
  if (!ProgramFolderSpec(name, &spec, &error)) {
    // A missing file is the one error that is not final: it is created here and then opened like
    // an existing one.
    if (error != fnfErr) return kWordFailed;
    if (FSpCreate(&spec, OSType(0x20202020), OSType(0x20202020), 0) != noErr) return kWordFailed;
  }
  SInt16 refNum = 0;
  if (FSpOpenDF(&spec, fsCurPerm, &refNum) != noErr) return kWordFailed;
  // The writer and the file number are in place before CrashLogOn is set, so the switch never
  // announces a log that cannot be written yet.
  vm::SetCrashLogWriter(WriteCrashRecord);
  vm::CrashLogRefNum = refNum;
  vm::CrashLogOn = 1;
  return kWordSucceeded;
}

int Profile() {
  const uint32_t n = ParseNumber(ConsoleArgument());
  // The product is taken in 64 bits because 32 would wrap: 357913942 records of 12 bytes would
  // come out as 8 bytes. The limit allows 178956970 records, and a refused count leaves the
  // existing ones alone.
  if (uint64_t(n) * sizeof(ProfileRecord) > 0x7FFFFFFFull)
    return ConsoleReply("profile: too many records", kWordFailed);
  ProfileRecordCapacity = n;
  if (ProfileHandle) DisposeHandle(ProfileHandle);
  ProfileHandle = NewHandle(Size(n * sizeof(ProfileRecord)));
  if (!ProfileHandle) return kWordFailed;
  // A plain pointer into the new block; it has to be fetched again after each allocation.
  ProfileRecords = reinterpret_cast<ProfileRecord*>(ProfileHandle->get());
  ProfileRecordCount = 0;
  // Set last, once the block, its capacity and the zero count are ready.
  vm::SetShared16(vm::kProfileRecordsMade, 0xFFFF);
  return kWordSucceeded;
}

}  // namespace words

}  // namespace host
