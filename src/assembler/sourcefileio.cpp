// The source reader: one buffer read upward from a read position, with inserted text (COPY files,
// macro expansions, one-line IF statements, the universal prefix) placed just below it so that it
// is read next. Lines that end above the main-file mark are the file's own and are counted; each
// COPY file keeps such a mark and count of its own, so that errors name the copied file's line.
#include <cstring>
#include "assembler/internals.h"
#include "assembler/platform_glue.h"
#include "macshim/textutils/TextUtils.h"

namespace assembler {

char* SourceBuffer = nullptr;
char* LiteralBuffer = nullptr;
uint32_t LineNumber = 0;

namespace {

constexpr uint32_t kMargin = 1000;  // kept free at the bottom for safety
char* ReadPos = nullptr;
char* MainMark = nullptr;
uint32_t LiteralPos = 0;
bool MainFileRead = false;  // the first file inserted is the main file

char* Top() { return SourceBuffer + kSourceSize - 1; }

// The COPY files being read, innermost last: the part of the buffer their own text fills (read up
// to mark) and the number of their lines read.
constexpr int kMaxCopyDepth = 16;
struct CopyFrame {
  unsigned char name[256];
  char* mark;
  char* end;
  uint32_t line;
};
CopyFrame CopyFrames[kMaxCopyDepth];
int CopyDepth = 0;

bool BeingRead(const unsigned char* name) {
  if (EqualString(name, MessageFileName, false, true)) return true;
  for (int i = 0; i < CopyDepth; i++)
    if (EqualString(name, CopyFrames[i].name, false, true)) return true;
  return false;
}

// Ends the frames whose text has been read; counts the line just read for the innermost one.
void NoteCopyLines(bool lineRead) {
  while (CopyDepth && ReadPos >= CopyFrames[CopyDepth - 1].end && !lineRead) CopyDepth--;
  if (!lineRead || !CopyDepth) return;
  CopyFrame& frame = CopyFrames[CopyDepth - 1];
  if (ReadPos > frame.mark && ReadPos <= frame.end) {
    frame.mark = ReadPos;
    frame.line++;
  }
}

bool RoomFor(uint32_t length) {
  if (uint32_t(ReadPos - SourceBuffer) >= length + 1 && uint32_t(ReadPos - SourceBuffer) - length - 1 >= kMargin)
    return true;
  ShowStopAlert("Source buffer overflow! (sourcefileio)");
  ReportFatalAssemblyError("Source buffer overflow! (sourcefileio)");
  return false;
}

}  // namespace

void ResetSourceBuffers() {
  if (!SourceBuffer) SourceBuffer = static_cast<char*>(NewTempMemPtr(kSourceSize));
  if (!LiteralBuffer) LiteralBuffer = static_cast<char*>(NewTempMemPtr(kLiteralSize));
  if (!SourceBuffer || !LiteralBuffer) return;
  *Top() = 0;
  ReadPos = MainMark = Top();
  LineNumber = 0;
  CopyDepth = 0;
  LiteralPos = 0;
  MainFileRead = false;
}

char* ReserveSourceText(uint32_t length) {
  if (!SourceBuffer || !RoomFor(length)) return nullptr;
  ReadPos[-1] = '\r';
  ReadPos -= length + 1;
  return ReadPos;
}

int InsertSourceFile(const unsigned char* name) {
  if (!SourceBuffer) return 0;
  OpenedFile file;
  // An empty name would ask the user for a file; a headless build has no one to ask.
  if (name[0] == 0 || !OpenNamedFile(name, &file)) return 0;
  if (file.size == 0) {  // an empty file has no lines at all
    CloseOpenedFile(&file);
    MainFileRead = true;
    return 1;
  }
  if (!RoomFor(file.size)) {
    CloseOpenedFile(&file);
    return -1;
  }
  ReadPos[-1] = '\r';
  char* start = ReadPos - 1 - file.size;
  bool read = ReadOpenedFile(&file, start);
  CloseOpenedFile(&file);
  if (!read) {
    ReadPos[-1] = 0;  // nothing half-read is ever assembled
    return 0;
  }
  ReadPos = start;
  if (!MainFileRead) MainMark = ReadPos;
  MainFileRead = true;
  return 1;
}

int InsertCopyFile(const unsigned char* name) {
  if (BeingRead(name)) {
    SetPendingSymbol(name);
    ReportAssemblyError("File copies itself: ");
    return -1;
  }
  if (CopyDepth >= kMaxCopyDepth) {
    SetPendingSymbol(name);
    ReportAssemblyError("COPY files nested too deeply: ");
    return -1;
  }
  char* before = ReadPos;
  int inserted = InsertSourceFile(name);
  if (inserted > 0 && ReadPos != before) {
    CopyFrame& frame = CopyFrames[CopyDepth++];
    memcpy(frame.name, name, name[0] + 1);
    frame.mark = ReadPos;
    frame.end = before;
    frame.line = 0;
  }
  return inserted;
}

const unsigned char* CopyFileBeingRead(uint32_t* line) {
  if (!CopyDepth) return nullptr;
  *line = CopyFrames[CopyDepth - 1].line;
  return CopyFrames[CopyDepth - 1].name;
}

int InsertSourceBytes(const char* text, uint32_t length) {
  char* place = ReserveSourceText(length);
  if (!place) return 0;
  memmove(place, text, length);
  return 1;
}

int InsertMainSourceText(const char* text, uint32_t length) {
  if (length && !InsertSourceBytes(text, length)) return 0;
  if (!MainFileRead && length) MainMark = ReadPos;
  MainFileRead = true;
  return 1;
}

int InsertSourceText(const char* text) { return InsertSourceBytes(text, uint32_t(strlen(text))); }

char* ReadSourceLine() {
  if (!SourceBuffer) return nullptr;
  while (ReadPos >= Top() || *ReadPos == 0) {
    if (LiteralPos == 0) return nullptr;
    memcpy(LiteralBuffer + LiteralPos, "LEVEN\n", 7);  // the 300-byte reserve always holds it
    LiteralPos = 0;
    if (!InsertSourceText(LiteralBuffer)) return nullptr;
  }
  NoteCopyLines(false);
  char* line = ReadPos;
  char* end = line;
  static constexpr struct LineEnds {
    bool is[256];
    constexpr LineEnds() : is() { is[0] = is['\r'] = is['\n'] = true; }
  } kLineEnds;
  while (!kLineEnds.is[(unsigned char)*end]) end++;
  // The only 0 byte the reader places is the one at the top; any other came with the text, and
  // would otherwise end it there without a word.
  bool nulByte = false;
  while (*end == 0 && end != Top()) {
    nulByte = true;
    for (end++; !kLineEnds.is[(unsigned char)*end]; end++) {
    }
  }
  bool carriageReturn = *end == '\r';
  *end = 0;
  ReadPos = end == Top() ? end : end + 1;
  // Only a CR takes a following LF with it: two LFs are two line ends, as two CRs are.
  if (carriageReturn && ReadPos < Top() && *ReadPos == '\n') ReadPos++;
  if (ReadPos > MainMark) {
    MainMark = ReadPos;
    LineNumber++;
    if (!FileIsUniversal) AppendRecord('N', 0);
  }
  NoteCopyLines(true);
  if (nulByte) {
    ReportAssemblyError("NUL byte in source line");
    line[0] = 0;
  }
  return line;
}

void EndSourceText() {
  if (!SourceBuffer) return;
  ReadPos = MainMark = Top();
  CopyDepth = 0;
}

void AppendLiteralText(const char* text, uint32_t length) {
  if (!LiteralBuffer) return;
  if (LiteralPos > 49700 || length > 49700 - LiteralPos) {
    ReportFatalAssemblyError("Literal constant data is too large!");
    return;
  }
  memcpy(LiteralBuffer + LiteralPos, text, length);
  LiteralPos += length;
}


void ForgetSourceBuffers() {
  SourceBuffer = LiteralBuffer = nullptr;
  ReadPos = MainMark = nullptr;
  LineNumber = 0;
  CopyDepth = 0;
  LiteralPos = 0;
}

}  // namespace assembler
