// Whole-file reading (by name in the program folder, or by the user's choice) and line reading.
#include "host/text_kit.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/navigation/Navigation.h"
#include "vm/shared_variables.h"

namespace host {
namespace {

// Lets the user choose a file; false when the choice is cancelled or fails.
bool ChooseFile(FSSpec* spec) {
  NavDialogCreationOptions options;
  if (NavGetDefaultDialogCreationOptions(&options) != noErr) return false;
  options.modality = kWindowModalityAppModal;
  NavDialogRef dialog = nullptr;
  if (NavCreateGetFileDialog(&options, nullptr, nullptr, nullptr, nullptr, nullptr, &dialog) != noErr || !dialog)
    return false;
  bool chosen = false;
  if (NavDialogRun(dialog) == noErr) {
    if (options.clientName) CFRelease(options.clientName);
    NavReplyRecord reply;
    if (NavDialogGetReply(dialog, &reply) == noErr) {
      SInt32 count = 0;
      // The tests run in this order because the item is fetched only from a valid reply with at
      // least one entry; only the first of several chosen files is used.
      chosen = reply.validRecord && AECountItems(&reply.selection, &count) == noErr && count >= 1 &&
               AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, spec, sizeof *spec, nullptr) == noErr;
      FInfo info;
      if (chosen) chosen = FSpGetFInfo(spec, &info) == noErr;
      NavDisposeReply(&reply);
    }
  }
  NavDialogDispose(dialog);
  return chosen;
}

}  // namespace

// The limit is one below the largest int32_t, so that length + 1 for the NUL cannot overflow.
Handle ReadWholeFile(const char* name, int32_t* size) { return ReadWholeFileWithin(name, 0x7FFFFFFE, size); }

// When nil comes back, *size has been written only if the file was over the limit; a caller that
// must tell the cases apart sets it beforehand.
Handle ReadWholeFileWithin(const char* name, int32_t limit, int32_t* size) {
  unsigned char pascal[256];
  CToPascalString(name, pascal, 255);
  FSSpec spec;
  if (pascal[0] > 0) {
    SInt16 folder = SInt16(vm::GetShared16(vm::kProgramFolderVRefNum));
    if (FSMakeFSSpec(folder, 0, pascal, &spec) != noErr) return nullptr;
  } else if (!ChooseFile(&spec)) {
    return nullptr;
  }
  SInt16 refNum = 0;
  if (FSpOpenDF(&spec, fsCurPerm, &refNum) != noErr) return nullptr;
  SInt32 length = 0;
  Handle data = nullptr;
  if (GetEOF(refNum, &length) == noErr && length > limit) {
    FSClose(refNum);
    if (size) *size = length;
    return nullptr;
  }
  if (length >= 0 && length <= limit) data = NewHandle(length + 1);
  SInt32 count = length;
  // FSRead reports an error when it meets the end of the file early, so a partly filled handle is
  // disposed, not returned.
  if (data && FSRead(refNum, &count, *data) != noErr) {
    DisposeHandle(data);
    data = nullptr;
  }
  FSClose(refNum);
  if (!data) return nullptr;
  (*data)[length] = 0;
  if (size) *size = length;
  return data;
}

namespace {

// With lineFeedEnds false, an LF is just a dropped control byte: "a\nb" reads as "ab", and "a\r\n"
// gives "a" and then an empty line, since the LF still lies ahead of the NUL. With it true,
// "a\r\n" is one line.
int ReadLine(Handle text, int32_t* position, char* output, int32_t max, bool lineFeedEnds) {
  if (!text || !*text || !position) return 0;
  // The handle's size bounds the walk as a NUL would, for texts that lack their terminator.
  const int32_t end = GetHandleSize(text);
  const char* bytes = *text;
  int32_t p = *position;
  if (p < 0 || p >= end || bytes[p] == 0) return 0;
  int32_t n = 0;
  while (p < end && bytes[p] != 0) {
    // The cast to unsigned keeps Mac Roman bytes of 128 and above from turning negative where char
    // is signed and being dropped as control bytes below.
    uint8_t c = uint8_t(bytes[p++]);
    if (c == '\r') {
      if (lineFeedEnds && p < end && bytes[p] == '\n') ++p;
      break;
    }
    if (c == '\n' && lineFeedEnds) break;
    if (c < 32) continue;
    // Bytes beyond max are still consumed, so the next call starts at a new line and not in the
    // rest of this one.
    if (n < max) output[n++] = char(c);
  }
  output[n] = 0;
  *position = p;
  return 1;
}

}  // namespace

int ReadNextTextLine(Handle text, int32_t* position, char* output, int32_t max) {
  return ReadLine(text, position, output, max, false);
}

int ReadNextScriptLine(Handle text, int32_t* position, char* output, int32_t max) {
  return ReadLine(text, position, output, max, true);
}

// Lines count from 0. Each call walks from the start of the text and overwrites output line by
// line, so after a 0 it may hold an earlier line.
int ReadNthTextLine(Handle text, int32_t n, char* output, int32_t max) {
  int32_t position = 0;
  for (int32_t line = 0; line <= n; ++line)
    if (!ReadNextTextLine(text, &position, output, max)) return 0;
  return 1;
}

}  // namespace host
