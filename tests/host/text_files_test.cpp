/*
 * Checks how text gets from a file into a handle and out again line by line, and how a list of
 * file types for the navigation dialog is laid out. ReadWholeFile returns a handle with a NUL
 * after the file's bytes, and the line readers walk such a handle, one with a position the caller
 * keeps, the other by line number. The fixture mounts a temporary folder and stores its volume
 * reference in a shared variable, where ReadWholeFile looks up names. Handles that come back
 * belong to the caller, so the tests dispose of them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/text_kit.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/navigation/Navigation.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "vm/shared_variables.h"

using namespace host;

namespace {

// The extra byte holds the NUL that c_str() supplies, which ends the text for the line readers.
Handle TextHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size() + 1));
  std::memcpy(*h, text.c_str(), text.size() + 1);
  return h;
}

TEST(TextLines, CrLfAndLfAndLimits) {
  Handle text = TextHandle("ab\r\ncd");
  char out[8];
  int32_t position = 0;
  ASSERT_EQ(ReadNextTextLine(text, &position, out, 7), 1);
  EXPECT_STREQ(out, "ab");
  ASSERT_EQ(ReadNextTextLine(text, &position, out, 7), 1);
  EXPECT_STREQ(out, "cd");
  std::strcpy(out, "keep");
  EXPECT_EQ(ReadNextTextLine(text, &position, out, 7), 0);
  EXPECT_STREQ(out, "keep");  // the end leaves the output alone
  DisposeHandle(text);

  // The limit counts characters without the NUL, so 3 fills four bytes. A longer line is cut in
  // the output but still passed whole: "abcdef" and its CR move the position to 7.
  text = TextHandle("abcdef\rgh\r\rlf\nonly");
  position = 0;
  ASSERT_EQ(ReadNextTextLine(text, &position, out, 3), 1);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(position, 7);  // past that line's CR
  ASSERT_EQ(ReadNextTextLine(text, &position, out, 3), 1);
  EXPECT_STREQ(out, "gh");
  ASSERT_EQ(ReadNextTextLine(text, &position, out, 7), 1);
  EXPECT_STREQ(out, "");  // an empty line
  ASSERT_EQ(ReadNextTextLine(text, &position, out, 7), 1);
  EXPECT_STREQ(out, "lfonly");  // LF alone does not end a line
  // Lines count from zero: "abcdef", "gh", the empty line and "lfonly" are 0 to 3, so 4 is past
  // the end.
  EXPECT_EQ(ReadNthTextLine(text, 1, out, 7), 1);
  EXPECT_STREQ(out, "gh");
  EXPECT_EQ(ReadNthTextLine(text, 4, out, 7), 0);
  DisposeHandle(text);

  // A text without its NUL ends at the end of the handle.
  Handle raw = NewHandle(3);
  std::memcpy(*raw, "xyz", 3);
  position = 0;
  ASSERT_EQ(ReadNextTextLine(raw, &position, out, 7), 1);
  EXPECT_STREQ(out, "xyz");
  EXPECT_EQ(ReadNextTextLine(raw, &position, out, 7), 0);
  DisposeHandle(raw);
}

TEST(NavTypeList, Layout) {
  const OSType types[] = {FourCharCode("TEXT"), FourCharCode("DVX ")};
  Handle list = NewNavTypeList(FourCharCode("Vokt"), 2, types);
  ASSERT_NE(list, nullptr);
  // The types start at offset 8, so two of them end at 16; the handle is four bytes larger than
  // that.
  EXPECT_EQ(GetHandleSize(list), 20);
  OSType creator, second;
  int16_t count;
  std::memcpy(&creator, *list, 4);
  std::memcpy(&count, *list + 6, 2);
  std::memcpy(&second, *list + 12, 4);
  EXPECT_EQ(creator, FourCharCode("Vokt"));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(second, FourCharCode("DVX "));
  DisposeHandle(list);
  EXPECT_EQ(NewNavTypeList(0, 2, nullptr), nullptr);
  EXPECT_EQ(NewNavTypeList(0, 0, types), nullptr);
  EXPECT_EQ(NewNavTypeList(0, 0x10000, types), nullptr);  // the count is read as 16 bits
}

class ReadWholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    vm::SetShared16(vm::kProgramFolderVRefNum, uint16_t(macshim::MountFolder(folder.path().string())));
    folder.Write("Script.INI", "one\r\ntwo\r\nthree\r\n");
  }
  void TearDown() override {
    test::ResetLayers();
  }
  testsupport::TemporaryFolder folder;
};

TEST_F(ReadWholeFileTest, ReadsTheProgramFolderByName) {
  int32_t size = -1;
  Handle text = ReadWholeFile("script.ini", &size);
  ASSERT_NE(text, nullptr);
  // "one" and "two" take 5 bytes each with CR LF and "three" takes 7, which makes 17; the handle
  // has one more for the NUL. The file was written as "Script.INI", so the name matches without
  // regard to case.
  EXPECT_EQ(size, 17);
  EXPECT_EQ(GetHandleSize(text), 18);
  EXPECT_EQ((*text)[17], 0);
  char line[16];
  EXPECT_EQ(ReadNthTextLine(text, 2, line, 15), 1);
  EXPECT_STREQ(line, "three");
  DisposeHandle(text);
  EXPECT_EQ(ReadWholeFile("missing.ini", &size), nullptr);
  EXPECT_EQ(ReadWholeFile("../etc/passwd", &size), nullptr);
  // Counts after one successful read and two refused ones, so neither path may leave a file open.
  EXPECT_EQ(macshim::OpenFileCount(), 0);
}

TEST_F(ReadWholeFileTest, EmptyNameAsksTheUser) {
  int32_t size = -1;
  EXPECT_EQ(ReadWholeFile("", &size), nullptr);  // nothing queued: cancelled
  EXPECT_EQ(macshim::NavigationDialogsRun(), 1);
  // The unary plus makes a temporary value, so EXPECT_EQ binds its reference to that and not to
  // the structure's field.
  EXPECT_EQ(+macshim::LastNavigationOptions().modality, kWindowModalityAppModal);

  FSSpec spec{};
  // A Pascal string: the first byte is the length, 10. The hex escape ends there because S is no
  // hex digit.
  const unsigned char name[] = "\x0aSCRIPT.ini";
  ASSERT_EQ(FSMakeFSSpec(vm::GetShared16(vm::kProgramFolderVRefNum), 0, name, &spec), noErr);
  macshim::QueueNavigationChoice({spec});
  Handle text = ReadWholeFile("", &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(size, 17);
  DisposeHandle(text);
  EXPECT_EQ(macshim::OpenFileCount(), 0);
}

}  // namespace
