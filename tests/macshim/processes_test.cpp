// The Process Manager's one process: nil and unknown arguments, and the record's pointers to the
// caller's name and file specification.
#include <gtest/gtest.h>

#include <string>

#include "macshim/files/Files.h"
#include "macshim/osutils/LowMem.h"
#include "macshim/processes/Processes.h"
#include "win/kernel.h"

namespace {

// Asks for the current process and then queries it by serial number, first with null or unknown
// arguments and then with a record whose pointers lead to the name and file specification below.
// Those are shared by the tests, so the record is cleared and its length set before a query that
// should use it.
ProcessInfoRec info;
Str31 name;
FSSpec appSpec;

TEST(ProcessManager, NilAndUnknownArgumentsAreRefused) {
  ProcessSerialNumber current;
  ASSERT_EQ(MacGetCurrentProcess(&current), noErr);
  Boolean same = false;
  // Differs from the current process in the high half alone, so a lookup that compared just the
  // low half would wrongly find it.
  const ProcessSerialNumber other{1, current.lowLongOfPSN};
  EXPECT_EQ(MacGetCurrentProcess(nullptr), paramErr);
  EXPECT_EQ(GetFrontProcess(nullptr), paramErr);
  EXPECT_EQ(SameProcess(&current, nullptr, &same), paramErr);
  EXPECT_EQ(SameProcess(&current, &current, nullptr), paramErr);
  EXPECT_EQ(SameProcess(&other, &current, &same), procNotFound);
  EXPECT_EQ(GetProcessInformation(&current, nullptr), paramErr);
  info = ProcessInfoRec{};
  info.processInfoLength = sizeof info;
  EXPECT_EQ(GetProcessInformation(&other, &info), procNotFound);
}

TEST(ProcessManager, InformationFillsTheCallersNameAndFileSpec) {
  ProcessSerialNumber current;
  ASSERT_EQ(MacGetCurrentProcess(&current), noErr);
  info = ProcessInfoRec{};
  info.processInfoLength = sizeof info;
  info.processName = name;
  info.processAppSpec = &appSpec;
  ASSERT_EQ(GetProcessInformation(&current, &info), noErr);
  // Both are Pascal strings: the length is in byte 0 and the text starts at byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]),
            std::string(reinterpret_cast<char*>(LMGetCurApName() + 1), LMGetCurApName()[0]));
  char module[1024];
  std::string path(module, GetModuleFileNameA(nullptr, module, sizeof module));
  // The specification holds the bare file name. Without a slash, npos + 1 is 0 and the whole path
  // is compared.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(appSpec.name + 1), appSpec.name[0]),
            path.substr(path.find_last_of('/') + 1));
  EXPECT_GT(+info.processSize, 0u);
  EXPECT_GE(+info.processSize, +info.processFreeMem);
  EXPECT_EQ(+info.processLauncher.lowLongOfPSN, UInt32(kNoProcess));
  macshim::ResetFileManager();
}

}  // namespace
