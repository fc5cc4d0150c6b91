// The few Toolbox services the assembler needs, behind small helpers so that the rest of the
// assembler deals in plain names, sizes and buffers.
#pragma once
#include <cstdint>
#include <string>

namespace assembler {

struct OpenedFile {
  int16_t refNum;
  uint32_t size;
};

// Opens the data fork of a file of the default folder (length-prefixed name) and gets its size.
bool OpenNamedFile(const unsigned char* name, OpenedFile* file);
bool ReadOpenedFile(OpenedFile* file, void* destination);  // the whole file
void CloseOpenedFile(OpenedFile* file);
// Reads a whole file into a fresh temporary block with a 0 byte after it; nil when it cannot.
char* ReadWholeNamedFile(const unsigned char* name, uint32_t* size);
// Whether the named file holds exactly these bytes (false when it cannot be read).
bool NamedFileHolds(const unsigned char* name, const void* data, uint32_t size);
// What tells one state of a file from another without reading it: where it is, which file it is, its
// size and its modification and change times to the nanosecond (a file changed after its times were
// looked at gets later ones).
struct FileIdentity {
  bool known = false;
  std::string path;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0, changed = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of a file of the default folder; false (and an unknown identity) when it cannot be had.
bool NamedFileIdentity(const unsigned char* name, FileIdentity* identity);
// The file's modification date in seconds since 1904; false when the file cannot be found.
bool FileModificationDate(const unsigned char* name, uint32_t* date);
// Writes data under a new name and then moves it into place, so a failed write leaves the old
// file as it was. False when nothing was replaced.
bool ReplaceNamedFile(const unsigned char* name, uint32_t creator, uint32_t type, const void* data,
                      uint32_t size);
// Several files replaced together: each is written under a new name first, and only when every one
// was written are they moved into place. On false every old file is as it was and no new one is left.
struct NamedOutput {
  const unsigned char* name;
  uint32_t creator, type;
  const void* data;
  uint32_t size;
};
bool ReplaceNamedFiles(const NamedOutput* files, int count);  // at most 8
void FlushDefaultVolume();
// True once the program was asked to quit (SIGINT, SIGTERM): a build stops at the next line.
bool QuitRequested();

uint32_t CurrentTicks();     // sixtieths of a second
uint32_t CurrentDateTime();  // seconds since 1904

// The standard stop alert with its first parameter text.
void ShowStopAlert(const char* text);

// Temporary memory: a locked block and the handle that owns it.
void* NewTempBlock(uint32_t size, void** owner);
void DisposeTempBlock(void* owner);

}  // namespace assembler
