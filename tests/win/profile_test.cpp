/*
 * Exercises the INI calls against real files in temporary folders. The first test writes one file
 * and reads numbers and strings from it, including defaults and short buffers. The second builds a
 * file through the write call alone, then edits a hand-written one, and compares the whole file
 * byte for byte after the changes. The last writes through a symbolic link.
 */
#include "win/profile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/temporary_folder.h"
#include "win_test_support.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

TEST(PrivateProfile, ReadsWithTheWindowsRules) {
  testsupport::TemporaryFolder folder;
  std::string ini = folder.File("Dorvatix.INI");
  // The second [mdi] section gives 3D as 5, yet the first case expects 0: the first section that
  // matches wins.
  WriteFileBytes(ini,
            "; settings\r\n[MDI]\r\n  3D = 0 \r\nScrollBars=12abc\r\nQuoted=\"a b \"\r\nNegative=-7\r\n"
            "Text=x\r\n[Frame]\nMaximized=1\n[mdi]\n3D=5\n");
  struct Case {
    const char* section;
    const char* key;
    int defaultValue;
    UINT expected;
  } cases[] = {
      {"MDI", "3D", 1, 0},               // blanks around the name and value
      {"mdi", "scrollbars", 1, 12},      // names without regard to case; leading number
      {"MDI", "Negative", 0, UINT(-7)},  // a sign
      {"MDI", "Text", 9, 0},             // present but not a number
      {"MDI", "Missing", 42, 42},        // missing key
      {"Nowhere", "3D", 3, 3},           // missing section
      {"FRAME", "Maximized", 0, 1},      // LF line ends too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.defaultValue, ini.c_str()), c.expected)
        << c.section << "/" << c.key;
  }
  EXPECT_EQ(GetPrivateProfileIntA("MDI", "3D", 1, folder.File("absent.ini").c_str()), 1u);

  char buffer[8];
  // The quotes are dropped but the blank inside them stays, so "a b " counts four characters.
  EXPECT_EQ(GetPrivateProfileStringA("MDI", "Quoted", "", buffer, sizeof buffer, ini.c_str()), 4u);
  EXPECT_STREQ(buffer, "a b ");
  // Seven characters and the terminator fill the eight-byte buffer, so the blank at the end of the
  // default does not come back.
  EXPECT_EQ(GetPrivateProfileStringA("MDI", "None", "default ", buffer, sizeof buffer, ini.c_str()), 7u);
  EXPECT_STREQ(buffer, "default");
  // With room for five bytes, four characters and a terminator are stored; the result counts the
  // characters without the terminator.
  EXPECT_EQ(GetPrivateProfileStringA("MDI", "None", "far too long", buffer, 5, ini.c_str()), 4u);
  EXPECT_STREQ(buffer, "far ");
}

TEST(PrivateProfile, WritesKeepOtherLinesAndLandInTheFile) {
  testsupport::TemporaryFolder folder;
  std::string ini = folder.File("Dorvatix.INI");
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "Maximized", "0", ini.c_str()));  // a new file
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "left", "-4", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", "3D", "1", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("frame", "MAXIMIZED", "1", ini.c_str()));  // replaces
  // Replacing keeps the line's place and takes the key's new spelling, while the section header
  // keeps its first one. A blank line separates the new section.
  EXPECT_EQ(ReadFileBytes(ini), "[FRAME]\r\nMAXIMIZED=1\r\nleft=-4\r\n\r\n[MDI]\r\n3D=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 0, ini.c_str()), UINT(-4));

  // A hand-written file keeps its comments, its order and its line ends.
  WriteFileBytes(ini, "; mine\n[FRAME]\ntop=5\n\n[MDI]\nScrollBars=0\n");
  // The new key goes after the last key of its section, before the blank line, and takes the
  // file's LF line end.
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "bottom", "700", ini.c_str()));
  // A null value deletes the key's line; its section header remains even when nothing is left
  // under it.
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", "ScrollBars", nullptr, ini.c_str()));
  EXPECT_EQ(ReadFileBytes(ini), "; mine\n[FRAME]\ntop=5\nbottom=700\n\n[MDI]\n");
  // A null key removes the whole section, header included. The blank line above it stays.
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(ReadFileBytes(ini), "; mine\n[FRAME]\ntop=5\nbottom=700\n\n");

  EXPECT_FALSE(WritePrivateProfileStringA("FRAME", "top", "1", folder.File("no/such/folder.ini").c_str()));
}

// A settings file that is a symbolic link is written where the link points; the link stays.
TEST(PrivateProfile, ALinkedFileIsWrittenThroughItsLink) {
  testsupport::TemporaryFolder folder;
  std::filesystem::create_directories(folder.File("shared"));
  const std::string real = folder.File("shared/Dorvatix.INI"), link = folder.File("Dorvatix.INI");
  WriteFileBytes(real, "[FRAME]\r\ntop=5\r\n");
  // The target is relative, so it resolves against the folder that holds the link.
  std::filesystem::create_symlink("shared/Dorvatix.INI", link);
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "left", "3", link.c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "[FRAME]\r\ntop=5\r\nleft=3\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.File("shared/Dorvatix.INI.new")));
}
