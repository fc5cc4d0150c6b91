/*
 * Checks the stream procs that move file bytes to and from a plain buffer or a memory ref, or
 * report the file's length, depending on the verb. Position and size are passed by address: a
 * transfer that succeeds moves the position on by the bytes moved, and one that fails leaves it,
 * so a caller can chain calls. Errors come back mapped to the engine's codes, while the raw
 * transfers beneath return the File Manager's own.
 */
#include "textengine/engine_test_support.h"

#include <signal.h>
#include <sys/resource.h>

#include "textengine/core/file_procs.h"

using namespace textengine;
using enginetest::FileTest;

namespace {

// Counting up from 0, each byte equals its offset in the file, so what a read at 20 should deliver
// is simply Bytes(20, 10).
std::string Bytes(int from, int count) {
  std::string s;
  for (int i = 0; i < count; i++) s += char(from + i);
  return s;
}

TEST_F(FileTest, StreamProcsMoveBytesThroughBuffersAndRefs) {
  int16_t file = Open("data", Bytes(0, 100));
  MemoryRef file_ref = FileRef(file);
  int32_t position = 7, size = 9;
  int32_t length = 0;
  EXPECT_EQ(sxStandardReadProc(&length, kIOLength, &position, &size, file_ref), 0);
  EXPECT_EQ(length, 100);
  EXPECT_EQ(position, 7);  // verb 2 touches neither
  EXPECT_EQ(size, 9);

  char buffer[10];
  position = 20;
  size = 10;
  EXPECT_EQ(sxStandardReadProc(buffer, kIOBuffer, &position, &size, file_ref), 0);
  EXPECT_EQ(std::string(buffer, 10), Bytes(20, 10));
  EXPECT_EQ(position, 30);

  // Three one-byte records, too few for the read of 16, so the proc has to resize the ref itself.
  MemoryRef target = MemoryAlloc(g, 1, 3, 0);
  size = 16;
  EXPECT_EQ(sxStandardReadProc(target, kIOMemoryRef, &position, &size, file_ref), 0);
  EXPECT_EQ(GetMemorySize(target), 16);  // sized to exactly *size records
  // The records begin 32 bytes into the block.
  EXPECT_EQ(std::string(*target + 32, 16), Bytes(30, 16));
  EXPECT_EQ(position, 46);
  // Any lock taken for the transfer must be released again.
  EXPECT_EQ(H(target)->lock_count, 0);

  // Two bytes overwrite the end of the 100-byte file and three extend it, to 103.
  position = 98;
  size = 5;
  EXPECT_EQ(sxStandardWriteProc(const_cast<char*>("hello"), kIOBuffer, &position, &size, file_ref), 0);
  EXPECT_EQ(position, 103);
  EXPECT_EQ(sxStandardWriteProc(&length, kIOLength, &position, &size, file_ref), 0);
  EXPECT_EQ(length, 103);
  position = 0;
  size = 16;
  EXPECT_EQ(sxStandardWriteProc(target, kIOMemoryRef, &position, &size, file_ref), 0);
  // The first 16 bytes are now 30 to 45, the next 82 are untouched, and "hello" begins at 98.
  EXPECT_EQ(Contents(file), Bytes(30, 16) + Bytes(16, 82) + "hello");
  EXPECT_EQ(H(target)->lock_count, 0);
}

// Sizes come from stream headers: the procs believe none beyond the bytes there are.
TEST_F(FileTest, ShortReadsAndBadSizesAreErrorsNotAllocations) {
  int16_t file = Open("data", Bytes(0, 100));
  MemoryRef file_ref = FileRef(file);
  char buffer[10] = {};
  int32_t position = 95, size = 10;
  EXPECT_EQ(sxStandardReadProc(buffer, kIOBuffer, &position, &size, file_ref), -39);
  EXPECT_EQ(position, 95);
  EXPECT_EQ(std::string(buffer, 5), Bytes(95, 5));  // what the read delivered

  MemoryRef target = MemoryAlloc(g, 1, 3, 0);
  // Taken before the bad reads, to show that none of them left the ref or the heap larger.
  int32_t total = g->total_allocated;
  // 95 + 6 is one byte past the end of the file. The huge size must fail before memory is asked
  // for, and a negative size has an error of its own.
  struct {
    int32_t position, size;
    int16_t error;
  } cases[] = {{0, 0x7FFFFFF0, -39}, {95, 6, -39}, {0, -1, -36}, {-4, 2, -39}};
  for (auto& c : cases) {
    position = c.position;
    size = c.size;
    EXPECT_EQ(sxStandardReadProc(target, kIOMemoryRef, &position, &size, file_ref), c.error) << c.size;
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(GetMemorySize(target), 3);
  }
  EXPECT_EQ(g->total_allocated, total);

  position = 0;
  size = 4;  // more than the ref holds
  EXPECT_EQ(sxStandardWriteProc(target, kIOMemoryRef, &position, &size, file_ref), -36);
  EXPECT_EQ(Contents(file), Bytes(0, 100));

  int16_t bad = 999;
  MemoryRef bad_ref = FileRef(bad);
  EXPECT_EQ(sxStandardReadProc(buffer, kIOBuffer, &position, &size, bad_ref), -36);
  // An empty ref holds no file number at all, which gives the same error as a number that is not
  // open.
  SetMemorySize(bad_ref, 0);
  EXPECT_EQ(sxStandardReadProc(buffer, kIOBuffer, &position, &size, bad_ref), -36);
}

TEST_F(FileTest, FileManagerErrorsAreMapped) {
  int16_t read_only = Open("locked", Bytes(0, 10), fsRdPerm);
  MemoryRef file_ref = FileRef(read_only);
  int32_t position = 0, size = 3;
  // The File Manager's wrPermErr comes out as -54.
  EXPECT_EQ(sxStandardWriteProc(const_cast<char*>("abc"), kIOBuffer, &position, &size, file_ref), -54);
  EXPECT_EQ(position, 0);

  // A file-size limit stands in for a full disk.
  int16_t file = Open("full", "");
  file_ref = FileRef(file);
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is lowered, so it can be raised again without privileges.
  struct rlimit limit = {200, old_limit.rlim_max};
  // By default this signal would end the test program; ignored, it lets the write fail with an
  // error instead.
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string big(300, 'x');
  position = 0;
  size = 300;
  int16_t err = sxStandardWriteProc(big.data(), kIOBuffer, &position, &size, file_ref);
  // Restored before anything is checked, so the limit covers just this one write.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(err, -34);
  // The position stays at 0 even though 200 of the 300 bytes fit under the limit.
  EXPECT_EQ(position, 0);

  char byte;
  EXPECT_EQ(sxFileRead(file, 1, &byte), eofErr);  // the raw transfers return the File Manager's result
  EXPECT_EQ(sxFileWrite(read_only, 1, "z"), wrPermErr);
}

}  // namespace
